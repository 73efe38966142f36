// Points, lines and rectangles in the VESA window, following the 64 KiB bank
// the drawing is in.
#include "commonsv/svga.h"

#include "common/genutil.h"

namespace {

bool on_screen(int32_t x, int32_t y) { return x >= 0 && x < sv_width && y >= 0 && y < sv_height; }

// The bank a line's pixels lie in: selected at its first pixel on screen and
// again only when a pixel lies in another bank.
class bank_follower {
public:
    void put(int32_t position, uint8_t colour)
    {
        int32_t bank = position >> 16;
        if (bank != bank_) {
            bank_ = bank;
            set_vesa_bank(static_cast<uint16_t>(bank));
        }
        sv_screen_ptr[position & 0xFFFF] = colour;
    }

private:
    int32_t bank_ = -1;
};

}  // namespace

int16_t abs(int16_t x)
{
    if (x == INT16_MIN)
        return INT16_MAX;
    return static_cast<int16_t>(x < 0 ? -x : x);
}

void sv_pset(const int16_t x, const int16_t y, const int16_t colour)
{
    if (!on_screen(x, y))
        return;
    int32_t p = int32_t{y} * sv_width + x;
    set_vesa_bank(static_cast<uint16_t>(p >> 16));
    sv_screen_ptr[p & 0xFFFF] = static_cast<uint8_t>(colour & 0xFF);
    sv_xpos = x;
    sv_ypos = y;
}

void sv_pset_15(const int16_t x, const int16_t y, uint16_t red, uint16_t green, uint16_t blue)
{
    if (!on_screen(x, y))
        return;
    int32_t p = int32_t{y} * 2 * sv_width + 2 * int32_t{x};
    set_vesa_bank(static_cast<uint16_t>(p >> 16));
    auto word = static_cast<uint16_t>(((red & 0xF8) << 7) + ((green & 0xF8) << 2) + ((blue & 0xFF) >> 3));
    sv_screen_ptr[p & 0xFFFF] = static_cast<uint8_t>(word & 0xFF);
    sv_screen_ptr[(p & 0xFFFF) + 1] = static_cast<uint8_t>(word >> 8);
    sv_xpos = x;
    sv_ypos = y;
}

// Bresenham on the byte position. The differences of two 16-bit coordinates
// need 17 bits, so the line is stepped in 32 bits; every point is stepped
// through, on screen or not, so the points on screen are the unclipped line's.
void sv_line(const int16_t x1, const int16_t y1, const int16_t x2, const int16_t y2, const int16_t colour)
{
    if (sv_width <= 0 || sv_height <= 0)
        return;
    const auto c = static_cast<uint8_t>(colour & 0xFF);
    const int32_t dx = int32_t{x2} - x1, dy = int32_t{y2} - y1;
    const int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    const int32_t ax = 2 * (dx < 0 ? -dx : dx), ay = 2 * (dy < 0 ? -dy : dy);
    const int32_t row_step = sy * sv_width;
    int32_t x = x1, y = y1;
    int32_t p = y * sv_width + x;
    bank_follower bank;
    if (ax > ay) {
        int32_t d = ay - (ax >> 1);
        for (;;) {
            if (on_screen(x, y))
                bank.put(p, c);
            if (x == x2)
                break;
            if (d >= 0) {
                p += row_step;
                y += sy;
                d -= ax;
            }
            x += sx;
            p += sx;
            d += ay;
        }
    } else {
        int32_t d = ax - (ay >> 1);
        for (;;) {
            if (on_screen(x, y))
                bank.put(p, c);
            if (y == y2)
                break;
            if (d >= 0) {
                p += sx;
                x += sx;
                d -= ay;
            }
            y += sy;
            p += row_step;
            d += ax;
        }
    }
}

void sv_rect(const int16_t x1, const int16_t y1, const int16_t x2, const int16_t y2, const int16_t colour)
{
    sv_line(x1, y1, x2, y1, colour);
    sv_line(x2, y1, x2, y2, colour);
    sv_line(x2, y2, x1, y2, colour);
    sv_line(x1, y2, x1, y1, colour);
}

void sv_rectfill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const int16_t colour)
{
    if (x2 < x1)
        swap(x1, x2);
    if (y2 < y1)
        swap(y1, y2);
    // Only the part on screen is filled.
    if (x1 < 0)
        x1 = 0;
    if (y1 < 0)
        y1 = 0;
    if (x2 >= sv_width)
        x2 = static_cast<int16_t>(sv_width - 1);
    if (y2 >= sv_height)
        y2 = static_cast<int16_t>(sv_height - 1);
    if (x1 > x2 || y1 > y2)
        return;
    const auto c = static_cast<uint8_t>(colour & 0xFF);
    const int32_t skip = int32_t{sv_width} - x2 + x1 - 1;
    int32_t p = int32_t{y1} * sv_width + x1;
    auto bank = static_cast<uint16_t>(p >> 16);
    int32_t offset = p & 0xFFFF;
    set_vesa_bank(bank);
    for (int32_t y = y1; y <= y2; ++y) {
        for (int32_t x = x1; x <= x2; ++x) {
            if (offset >= 0x10000) {
                ++bank;
                offset -= 0x10000;
                set_vesa_bank(bank);
            }
            sv_screen_ptr[offset] = c;
            ++offset;
        }
        offset += skip;
    }
}
