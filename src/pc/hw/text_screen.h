// The colour text screen: 80 x 25 cells of character and attribute at
// B800:0000, and the BIOS's cursor position and shape.
#pragma once
#include <cstdint>

namespace pc::text {

constexpr int columns = 80;
constexpr int rows = 25;
constexpr uint16_t segment = 0xB800;

uint8_t *cells();  // B800:0000, 4000 bytes

struct cursor_state {
    uint8_t column = 0, row = 0;  // from 0
    uint8_t start = 6, end = 7;   // scan lines of the cell's 8; start bit 5 hides it
    bool hidden() const { return (start & 0x20) != 0 || start > end; }
};
cursor_state &cursor();

// Scrolls rows top..bottom, columns left..right (from 0) up by count rows; the
// rows that come in are blanks of attribute attr. A count of 0 clears the window.
void scroll_up(int count, uint8_t attr, int left, int top, int right, int bottom);

// BIOS teletype output (INT 10h AH=0Eh): CR, LF, BS and BEL act; other
// characters are written over the cell's character, keeping its attribute; the
// line wraps and the screen scrolls.
void teletype(uint8_t c);

}  // namespace pc::text
