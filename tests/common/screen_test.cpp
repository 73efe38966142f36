/*
 * Checks the text screen's pointers and a few table entries, then copies rectangles out with
 * get_asmtext and back with put_asmtext, comparing every byte of the 80 by 25 screen at two bytes
 * a cell.
 */
#include "common/guitxasm.h"
#include "common/screen.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

void fill_screen()
{
    // The row number is added so that rows differ: byte 0 holds 0, byte 160 holds 1121 mod 256 =
    // 97.
    for (int i = 0; i < 4000; ++i)
        screen_ptr[i] = static_cast<uint8_t>(i * 7 + i / 160);
}

TEST(Screen, PointersAndTables)
{
    EXPECT_EQ(textvga_ptr, screen_ptr);
    EXPECT_EQ(textvga_fastptr, screen_ptr);
    EXPECT_EQ(line_chars[10], 0xDA);
    EXPECT_EQ(line_chars[29], 0xBA);
    EXPECT_EQ(line_chars[5], 0x20);
    EXPECT_EQ(grph_colors[0], 0xB8);
    EXPECT_EQ(def_colors[5], 0);
}

TEST(Screen, RectangleCopies)
{
    struct {
        int16_t x, y, w, h;
        // Columns and rows count from 1, so 80,25 gives (24 * 80 + 79) * 2 = 3998.
        int first_offset;  // of the screen's first byte copied
    } cases[] = {
        {1, 1, 80, 25, 0}, {80, 25, 1, 1, 3998}, {71, 3, 10, 4, (2 * 80 + 70) * 2}, {5, 10, 1, 3, (9 * 80 + 4) * 2}};
    for (const auto &c : cases) {
        fill_screen();
        // The extra last byte is a guard that the copy must leave at 0xEE.
        std::vector<uint8_t> saved(static_cast<size_t>(c.w * c.h * 2) + 1, 0xEE);
        get_asmtext(c.x, c.y, c.w, c.h, saved.data());
        EXPECT_EQ(saved[0], screen_ptr[c.first_offset]);
        EXPECT_EQ(saved.back(), 0xEE);  // nothing past w x h x 2
        for (int16_t row = 0; row < c.h; ++row)
            for (int16_t b = 0; b < c.w * 2; ++b)
                ASSERT_EQ(saved[static_cast<size_t>(row * c.w * 2 + b)], screen_ptr[c.first_offset + row * 160 + b]);
        std::vector<uint8_t> before(screen_ptr, screen_ptr + 4000);
        // On a zeroed screen, a byte put outside the rectangle shows up unless it is 0.
        for (int i = 0; i < 4000; ++i)
            screen_ptr[i] = 0;
        put_asmtext(c.x, c.y, c.w, c.h, saved.data());
        for (int i = 0; i < 4000; ++i) {
            int row = i / 160 + 1, column = i % 160 / 2 + 1;
            bool inside = column >= c.x && column < c.x + c.w && row >= c.y && row < c.y + c.h;
            ASSERT_EQ(screen_ptr[i], inside ? before[i] : 0) << i;
        }
    }
}

}  // namespace
