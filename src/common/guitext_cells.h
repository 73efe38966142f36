// Cell access for the text-mode widgets, through textvga_ptr. Cells off the
// 80 x 25 screen are neither written nor read, so a widget near an edge cannot
// wrap onto the next row or write past text memory.
#pragma once
#include <cstdint>

namespace guitext {

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;

inline bool on_screen(int column, int row)
{
    return column >= 1 && column <= screen_columns && row >= 1 && row <= screen_rows;
}

void put_cell(int column, int row, uint8_t character, uint8_t attribute);
void put_char(int column, int row, uint8_t character);  // keeps the cell's attribute
uint8_t attribute_at(int column, int row);              // 0 off the screen

inline uint8_t attribute(int fore, int back) { return static_cast<uint8_t>(fore + 16 * back); }

// Hides the mouse pointer while cells are written.
struct pointer_hidden {
    pointer_hidden();
    ~pointer_hidden();
    pointer_hidden(const pointer_hidden &) = delete;
    pointer_hidden &operator=(const pointer_hidden &) = delete;
};

}  // namespace guitext
