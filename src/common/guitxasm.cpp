/*
 * Copies rectangles of two-byte text cells between screen memory and a packed buffer, with no
 * check of bounds.
 */
#include "common/guitxasm.h"

#include "pc/hw/memory.h"

#include <cstring>

namespace {
uint8_t *screen_at(int16_t x, int16_t y)
{
    // Cell (1, 1) is at offset 0, and column 3 of row 2 is at (80 + 2) * 2 = 164.
    return static_cast<uint8_t *>(pc::MK_FP(0xB800, 0)) + ((y - 1) * 80 + x - 1) * 2;
}
}  // namespace

void get_asmtext(int16_t x, int16_t y, int16_t w, int16_t h, void *buffer)
{
    const uint8_t *screen = screen_at(x, y);
    auto *out = static_cast<uint8_t *>(buffer);
    // The screen advances a full 160-byte row, the buffer only the width copied.
    for (int16_t row = 0; row < h; ++row, screen += 160, out += w * 2)
        std::memcpy(out, screen, static_cast<size_t>(w) * 2);
}

void put_asmtext(int16_t x, int16_t y, int16_t w, int16_t h, const void *buffer)
{
    uint8_t *screen = screen_at(x, y);
    const auto *in = static_cast<const uint8_t *>(buffer);
    for (int16_t row = 0; row < h; ++row, screen += 160, in += w * 2)
        std::memcpy(screen, in, static_cast<size_t>(w) * 2);
}
