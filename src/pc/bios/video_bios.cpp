#include "pc/bios/video_bios.h"

#include "pc/host/host.h"
#include "pc/hw/memory.h"
#include "pc/hw/text_screen.h"
#include "pc/hw/video_card.h"

#include <algorithm>
#include <cstring>

namespace pc {
namespace {

constexpr uint16_t rom_segment = 0xC000;  // the video BIOS ROM
constexpr uint16_t oem_offset = 0x0100;
constexpr uint16_t mode_list_offset = 0x0200;
constexpr uint32_t rom_size = 0x8000;
// The list and its end mark stay inside the ROM.
constexpr size_t mode_list_room = (rom_size - mode_list_offset) / 2 - 1;
constexpr uint16_t vbe_ok = 0x004F;
constexpr uint16_t vbe_failed = 0x014F;

uint8_t video_mode = 3;

void put_word(uint8_t *at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put_dword(uint8_t *at, uint32_t value)
{
    put_word(at, static_cast<uint16_t>(value & 0xFFFF));
    put_word(at + 2, static_cast<uint16_t>(value >> 16));
}

void set_video_mode(regs &r)
{
    video_mode = r.al() & 0x7F;
    card::set_text_mode();
    if ((r.al() & 0x80) == 0)  // bit 7 keeps the screen
        text::scroll_up(0, 0x07, 0, 0, text::columns - 1, text::rows - 1);
    text::cursor() = text::cursor_state{};
    host::mode_changed();
}

void set_cursor_shape(regs &r)
{
    text::cursor().start = r.ch();
    text::cursor().end = r.cl();
}

void set_cursor_position(regs &r)
{
    if (r.dh() < text::rows && r.dl() < text::columns) {
        text::cursor().row = r.dh();
        text::cursor().column = r.dl();
    }
}

void get_cursor(regs &r)
{
    const text::cursor_state &c = text::cursor();
    r.cx = static_cast<uint16_t>(c.start << 8 | c.end);
    r.dx = static_cast<uint16_t>(c.row << 8 | c.column);
}

// AH=06h: CH, CL top-left and DH, DL bottom-right, AL rows (0 clears), BH attribute.
void scroll_window(regs &r) { text::scroll_up(r.al(), r.bh(), r.cl(), r.ch(), r.dl(), r.dh()); }

// 4F00h: the controller information block at ES:DI.
void vbe_controller_info(regs &r)
{
    const card_config &c = card::config();
    auto *oem = static_cast<char *>(MK_FP(rom_segment, oem_offset));
    std::memset(oem, 0, mode_list_offset - oem_offset);
    std::memcpy(oem, c.oem.data(), std::min<size_t>(c.oem.size(), mode_list_offset - oem_offset - 1));
    auto *list = static_cast<uint8_t *>(MK_FP(rom_segment, mode_list_offset));
    for (size_t i = 0; i < c.modes.size() && i < mode_list_room; ++i, list += 2)
        put_word(list, c.modes[i].number);
    put_word(list, 0xFFFF);

    auto *block = static_cast<uint8_t *>(r.es_di);
    std::memset(block, 0, 256);
    std::memcpy(block, c.signature.data(), std::min<size_t>(c.signature.size(), 4));
    put_word(block + 4, c.version);
    put_dword(block + 6, far_value(rom_segment, oem_offset));
    put_dword(block + 10, c.capabilities);
    put_dword(block + 14, far_value(rom_segment, mode_list_offset));
    // In 64 KiB units, as the card has it: never less than one.
    put_word(block + 18, static_cast<uint16_t>(std::min<uint32_t>(std::max<uint32_t>(c.memory_kib, 64) / 64, 0xFFFF)));
    r.ax = vbe_ok;
}

// 4F01h: the information block of mode CX at ES:DI.
void vbe_mode_info(regs &r)
{
    const vbe_mode *m = card::find_mode(r.cx);
    if (!m || card::config().mode_info_fails) {
        r.ax = vbe_failed;
        return;
    }
    auto *block = static_cast<uint8_t *>(r.es_di);
    std::memset(block, 0, 256);
    // Bits: 0 supported, 1 extended information, 3 colour, 4 graphics.
    put_word(block + 0, static_cast<uint16_t>(0x1A | (m->supported ? 1 : 0)));
    block[2] = 0x07;          // window A: exists, readable, writable
    block[3] = 0x00;          // no window B
    put_word(block + 4, 64);  // granularity in KiB
    put_word(block + 6, 64);  // window size in KiB
    put_word(block + 8, window_segment);
    put_word(block + 16, m->bytes_per_line());
    put_word(block + 18, m->width);
    put_word(block + 20, m->height);
    block[22] = 8;  // character cell
    block[23] = 16;
    block[24] = 1;  // planes
    block[25] = m->bits_per_pixel;
    block[26] = 1;  // banks
    block[27] = m->memory_model;
    block[29] = 0;  // image pages beyond the first
    block[30] = 1;
    block[31] = m->red_size;
    block[32] = m->red_position;
    block[33] = m->green_size;
    block[34] = m->green_position;
    block[35] = m->blue_size;
    block[36] = m->blue_position;
    block[37] = m->reserved_size;
    block[38] = m->reserved_position;
    r.ax = vbe_ok;
}

// 4F02h: set mode BX; bit 15 keeps the video memory.
void vbe_set_mode(regs &r)
{
    if (!card::set_mode(r.bx & 0x3FFF, (r.bx & 0x8000) != 0)) {
        r.ax = vbe_failed;
        return;
    }
    r.ax = vbe_ok;
    host::mode_changed();
}

// 4F05h: BH = 0 sets window BL to bank DX, BH = 1 reads it into DX.
void vbe_window(regs &r)
{
    uint8_t bh = static_cast<uint8_t>(r.bx >> 8), bl = static_cast<uint8_t>(r.bx & 0xFF);
    if (bl != 0 || bh > 1) {
        r.ax = vbe_failed;
        return;
    }
    if (bh == 1) {
        r.dx = static_cast<uint16_t>(card::bank());
        r.ax = vbe_ok;
        return;
    }
    r.ax = card::select_bank(r.dx) ? vbe_ok : vbe_failed;
}

void vbe(regs &r)
{
    if (!card::config().has_vbe)
        return;
    switch (r.al()) {
    case 0x00: vbe_controller_info(r); break;
    case 0x01: vbe_mode_info(r); break;
    case 0x02: vbe_set_mode(r); break;
    case 0x05: vbe_window(r); break;
    default: r.ax = vbe_failed; break;
    }
}

}  // namespace

void int10(regs &r)
{
    switch (r.ah()) {
    case 0x00: set_video_mode(r); break;
    case 0x01: set_cursor_shape(r); break;
    case 0x02: set_cursor_position(r); break;
    case 0x03: get_cursor(r); break;
    case 0x06: scroll_window(r); break;
    case 0x0E: text::teletype(r.al()); break;
    case 0x0F:
        r.ax = static_cast<uint16_t>(80 << 8 | video_mode);
        r.bx &= 0x00FF;
        break;
    case 0x4F: vbe(r); break;
    default: break;  // other services leave the registers as they were
    }
}

}  // namespace pc
