/*
 * Draws points, lines and rectangles on a headless card and checks them from two sides: which
 * bytes of video memory changed, and how many bank selections that took. Each fixture test starts
 * in a 640 x 480 mode with one byte a pixel, where a pixel's position is y * 640 + x, its bank is
 * that position / 65536 and its offset in the window is the remainder. Memory is turned into a set
 * of points, so a whole shape is compared at once and the order of drawing does not matter.
 * Installing the mode again empties the memory, and so it separates one case from the next.
 */
#include "commonsv/svga.h"

#include "pc/host/host.h"
#include "pc/hw/memory.h"
#include "pc/hw/video_card.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

namespace {

using points = std::set<std::pair<int, int>>;

class SvgaDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::test::force_headless_host();
        pc::test::configure_card(pc::default_card());
        // A global that outlives a test, so it is put back to 0 with the card, before the mode is
        // installed.
        vesa_present = 0;
        ASSERT_EQ(install_vesa(640, 480, 8), 1);
        ASSERT_EQ(sv_mode, 0x101);
    }
    void TearDown() override
    {
        // A test may have gone back to text mode itself, as the last one of this fixture does.
        if (vesa_mode)
            set_text_mode();
        clear_vmode_info();
    }
    // Selections made by draw.
    static uint32_t selections(const std::function<void()> &draw)
    {
        // Only the difference counts, so selections made before draw have no effect on the result.
        uint32_t before = pc::test::bank_switches();
        draw();
        return pc::test::bank_switches() - before;
    }
    // The pixels of video memory that are not 0, as points of a screen of the given width.
    static points drawn(int width = 640)
    {
        // Works for modes of one byte a pixel, and the width must be that of the current mode: at
        // 640, position 65664 is the point (384, 102). A pixel drawn in colour 0 cannot be seen
        // here, so the tests draw in other colours.
        points found;
        auto memory = pc::card::memory();
        const auto w = static_cast<size_t>(width);
        for (size_t p = 0; p < memory.size(); ++p)
            if (memory[p])
                found.insert({static_cast<int>(p % w), static_cast<int>(p / w)});
        return found;
    }
    // Needs a mode set earlier, as it takes the size from sv_width and sv_height. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    static void clear() { ASSERT_EQ(install_vesa(sv_width, sv_height, 8), 1); }
};

TEST_F(SvgaDraw, PointsLandInTheirBankAndEachSelectsIt)
{
    // The values sit around the first bank edge. Row 102 starts at 65280, so x = 255 is the last
    // byte of bank 0 (65535) and x = 256 the first of bank 1. The last pixel is at 479 * 640 + 639
    // = 307199, which is 4 * 65536 + 45055.
    struct {
        int16_t x, y;
        uint32_t bank, offset;
    } cases[] = {
        {0, 0, 0, 0}, {0, 103, 1, 384}, {255, 102, 0, 65535}, {256, 102, 1, 0}, {639, 479, 4, 45055},
    };
    for (const auto &c : cases) {
        clear();
        EXPECT_EQ(selections([&] { sv_pset(c.x, c.y, 0x1AB); }), 1u) << c.x << "," << c.y;
        EXPECT_EQ(pc::card::bank(), c.bank) << c.x << "," << c.y;
        // Read through the window, so this relies on the bank that sv_pset has just left selected.
        EXPECT_EQ(sv_screen_ptr[c.offset], 0xAB) << c.x << "," << c.y;  // the low byte of the colour
        EXPECT_EQ(drawn(), (points{{c.x, c.y}})) << c.x << "," << c.y;
        EXPECT_EQ(sv_xpos, c.x);
        EXPECT_EQ(sv_ypos, c.y);
    }
    // Every point selects its bank, the same one too.
    EXPECT_EQ(selections([] { sv_pset(1, 1, 1), sv_pset(2, 1, 1); }), 2u);
}

TEST_F(SvgaDraw, FifteenBitPointsAreTwoBytesLowFirst)
{
    ASSERT_EQ(install_vesa(640, 480, 16), 1);
    // clang-format off
    struct {
        // The position is (y * 640 + x) * 2, so it is even and both bytes of a pixel lie in the
        // same bank. Each colour keeps its upper five bits: 0xFF, 0x80, 0x08 give 0x7C00 + 0x0200
        // + 0x0001 = 0x7E01, stored as 0x01, 0x7E.
        int16_t x, y;
        uint16_t red, green, blue;
        uint32_t position;
        uint8_t low, high;
    } cases[] = {
        {1, 0, 255, 255, 255, 2, 0xFF, 0x7F},
        {0, 0, 0xFF, 0x80, 0x08, 0, 0x01, 0x7E},
        {128, 51, 0xFF, 0xFF, 0xFF, 65536, 0xFF, 0x7F},  // the first pixel of bank 1
        {127, 51, 0x00, 0x00, 0xF8, 65534, 0x1F, 0x00},
        {639, 479, 0xF8, 0x00, 0x00, 614398, 0x00, 0x7C},
    };
    // clang-format on
    for (const auto &c : cases) {
        ASSERT_EQ(install_vesa(640, 480, 16), 1);
        EXPECT_EQ(selections([&] { sv_pset_15(c.x, c.y, c.red, c.green, c.blue); }), 1u);
        auto memory = pc::card::memory();
        EXPECT_EQ(memory[c.position], c.low) << c.x << "," << c.y;
        EXPECT_EQ(memory[c.position + 1], c.high) << c.x << "," << c.y;
        EXPECT_EQ(pc::card::bank(), c.position / 65536);
        EXPECT_EQ(sv_xpos, c.x);
        EXPECT_EQ(sv_ypos, c.y);
    }
}

TEST_F(SvgaDraw, LinesIncludeBothEnds)
{
    // The second and third cases are one line drawn from either end, and they must cover the same
    // pixels: y steps between x = 1 and x = 2 both times.
    struct {
        int16_t x1, y1, x2, y2;
        points expected;
    } cases[] = {
        {5, 5, 5, 5, {{5, 5}}},
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {2, 2, 5, 5, {{2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {7, 9, 7, 6, {{7, 9}, {7, 8}, {7, 7}, {7, 6}}},
        {4, 0, 0, 0, {{4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}},
    };
    for (const auto &c : cases) {
        clear();
        sv_line(c.x1, c.y1, c.x2, c.y2, 9);
        EXPECT_EQ(drawn(), c.expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

// A bank is selected at the start and once more for each 64 KiB boundary crossed.
TEST_F(SvgaDraw, LinesAndFillsSelectABankOnlyWhenTheyCrossIntoIt)
{
    // Row 102 crosses into bank 1 at x = 256. In column 300 the edge lies between row 101
    // (position 64940) and row 102 (65580). The whole screen is 307200 bytes and reaches banks 0
    // to 4, hence 5 selections for the fill and for the diagonal.
    struct {
        const char *name;
        std::function<void()> draw;
        uint32_t selections;
        size_t pixels;
    } cases[] = {
        {"row 102, across banks 0 and 1", [] { sv_line(0, 102, 639, 102, 7); }, 2, 640},
        {"row 102 from the right", [] { sv_line(639, 102, 0, 102, 7); }, 2, 640},
        {"column 300 upwards into bank 0", [] { sv_line(300, 110, 300, 95, 7); }, 2, 16},
        {"inside bank 0", [] { sv_line(0, 0, 100, 50, 7); }, 1, 101},
        {"the screen's diagonal", [] { sv_line(0, 0, 639, 479, 7); }, 5, 640},
        {"rows 100 to 110", [] { sv_rectfill(0, 100, 639, 110, 7); }, 2, 640 * 11},
        {"the whole screen", [] { sv_rectfill(0, 0, 639, 479, 7); }, 5, 640 * 480},
    };
    for (const auto &c : cases) {
        clear();
        EXPECT_EQ(selections(c.draw), c.selections) << c.name;
        EXPECT_EQ(drawn().size(), c.pixels) << c.name;
    }
    clear();
    sv_line(0, 102, 639, 102, 7);
    auto memory = pc::card::memory();
    // Row 102 takes positions 65280 to 65919. Its neighbours must stay 0, and no pixel may be
    // missing or misplaced where the bank changes.
    EXPECT_EQ(memory[65279], 0);
    for (size_t p = 65280; p < 65920; ++p)
        ASSERT_EQ(memory[p], 7) << p;
    EXPECT_EQ(memory[65920], 0);
}

TEST_F(SvgaDraw, RectanglesAreTheSameFromAnyCorner)
{
    // The expected points are built here without the drawing code: 6 x 11 = 66 filled, of which
    // the 30 on the border form the outline.
    points outline, filled;
    for (int x = 5; x <= 10; ++x)
        for (int y = 10; y <= 20; ++y) {
            filled.insert({x, y});
            if (x == 5 || x == 10 || y == 10 || y == 20)
                outline.insert({x, y});
        }
    // The same two opposite corners and the other two, each pair in both orders, so the functions
    // have to sort x and y separately.
    const int16_t corners[][4] = {{5, 10, 10, 20}, {10, 20, 5, 10}, {10, 10, 5, 20}, {5, 20, 10, 10}};
    for (const auto &k : corners) {
        clear();
        sv_rectfill(k[0], k[1], k[2], k[3], 3);
        EXPECT_EQ(drawn(), filled) << k[0] << "," << k[1] << " " << k[2] << "," << k[3];
        clear();
        sv_rect(k[0], k[1], k[2], k[3], 3);
        EXPECT_EQ(drawn(), outline) << k[0] << "," << k[1] << " " << k[2] << "," << k[3];
    }
    clear();
    sv_rectfill(0, 100, 639, 110, 3);
    // Row 100 starts at 64000 and row 110 ends at 71039. The bytes just outside both ends must
    // stay 0 although the fill changes banks on the way.
    EXPECT_EQ(pc::card::memory()[63999], 0);
    EXPECT_EQ(pc::card::memory()[64000], 3);
    EXPECT_EQ(pc::card::memory()[110 * 640 + 639], 3);
    EXPECT_EQ(pc::card::memory()[111 * 640], 0);
}

// Off the screen nothing is written: not in the card's memory, not in the
// conventional memory around the window, and no bank is selected for it.
TEST_F(SvgaDraw, PointsOffTheScreenAreLeftOut)
{
    // These are the bytes at 0x9FFFF and 0xB0000, directly before and after the 64 KiB window at
    // 0xA0000.
    uint8_t *below = static_cast<uint8_t *>(pc::MK_FP(0x9FFF, 0x000F));
    uint8_t *above = static_cast<uint8_t *>(pc::MK_FP(0xB000, 0x0000));
    const int16_t off[][2] = {{-1, 0}, {0, -1}, {640, 0}, {0, 480}, {-1, 480}, {-32768, -32768}, {32767, 32767}};
    // One point on the screen gives sv_xpos and sv_ypos known values, which the points left out
    // must not change. Its byte is then cleared, so that drawn() can be empty at the end.
    sv_pset(3, 4, 1);
    sv_screen_ptr[4 * 640 + 3] = 0;
    for (const auto &p : off) {
        EXPECT_EQ(selections([&] {
                      sv_pset(p[0], p[1], 5);
                      sv_pset_15(p[0], p[1], 255, 255, 255);
                      sv_line(p[0], p[1], p[0], p[1], 5);
                      sv_rectfill(p[0], p[1], p[0], p[1], 5);
                  }),
                  0u)
            << p[0] << "," << p[1];
        EXPECT_EQ(sv_xpos, 3);  // still the last point drawn
        EXPECT_EQ(sv_ypos, 4);
    }
    // Past the right edge of a row is the next row's start; before the screen,
    // the memory below the window.
    EXPECT_EQ(selections([] {
                  // The three shapes lie wholly right of, above and left of the screen. Unclipped,
                  // x = 640 in row 0 would show up as the first pixel of row 1.
                  sv_line(640, 0, 700, 0, 5);
                  sv_line(-100, -1, 100, -1, 5);
                  sv_rect(-50, -50, -1, 500, 5);
              }),
              0u);
    sv_rectfill(-10, -10, -1, -1, 5);
    sv_rectfill(640, 0, 700, 479, 5);
    sv_rectfill(0, 480, 639, 600, 5);
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(*below, 0);
    EXPECT_EQ(*above, 0);
}

// Drawn partly off the screen, a line keeps the pixels the whole line has on
// it. The whole line is drawn, shifted, on the larger screen of 1024 x 768.
TEST_F(SvgaDraw, LinesPartlyOffTheScreenKeepTheirPixelsOnIt)
{
    // clang-format off
    struct {
        int16_t x1, y1, x2, y2;
        int16_t shift_x, shift_y;  // puts the whole line on the larger screen
    } cases[] = {
        {-10, 5, 30, 12, 10, 0},      {5, -20, 12, 30, 0, 20},       {630, 470, 650, 491, -100, -100},
        {-100, -50, 800, 600, 100, 50}, {700, -30, -200, 400, 250, 30}, {320, -200, 330, 560, 0, 200},
        {-300, 240, 700, 241, 300, 0},
    };
    // clang-format on
    for (const auto &c : cases) {
        // The reference comes first, and drawn(1024) has to copy it into a set before the smaller
        // mode is installed and the memory emptied. For the first case, (-10,5) to (30,12) is
        // drawn as (0,5) to (40,12), and each x is moved back by 10 afterwards.
        ASSERT_EQ(install_vesa(1024, 768, 8), 1);
        sv_line(static_cast<int16_t>(c.x1 + c.shift_x), static_cast<int16_t>(c.y1 + c.shift_y),
                static_cast<int16_t>(c.x2 + c.shift_x), static_cast<int16_t>(c.y2 + c.shift_y), 6);
        points whole = drawn(1024), expected;
        for (auto [x, y] : whole)
            if (x - c.shift_x >= 0 && x - c.shift_x < 640 && y - c.shift_y >= 0 && y - c.shift_y < 480)
                expected.insert({x - c.shift_x, y - c.shift_y});
        // Two empty sets would compare equal, so a case must have pixels on the screen to prove
        // something.
        ASSERT_FALSE(expected.empty());

        ASSERT_EQ(install_vesa(640, 480, 8), 1);
        sv_line(c.x1, c.y1, c.x2, c.y2, 6);
        EXPECT_EQ(drawn(), expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST_F(SvgaDraw, RectanglesPartlyOffTheScreenAreCut)
{
    points row_2;
    for (int x = 0; x < 640; ++x)
        row_2.insert({x, 2});
    // Cutting does not move an edge to the border of the screen. In the first case only the right
    // side x = 2 and the bottom y = 1 are visible, so (0,0) and (1,0) stay blank in the outline,
    // while the fill covers x 0 to 2 and y 0 to 1.
    struct {
        int16_t x1, y1, x2, y2;
        points outline;
        size_t filled;
    } cases[] = {
        {-5, -5, 2, 1, {{2, 0}, {2, 1}, {0, 1}, {1, 1}}, 3 * 2},
        {637, 478, 700, 500, {{637, 478}, {638, 478}, {639, 478}, {637, 479}}, 3 * 2},
        {-1, 2, 640, 2, row_2, 640},
    };
    for (const auto &c : cases) {
        clear();
        sv_rect(c.x1, c.y1, c.x2, c.y2, 2);
        EXPECT_EQ(drawn(), c.outline) << c.x1 << "," << c.y1;
        clear();
        sv_rectfill(c.x1, c.y1, c.x2, c.y2, 2);
        EXPECT_EQ(drawn().size(), c.filled) << c.x1 << "," << c.y1;
    }
}

TEST_F(SvgaDraw, NothingIsDrawnWithoutAMode)
{
    set_text_mode();
    pc::test::configure_card(pc::default_card());
    // Kept and put back at the end, because the size is global and outlives this test.
    const int16_t width = sv_width, height = sv_height;
    sv_width = 0, sv_height = 0;  // as before any mode was set
    EXPECT_EQ(selections([] {
                  sv_pset(0, 0, 1);
                  sv_pset_15(0, 0, 255, 255, 255);
                  sv_line(0, 0, 10, 10, 1);
                  sv_rect(0, 0, 10, 10, 1);
                  sv_rectfill(0, 0, 10, 10, 1);
              }),
              0u);
    // Covers the whole 64 KiB window, so a stray write at any offset is found.
    for (int i = 0; i < 0x10000; ++i)
        ASSERT_EQ(sv_screen_ptr[i], 0) << i;
    sv_width = width, sv_height = height;
}

TEST(SvgaAbs, SixteenBitAbsoluteValues)
{
    // 32768 does not fit in 16 bits, so the absolute value of -32768 stops at 32767.
    const int16_t cases[][2] = {{0, 0}, {5, 5}, {-5, 5}, {32767, 32767}, {-32767, 32767}, {-32768, 32767}};
    for (const auto &c : cases)
        EXPECT_EQ(abs(c[0]), c[1]) << c[0];
}

}  // namespace
