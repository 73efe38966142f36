#include "common/guitext.h"
#include "support/gui_screen.h"

using namespace testing_support;

namespace {

using Strings = std::vector<std::string>;

// A bar of height 10 at column 40, rows 5 to 14, for the values 0 to 99.
class Scroll : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        bar.draw();
    }
    // The bar's column as one string, top to bottom.
    std::string column() const
    {
        std::string out;
        for (const std::string &cell : rows(40, 5, 1, 10))
            out += cell;
        return out;
    }
    int click(int row)  // a press and a release on the bar's column, one pass each
    {
        give(press(40, row));
        mouse.check(0);
        bar.check();
        give(release(40, row));
        mouse.check(0);
        return bar.check();
    }
    SCROLL_TEXT bar{40, 5, 10, 0, 99};
};

TEST_F(Scroll, ValuesAndRows)
{
    struct {
        int value, row;
    } to_row[] = {{0, 6}, {14, 6}, {15, 7}, {50, 9}, {99, 13}, {-5, 6}, {120, 13}};
    for (const auto &c : to_row)
        EXPECT_EQ(bar.find_y(c.value), c.row) << c.value;
    struct {
        int row, value;
    } to_value[] = {{6, 4}, {7, 18}, {13, 103}, {5, 0}, {4, 0}, {15, 99}};
    for (const auto &c : to_value)
        EXPECT_EQ(bar.find_value(c.row), c.value) << c.row;

    EXPECT_EQ(column(), "↑■▒▒▒▒▒▒▒↓");
    EXPECT_EQ(colours(40, 5, 1, 10, {{'N', 0x30}}), Strings(10, "N"));
    bar.change_absvalue(99);
    EXPECT_EQ(column(), "↑▒▒▒▒▒▒▒■↓");
    bar.change_absvalue(15);
    EXPECT_EQ(column(), "↑▒■▒▒▒▒▒▒↓");
}

TEST_F(Scroll, ClicksOnArrowsAndTrack)
{
    struct {
        int start, row, value;
        const char *bar;  // as drawn afterwards
    } cases[] = {
        {99, 14, 99, "↑▒▒▒▒▒▒▒■↓"},  // down arrow at the maximum: stays, still a change
        {15, 5, 0, "↑■▒▒▒▒▒▒▒↓"},    // 14 lands on the first track row: the minimum
        {50, 6, 41, "↑▒▒■▒▒▒▒▒↓"},   // track above the thumb: a page of h - 1
        {50, 12, 59, "↑▒▒▒▒■▒▒▒↓"},  // below it
        {0, 14, 1, "↑■▒▒▒▒▒▒▒↓"},
    };
    for (const auto &c : cases) {
        bar.change_absvalue(c.start);
        bar.value = static_cast<int16_t>(c.start);
        EXPECT_EQ(click(c.row), GUI_CHANGED) << c.start << " row " << c.row;
        EXPECT_EQ(bar.value, c.value) << c.start << " row " << c.row;
        EXPECT_EQ(column(), c.bar) << c.start << " row " << c.row;
    }
    // A press alone asks for the focus and does nothing else.
    bar.change_absvalue(50);
    give(press(40, 14));
    mouse.check(0);
    EXPECT_EQ(bar.check(), GUI_CLICKED);
    EXPECT_EQ(bar.value, 50);
    give(release(40, 14));
}

// A range that does not start at 0 maps from its own minimum.
TEST_F(Scroll, RangesAwayFromZero)
{
    // clang-format off
    struct {
        int min, max;
        std::vector<std::pair<int, int>> value_rows, row_values;
    } cases[] = {
        {10, 109, {{10, 6}, {24, 6}, {60, 9}, {109, 13}, {9, 6}, {110, 13}}, {{6, 14}, {9, 56}, {13, 113}, {5, 10}, {15, 109}}},
        {-50, 49, {{-50, 6}, {0, 9}, {49, 13}, {-60, 6}}, {{6, -46}, {9, -3}, {5, -50}, {15, 49}}},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCROLL_TEXT ranged(40, 5, 10, c.min, c.max);
        for (auto [v, row] : c.value_rows)
            EXPECT_EQ(ranged.find_y(v), row) << c.min << ": value " << v;
        for (auto [row, v] : c.row_values)
            EXPECT_EQ(ranged.find_value(row), v) << c.min << ": row " << row;
    }
    // A step onto the first track row snaps to the minimum, not to 0.
    SCROLL_TEXT ranged(40, 5, 10, 10, 109);
    ranged.draw();
    ranged.change_absvalue(25);
    EXPECT_EQ(column(), "↑▒■▒▒▒▒▒▒↓");
    give(press(40, 5));
    mouse.check(0);
    ranged.check();
    give(release(40, 5));
    mouse.check(0);
    EXPECT_EQ(ranged.check(), GUI_CHANGED);
    EXPECT_EQ(ranged.value, 10);
    EXPECT_EQ(column(), "↑■▒▒▒▒▒▒▒↓");
}

TEST_F(Scroll, DraggingTheThumb)
{
    // clang-format off
    struct {
        const char *name;
        int to_row, to_column;
        int value;
    } cases[] = {
        {"just below the bar", 15, 40, 99},
        {"the up arrow's row", 5, 40, 0},
        {"onto the first track row", 6, 40, 0},
        {"above the bar", 4, 40, 50},
        {"two below", 16, 40, 50},
        {"sideways off the bar", 11, 70, 74},
    };
    // clang-format on
    for (const auto &c : cases) {
        bar.dragging = 0;
        bar.change_absvalue(50);
        give(press(40, 9));
        mouse.check(0);
        EXPECT_EQ(bar.check(), GUI_CLICKED) << c.name;
        give(drag_to(c.to_column, c.to_row));
        mouse.check(0);
        bar.check();
        EXPECT_EQ(bar.value, c.value) << c.name;
        EXPECT_EQ(bar.button_lit, 1) << c.name;  // lit while held
        give(release(c.to_column, c.to_row));
        mouse.check(0);
        EXPECT_EQ(bar.check(), GUI_IDLE) << c.name;
        EXPECT_EQ(bar.dragging, 0) << c.name;
    }
}

TEST_F(Scroll, HoverLightsArrowsAndThumb)
{
    give(hover(40, 5));
    mouse.check(0);
    bar.check();
    EXPECT_EQ(attribute(40, 5), 0x3F);
    give(hover(40, 6));
    mouse.check(0);
    bar.check();
    EXPECT_EQ(attribute(40, 5), 0x30);
    EXPECT_EQ(attribute(40, 6), 0x3F);
    give(hover(60, 6));
    mouse.check(0);
    bar.check();
    EXPECT_EQ(attribute(40, 6), 0x30);
}

TEST_F(Scroll, KeysAndRanges)
{
    // Six rows high: a step of the keys that followed the height would show.
    SCROLL_TEXT window_bar(40, 5, 6, 0, 99);
    // clang-format off
    struct {
        std::string key;
        int start, value, code;
    } cases[] = {
        {key::down, 50, 51, GUI_CHANGED},  {key::up, 0, 0, GUI_IDLE},       {key::page_down, 50, 60, GUI_CHANGED},
        {key::page_up, 5, 0, GUI_CHANGED}, {key::end, 3, 99, GUI_CHANGED},  {key::home, 99, 0, GUI_CHANGED},
        {key::down, 99, 99, GUI_IDLE},     {type("x"), 50, 50, GUI_IDLE},
        // A page of the keys is 10 either way.
        {key::page_up, 50, 40, GUI_CHANGED},
    };
    // clang-format on
    for (const auto &c : cases) {
        window_bar.value = static_cast<int16_t>(c.start);
        give(c.key);
        keyboard.check();
        EXPECT_EQ(window_bar.process_keys(), c.code) << c.key << " from " << c.start;
        EXPECT_EQ(window_bar.value, c.value) << c.key << " from " << c.start;
    }

    bar.change_absvalue(80);
    bar.change_absmax(40);
    EXPECT_EQ(bar.value, 40);
    bar.change_absmin(60);
    EXPECT_EQ(bar.min_value, 40);  // above the maximum: both become it
    EXPECT_EQ(bar.value, 40);

    SCROLL_TEXT fixed(40, 5, 10, 7, 7);
    fixed.draw();
    EXPECT_EQ(column(), "↑■▒▒▒▒▒▒▒↓");
    fixed.change_absvalue(3);
    EXPECT_EQ(fixed.value, 7);

    SCROLL_TEXT short_bar(40, 5, 3, 0, 99);
    short_bar.draw();
    give(press(40, 6));
    mouse.check(0);
    short_bar.check();
    give(drag_to(40, 7));
    mouse.check(0);
    short_bar.check();
    EXPECT_EQ(short_bar.value, 0);  // a one-row track: the thumb cannot move
    give(release(40, 7));

    bar.reset();
    EXPECT_EQ(bar.visible, 0);
    EXPECT_EQ(bar.max_value, 0);
    EXPECT_EQ(click(14), GUI_IDLE);
}

}  // namespace
