// The 16 colours of the text screen; a cell's attribute is foreground + 16 x
// background.
#pragma once
#include <cstdint>

namespace vga {

constexpr int16_t black = 0;
constexpr int16_t blue = 1;
constexpr int16_t green = 2;
constexpr int16_t cyan = 3;
constexpr int16_t red = 4;
constexpr int16_t magenta = 5;
constexpr int16_t brown = 6;
constexpr int16_t light_grey = 7;
constexpr int16_t dark_grey = 8;
constexpr int16_t light_blue = 9;
constexpr int16_t light_green = 10;
constexpr int16_t light_cyan = 11;
constexpr int16_t light_red = 12;
constexpr int16_t light_magenta = 13;
constexpr int16_t yellow = 14;
constexpr int16_t white = 15;

constexpr uint8_t attribute(int16_t fore, int16_t back) { return static_cast<uint8_t>(fore + 16 * back); }

}  // namespace vga
