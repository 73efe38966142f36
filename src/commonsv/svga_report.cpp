// The VBE report: what the controller and its modes say, on the console and in the log.
#include "commonsv/svga.h"

#include "common/fileutil.h"
#include "pc/hw/memory.h"

#include <cstdio>

namespace {

constexpr int16_t max_counted_modes = 5000;
constexpr uint16_t oem_text_limit = 256;

// A byte of the memory a far pointer of the controller block leads to. A
// pointer is the BIOS's word: reading through it wraps at the end of the first
// MiB, as the machine's addresses did, and never leaves conventional memory.
uint8_t far_byte(uint32_t pointer, uint32_t index)
{
    uint32_t linear = ((pointer >> 16) << 4) + (pointer & 0xFFFF) + index;
    return pc::conventional_memory()[linear % pc::conventional_size];
}

uint16_t mode_number(uint32_t index)
{
    return static_cast<uint16_t>(far_byte(vinfo.mode_list, 2 * index) | far_byte(vinfo.mode_list, 2 * index + 1) << 8);
}

// The maker's text, cut at a length no BIOS gives, should the pointer lead astray.
void oem_text(char (&text)[oem_text_limit + 1])
{
    uint16_t length = 0;
    while (length < oem_text_limit && (text[length] = static_cast<char>(far_byte(vinfo.oem_string, length))))
        ++length;
    text[length] = '\0';
}

}  // namespace

void display_vesa_info()
{
    std::printf("\nVESA Information:");
    write_log_entry("VESA Information:");
    if (!get_vesa_info()) {
        std::printf("\n   Error: No VESA found!\n");
        write_log_entry("   Error: No VESA found!\n");
        return;
    }
    const char *s = vinfo.signature;
    const int major = vinfo.version >> 8, minor = vinfo.version & 0xFF;
    char oem[oem_text_limit + 1];
    oem_text(oem);
    std::printf("\n   VESA String = '%c%c%c%c'", s[0], s[1], s[2], s[3]);
    std::printf("\n   VESA Version = %d.%d", major, minor);
    std::printf("\n   OEM String = '%s'", oem);
    write_log_entry("   VESA String = '%c%c%c%c'", s[0], s[1], s[2], s[3]);
    write_log_entry("   VESA Version = %d.%d", major, minor);
    write_log_entry("   OEM String = '%s'", oem);
    if (vinfo.capabilities & 1) {
        std::printf("\n   DAC Width is Switchable");
        write_log_entry("   DAC Width is Switchable");
    } else {
        std::printf("\n   DAC is Fixed Width (6-bits / color)");
        write_log_entry("   DAC is Fixed Width (6-bits / color)");
    }
    num_vmodes = 0;
    while (num_vmodes < max_counted_modes && mode_number(static_cast<uint32_t>(num_vmodes)) != 0xFFFF)
        ++num_vmodes;
    const int pages = vinfo.total_memory;
    std::printf("\n   Number of Supported Video Modes = %d", num_vmodes);
    std::printf("\n   Number of 64kb Pages = %d (%d kb)\n", pages, pages * 64);
    write_log_entry("   Number of Supported Video Modes = %d", num_vmodes);
    write_log_entry("   Number of 64kb Pages = %d (%d kb)", pages, pages * 64);
}

void display_vmodes()
{
    std::printf("\nSupported VESA Video Modes:");
    write_log_entry("Supported VESA Video Modes:");
    if (!get_vmode_info()) {
        std::printf("\n   No Video Mode Information Found!\n");
        write_log_entry("   No Video Mode Information Found!");
        return;
    }
    for (int16_t i = 0; i < num_vmode_info && mode_number(static_cast<uint32_t>(i)) != 0xFFFF; ++i) {
        const VMODE_INFO &m = *vmode_info[i];
        const int number = mode_number(static_cast<uint32_t>(i));
        std::printf("\n  Mode %d: (%dx%dx%d)", number, m.x_resolution, m.y_resolution, m.bits_per_pixel);
        write_log_entry("   Mode %d: (%dx%dx%d) WinSize=%d", number, m.x_resolution, m.y_resolution, m.bits_per_pixel,
                        m.win_size);
    }
}
