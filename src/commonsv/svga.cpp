/*
 * Drives the VESA BIOS through int 10h: finds the controller, records what each listed mode
 * offers, sets a mode by size and depth, and moves the drawing window between banks. install_vesa
 * runs the whole chain, filling vinfo first, then vmode_info, then searching the latter for a
 * match. The results stay in globals that the drawing and report code reads. A failed install
 * leaves its reason in verror_code.
 */
#include "commonsv/svga.h"

#include "common/fileutil.h"
#include "common/genutil.h"
#include "pc/bios/video_bios.h"
#include "pc/hw/memory.h"
#include "pc/rtl/conio.h"
#include "pc/rtl/farheap.h"

#include <cstring>

VESA_INFO vinfo{};
VMODE_INFO *vmode_info[max_vmodes] = {};
int16_t num_vmode_info = 0;
int16_t num_vmodes = 0;
int16_t vesa_present = 0;
int16_t vesa_mode = 0;
int16_t verror_code = VESA_ERR_NONE;
// Indexed directly by verror_code, so the rows must stay in the order of the VESA_ERR_ values.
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
uint8_t *const sv_screen_ptr = static_cast<uint8_t *>(pc::MK_FP(0xA000, 0x0000));
int16_t sv_xpos = 0, sv_ypos = 0;
int16_t sv_width = 0, sv_height = 0;
int16_t sv_mode = 0;

namespace {

// Meaningful only once get_vesa_info() has filled vinfo.
const uint16_t *mode_list() { return static_cast<const uint16_t *>(pc::far_value_to_pointer(vinfo.mode_list)); }

// Success is AH = 0 on return: 0x004F passes, 0x014F fails. A BIOS that leaves AX untouched also
// fails, as AH is still 0x4F.
bool vbe_call(pc::regs &r)
{
    pc::int10(r);
    return r.ah() == 0;
}

}  // namespace

int get_vesa_info()
{
    pc::regs r;
    r.ax = 0x4F00;
    r.es_di = &vinfo;
    if (!vbe_call(r)) {
        vesa_present = 0;
        return 0;
    }
    // The call can succeed with a wrong signature: the result is then 1 but vesa_present is 0,
    // which lets install_vesa() tell the two cases apart.
    vesa_present = static_cast<int16_t>(is_vesa(vinfo));
    return 1;
}

int is_vesa(VESA_INFO &info) { return std::memcmp(info.signature, "VESA", 4) == 0 ? 1 : 0; }

int get_vmode_info()
{
    if (!vesa_present)
        get_vesa_info();
    if (!vesa_present) {
        verror_code = VESA_ERR_NOT_FOUND;
        return 0;
    }
    clear_vmode_info();
    const uint16_t *modes = mode_list();
    for (int16_t i = 0; i < max_vmodes && modes[i] != 0xFFFF; ++i) {
        // Counted before the allocation and the query, so clear_vmode_info() also frees a block
        // whose query failed.
        ++num_vmode_info;
        vmode_info[i] = static_cast<VMODE_INFO *>(pc::farmalloc(sizeof(VMODE_INFO)));
        if (!vmode_info[i])
            bug("Could not allocate memory for pointer!", "get_vmode_info() - *vmode_info[] (%d)",
                static_cast<int>(sizeof(VMODE_INFO)));
        pc::regs r;
        r.ax = 0x4F01;
        r.cx = modes[i];
        r.es_di = vmode_info[i];
        if (!vbe_call(r)) {
            verror_code = VESA_ERR_MODE_INFO;
            return 0;
        }
    }
    return 1;
}

void clear_vmode_info()
{
    for (int16_t i = 0; i < num_vmode_info && i < max_vmodes; ++i) {
        pc::farfree(vmode_info[i]);
        vmode_info[i] = nullptr;
    }
    num_vmode_info = 0;
}

int install_vesa(const int width, const int height, const int bits)
{
    if (!get_vesa_info()) {
        verror_code = VESA_ERR_NOT_FOUND;
        return 0;
    }
    if (!is_vesa(vinfo)) {
        verror_code = VESA_ERR_BAD_SIGNATURE;
        return 0;
    }
    if (!get_vmode_info())
        return 0;
    int16_t found = -1;
    // Stops at the first exact match.
    for (int16_t i = 0; i < num_vmode_info && found < 0; ++i) {
        const VMODE_INFO &m = *vmode_info[i];
        if (m.x_resolution == width && m.y_resolution == height && m.bits_per_pixel == bits)
            found = i;
    }
    if (found < 0) {
        verror_code = VESA_ERR_NO_MODE;
        return 0;
    }
    if (!(vmode_info[found]->mode_attributes & 1)) {
        verror_code = VESA_ERR_NOT_SUPPORTED;
        return 0;
    }
    // vmode_info was filled in list order, so the same index gives the mode's number.
    uint16_t number = mode_list()[found];
    write_log_entry("Attempting to Init VESA Mode %d", number);
    pc::regs r;
    r.ax = 0x4F02;
    r.bx = number;
    if (!vbe_call(r)) {
        write_log_entry("   Failed to init VESA mode");
        verror_code = VESA_ERR_SET_MODE;
        return 0;
    }
    // Set only after the switch succeeds; a failed attempt keeps the previous size and mode.
    sv_width = static_cast<int16_t>(vmode_info[found]->x_resolution);
    sv_height = static_cast<int16_t>(vmode_info[found]->y_resolution);
    sv_mode = static_cast<int16_t>(number);
    verror_code = VESA_ERR_NONE;
    vesa_mode = 1;
    write_log_entry("   Success...");
    return 1;
}

void set_text_mode()
{
    pc::regs r;
    r.ax = 0x0002;
    pc::int10(r);
    vesa_mode = 0;
    pc::textmode(pc::C80);
}

void set_vesa_bank(uint16_t bank)
{
    pc::regs r;
    r.ax = 0x4F05;
    // BH = 0 asks to set the position, BL = 0 picks window A.
    r.bx = 0;
    r.dx = bank;
    pc::int10(r);
}
