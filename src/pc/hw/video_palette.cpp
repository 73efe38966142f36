#include "pc/hw/video_palette.h"

namespace pc {

std::array<std::array<uint8_t, 3>, 256> vga_palette()
{
    std::array<std::array<uint8_t, 3>, 256> colours{};
    // The 16 text colours, then 16 greys.
    // clang-format off
    const uint8_t text[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},   {42, 0, 0},   {42, 0, 42},   {42, 21, 0},
        {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63},
        {63, 63, 21}, {63, 63, 63},
    };
    // clang-format on
    const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    int n = 0;
    for (const auto &c : text)
        colours[n++] = {c[0], c[1], c[2]};
    for (uint8_t g : greys)
        colours[n++] = {g, g, g};
    // Then 24 hues around the colour wheel, from blue through red and green,
    // in three brightnesses of three saturations each: a ramp from the least
    // to the most of a component.
    // clang-format off
    const uint8_t ramps[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    // clang-format on
    for (const auto &v : ramps) {
        const uint8_t low = v[0], high = v[4];
        for (int i = 0; i <= 4; ++i)
            colours[n++] = {v[i], low, high};  // blue to magenta
        for (int i = 3; i >= 0; --i)
            colours[n++] = {high, low, v[i]};  // to red
        for (int i = 1; i <= 4; ++i)
            colours[n++] = {high, v[i], low};  // to yellow
        for (int i = 3; i >= 0; --i)
            colours[n++] = {v[i], high, low};  // to green
        for (int i = 1; i <= 4; ++i)
            colours[n++] = {low, high, v[i]};  // to cyan
        for (int i = 3; i >= 1; --i)
            colours[n++] = {low, v[i], high};  // back towards blue
    }
    return colours;  // the last 8 stay black
}

}  // namespace pc
