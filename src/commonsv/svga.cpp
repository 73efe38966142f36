#include "commonsv/svga.h"

#include "pc/conio.h"
#include "pc/video_bios.h"

#include <cstring>

VESA_INFO vinfo{};
int16_t vesa_present = 0;
int16_t vesa_mode = 0;
int16_t verror_code = 0;
const char verror_msg[8][80] = {
    "No Error.",
    "VESA Not Found!",
    "Could Not Find Specified VESA Mode!",
    "Too Many VESA Modes Received!",
    "Bad or Non-VESA Segment Received!",
    "Could Not Retreive VESA Mode Information!",
    "Hardware Does Not Support Requested Mode!",
    "Error Occured During VESA Mode Initialization!",
};

int get_vesa_info()
{
    pc::regs r;
    r.ax = 0x4F00;
    r.es_di = &vinfo;
    pc::int10(r);
    if (r.ah() != 0) {
        vesa_present = 0;
        return 0;
    }
    vesa_present = static_cast<int16_t>(is_vesa(vinfo));
    return 1;
}

int is_vesa(VESA_INFO &info) { return std::memcmp(info.signature, "VESA", 4) == 0 ? 1 : 0; }

// No mode records are read yet, so there are none to free.
void clear_vmode_info() {}

int install_vesa(const int width, const int height, const int bits)
{
    (void)width;
    (void)height;
    (void)bits;
    if (!get_vesa_info()) {
        verror_code = VESA_ERR_NOT_FOUND;
        return 0;
    }
    if (!is_vesa(vinfo)) {
        verror_code = VESA_ERR_BAD_SIGNATURE;
        return 0;
    }
    // The mode list is not read yet; no card of this machine gets this far.
    verror_code = VESA_ERR_NO_MODE;
    return 0;
}

void set_text_mode()
{
    pc::regs r;
    r.ax = 0x0002;
    pc::int10(r);
    vesa_mode = 0;
    pc::textmode(pc::C80);
}
