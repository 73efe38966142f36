/*
 * Keeps a text window, its colours and one half-delivered extended key on top of the BIOS text
 * screen and keyboard. Window edges count from 1 and are inclusive, while the BIOS and the cell
 * memory count from 0, so positions are converted at each crossing. The cursor is not stored here:
 * putch, wherex and wherey read it from text::cursor(), and moves go out through bios_cursor.
 * Formatted text passes from cprintf through cputs to putch, which alone handles wrapping and
 * scrolling.
 */
#include "pc/rtl/conio.h"

#include "pc/bios/bios_keyboard.h"
#include "pc/bios/interrupts.h"
#include "pc/bios/video_bios.h"
#include "pc/host/host.h"
#include "pc/hw/text_screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace pc {
namespace {

struct console_state {
    int left = 1, top = 1, right = 80, bottom = 25;
    uint8_t attribute = 0x07;
    uint8_t normal = 0x07;
    int mode = C80;
    // Set once getch has returned the 0 of an extended key; extended_code then holds what the next
    // getch returns, and kbhit counts it as a waiting key.
    bool extended_pending = false;
    uint8_t extended_code = 0;
};

console_state &console()
{
    static console_state c;
    return c;
}

void bios_cursor(int column, int row)  // from 0, on the screen
{
    regs r;
    r.ax = 0x0200;
    // DH takes the row and DL the column: row 2, column 5 gives 0x0205.
    r.dx = static_cast<uint16_t>(row << 8 | column);
    int10(r);
}

uint8_t *cell(int column, int row)  // from 0
{
    // A cell is two bytes, character then attribute, so with 80 columns row 1, column 2 starts at
    // byte (80 + 2) * 2 = 164.
    return text::cells() + (row * text::columns + column) * 2;
}

bool rectangle_on_screen(int left, int top, int right, int bottom)
{
    return left >= 1 && top >= 1 && right <= text::columns && bottom <= text::rows && left <= right && top <= bottom;
}

}  // namespace

void textmode(int mode)
{
    regs r;
    r.ax = static_cast<uint16_t>(mode & 0xFF);
    int10(r);
    console_state &c = console();
    // A mode change drops the old window and colours: the window becomes the full screen again.
    c.left = c.top = 1;
    c.right = text::columns;
    c.bottom = text::rows;
    c.mode = mode;
    c.attribute = c.normal;
}

void clrscr()
{
    console_state &c = console();
    text::scroll_up(0, c.attribute, c.left - 1, c.top - 1, c.right - 1, c.bottom - 1);
    bios_cursor(c.left - 1, c.top - 1);
}

void gotoxy(int x, int y)
{
    console_state &c = console();
    // Turns window coordinates into screen ones, both from 1: in a window whose left edge is 10, x
    // = 1 gives column 10.
    int column = c.left + x - 1, row = c.top + y - 1;
    if (x < 1 || y < 1 || column > c.right || row > c.bottom)
        return;
    bios_cursor(column - 1, row - 1);
}

// The 2 makes up for a cursor counted from 0 and a window counted from 1: cursor column 9 with
// left edge 10 gives 9 + 2 - 10 = 1.
int wherex() { return text::cursor().column + 2 - console().left; }
int wherey() { return text::cursor().row + 2 - console().top; }

void set_cursor_type(int type)
{
    regs r;
    r.ax = 0x0100;
    // CH is the first scan line and CL the last: 6 to 7 is an underline, 0 to 7 a full block, and
    // bit 5 of CH hides the cursor.
    r.cx = type == NOCURSOR ? 0x2000 : type == SOLIDCURSOR ? 0x0007 : 0x0607;
    int10(r);
}

void textcolor(int colour)
{
    console_state &c = console();
    // Keeps the background bits and takes the low four colour bits and the blink bit: attribute
    // 0x17 with colour 14 becomes 0x1E.
    c.attribute = static_cast<uint8_t>((c.attribute & 0x70) | (colour & 0x8F));
}

void textbackground(int colour)
{
    console_state &c = console();
    // A background has three bits here, so colour 9 gives the same 0x10 as colour 1 and cannot
    // switch blinking on.
    c.attribute = static_cast<uint8_t>((c.attribute & 0x8F) | ((colour << 4) & 0x70));
}

void textattr(int attribute) { console().attribute = static_cast<uint8_t>(attribute); }

void gettextinfo(text_info &info)
{
    const console_state &c = console();
    info.winleft = static_cast<uint8_t>(c.left);
    info.wintop = static_cast<uint8_t>(c.top);
    info.winright = static_cast<uint8_t>(c.right);
    info.winbottom = static_cast<uint8_t>(c.bottom);
    info.attribute = c.attribute;
    info.normattr = c.normal;
    info.currmode = static_cast<uint8_t>(c.mode);
    info.screenheight = text::rows;
    info.screenwidth = text::columns;
    info.curx = static_cast<uint8_t>(wherex());
    info.cury = static_cast<uint8_t>(wherey());
}

int putch(int ch)
{
    console_state &c = console();
    text::cursor_state &at = text::cursor();
    int column = at.column + 1, row = at.row + 1;  // from 1, on the screen
    switch (ch) {
    case '\n': ++row; break;
    case '\r': column = c.left; break;
    case '\b':
        if (column > c.left)
            --column;
        break;
    case '\a': break;
    default: {
        uint8_t *p = cell(column - 1, row - 1);
        p[0] = static_cast<uint8_t>(ch);
        p[1] = c.attribute;
        // Wraps as soon as the last column is filled, so a character in the bottom right corner
        // already scrolls the window.
        if (++column > c.right) {
            column = c.left;
            ++row;
        }
    }
    }
    if (row > c.bottom) {
        text::scroll_up(1, c.attribute, c.left - 1, c.top - 1, c.right - 1, c.bottom - 1);
        row = c.bottom;
    }
    bios_cursor(column - 1, row - 1);
    return ch & 0xFF;
}

int cputs(const char *text)
{
    int last = 0;
    for (; *text; ++text)
        last = putch(static_cast<unsigned char>(*text));
    return last;
}

int cprintf(const char *format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    cputs(buffer);
    return n;
}

int gettext(int left, int top, int right, int bottom, void *buffer)
{
    if (!rectangle_on_screen(left, top, right, bottom))
        return 0;
    auto *out = static_cast<uint8_t *>(buffer);
    size_t width = static_cast<size_t>(right - left + 1) * 2;
    for (int row = top; row <= bottom; ++row, out += width)
        std::memcpy(out, cell(left - 1, row - 1), width);
    return 1;
}

int kbhit()
{
    host::key_test_started();
    if (console().extended_pending)
        return 1;
    host::present();
    service_interrupts();
    if (bios_keyboard::available())
        return 1;
    return host::key_waiting() ? 1 : 0;
}

int getch()
{
    console_state &c = console();
    if (c.extended_pending) {
        c.extended_pending = false;
        return c.extended_code;
    }
    // Each round shows the screen and services interrupts before looking in the BIOS buffer; the
    // host wait comes last, so it is reached only with that buffer empty.
    for (;;) {
        host::present();
        service_interrupts();
        if (bios_keyboard::available())
            break;
        host::wait_for_keys();
    }
    uint16_t entry = bios_keyboard::read();
    uint8_t ascii = static_cast<uint8_t>(entry & 0xFF);
    uint8_t code = static_cast<uint8_t>(entry >> 8);
    // E0h is also a character (alpha): only with the code of a grey key, as the
    // enhanced keyboard stores them, is it the mark of an extended key.
    auto grey_code = [](uint8_t k) {
        return (k >= 0x47 && k <= 0x53 && k != 0x4A && k != 0x4C && k != 0x4E) || (k >= 0x73 && k <= 0x77) ||
               k == 0x84 || k == 0x8D || (k >= 0x91 && k <= 0x93);
    };
    // An entry of 0x4B00 gives 0 now and 0x4B at the next call. 0x48E0 is treated the same way,
    // but 0x00E0 is returned as the character E0h.
    if (ascii == 0 || (ascii == 0xE0 && grey_code(code))) {
        c.extended_pending = true;
        c.extended_code = code;
        return 0;
    }
    return ascii;
}

}  // namespace pc
