#include "common/guitext.h"
#include "pc/rtl/rtl_clock.h"
#include "support/gui_screen.h"

using namespace testing_support;

namespace {

using Strings = std::vector<std::string>;

// Ten entries "item 0" to "item 9", five rows shown, at (10, 5), 12 wide.
class List : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        pc::test::set_clock_ticks(1000);
        for (int i = 0; i < 10; ++i)
            list.add_tail(("item " + std::to_string(i)).c_str());
        window.init(1, 1, 40, 15, nullptr, 1, 1, 1, 14, 15, 14);
        window.open(9, 4, &list);
        window.draw();
    }
    void TearDown() override { pc::test::clear_clock_ticks(); }
    void stroke(const std::string &k)
    {
        give(k);
        keyboard.check();
    }
    int click_pass(bool down, int column, int row)
    {
        give(down ? press(column, row) : release(column, row));
        mouse.check(0);
        return list.check();
    }
    LIST_TEXT list{1, 1, 12, 5, 5};
    WINDOW_TEXT window;
};

TEST_F(List, PictureOfAScrolledSelection)
{
    window.change_focus(list.index);
    list.move_abs(7);
    EXPECT_EQ(list.top, 5);
    EXPECT_EQ(rows(10, 5, 12, 5),
              (Strings{" item 5    ↑", " item 6    ▒", " item 7    ■", " item 8    ▒", " item 9    ↓"}));
    // Only the selected row of a focused list is highlighted, the whole row but the bar.
    EXPECT_EQ(colours(10, 5, 12, 5, {{'N', 0x07}, {'S', 0x70}, {'B', 0x30}}),
              (Strings{"NNNNNNNNNNNB", "NNNNNNNNNNNB", "SSSSSSSSSSSB", "NNNNNNNNNNNB", "NNNNNNNNNNNB"}));
    window.change_focus(-1);
    EXPECT_EQ(colours(10, 7, 12, 1, {{'N', 0x07}, {'B', 0x30}}), Strings{"NNNNNNNNNNNB"});

    LIST_TEXT narrow(50, 5, 6, 3, 3);
    narrow.add_tail("abcdefgh");
    narrow.draw();
    EXPECT_EQ(rows(50, 5, 6, 2), (Strings{" abcd↑", "     ■"}));
}

TEST_F(List, KeysMoveTheSelection)
{
    // clang-format off
    struct {
        int start, top;
        std::string key;
        int select, new_top, code;
    } cases[] = {
        {4, 0, key::down, 5, 3, GUI_CHANGED},  // past the last row: re-centred
        {3, 3, key::up, 2, 2, GUI_CHANGED},  // past the first: it becomes the first
        {0, 0, key::up, 0, 0, GUI_IDLE},
        {9, 5, key::down, 9, 5, GUI_IDLE},
        {5, 3, key::home, 0, 0, GUI_CHANGED},
        {0, 0, key::end, 9, 7, GUI_CHANGED},
        {0, 0, key::page_down, 4, 0, GUI_CHANGED},  // a page is rows - 1
        {9, 5, key::page_up, 5, 5, GUI_CHANGED},
        {4, 0, key::enter, 4, 0, GUI_DONE},
        {4, 0, type("x"), 4, 0, GUI_IDLE},
    };
    // clang-format on
    for (const auto &c : cases) {
        list.select = static_cast<int16_t>(c.start);
        list.top = static_cast<int16_t>(c.top);
        stroke(c.key);
        EXPECT_EQ(list.process_keys(), c.code) << c.start << " " << c.key;
        EXPECT_EQ(list.select, c.select) << c.start << " " << c.key;
        EXPECT_EQ(list.top, c.new_top) << c.start << " " << c.key;
        if (c.code == GUI_CHANGED) {
            EXPECT_EQ(list.bar->value, list.select);
        }
    }
    LIST_TEXT big(1, 1, 12, 10, 10);
    for (int i = 0; i < 20; ++i)
        big.add_tail("x");
    stroke(key::page_down);
    big.process_keys();
    EXPECT_EQ(big.select, 9);
    stroke(key::page_up);
    big.process_keys();
    EXPECT_EQ(big.select, 0);

    list.destroy();
    stroke(key::enter);
    EXPECT_EQ(list.process_keys(), GUI_IDLE);  // nothing selected
    stroke(key::down);
    EXPECT_EQ(list.process_keys(), GUI_IDLE);
    EXPECT_EQ(list.get_name(), nullptr);
}

TEST_F(List, MovesAndSortedAdditions)
{
    EXPECT_EQ(list.move_abs(100), 1);
    EXPECT_EQ(list.select, 9);
    EXPECT_EQ(list.move_abs(-4), 1);
    EXPECT_EQ(list.select, 0);
    EXPECT_EQ(list.move_abs(0), 0);
    EXPECT_STREQ(list.get_name(), "item 0");

    LIST_TEXT sorted;
    for (const char *s : std::initializer_list<const char *>{"b", "a", "B", nullptr, "a"})
        sorted.add_sort(s);
    std::string order;
    for (char *s = sorted.get_head(); s; s = sorted.next())
        order += s;
    EXPECT_EQ(order, "Baab");  // byte order: capitals first
    EXPECT_EQ(sorted.bar->max_value, 3);
    EXPECT_EQ(sorted.select, 0);

    // Each entry keeps its own string whole, wherever the next one goes in.
    struct {
        std::vector<const char *> added;
        Strings order;
    } cases[] = {
        {{"abcdef", "ab"}, {"ab", "abcdef"}},
        {{"b", "abc"}, {"abc", "b"}},
        {{"zeta", "alpha", "mu", "alphabet", "Zeta"}, {"Zeta", "alpha", "alphabet", "mu", "zeta"}},
        {{"same", "same", "sam"}, {"sam", "same", "same"}},
    };
    for (const auto &c : cases) {
        LIST_TEXT list;
        for (const char *s : c.added)
            list.add_sort(s);
        Strings got;
        for (char *s = list.get_head(); s; s = list.next())
            got.push_back(s);
        EXPECT_EQ(got, c.order) << c.added[0] << ", " << c.added[1];
    }
}

TEST_F(List, AListKeepsWithinWhatItCounts)
{
    LIST_TEXT huge(1, 1, 12, 10, 10);
    for (int i = 0; i < 33000; ++i)
        huge.add_tail("x");
    EXPECT_EQ(huge.items.count(), 32766);  // no wrap of its 16-bit count
    EXPECT_EQ(huge.bar->max_value, 32765);
    EXPECT_EQ(huge.move_abs(40000), 1);
    EXPECT_EQ(huge.select, 32765);
    EXPECT_STREQ(huge.get_name(), "x");
}

TEST_F(List, ClicksSelectAndDoubleClicksChoose)
{
    window.change_focus(list.index);
    // Rows 5 to 9 show entries 0 to 4.
    EXPECT_EQ(click_pass(true, 12, 7), GUI_CHANGED);
    EXPECT_EQ(list.select, 2);
    EXPECT_EQ(click_pass(false, 12, 7), GUI_IDLE);  // the first click's release stamps the time
    pc::test::set_clock_ticks(1010);
    EXPECT_EQ(click_pass(true, 12, 7), GUI_IDLE);
    EXPECT_EQ(click_pass(false, 12, 7), GUI_DONE);  // within 15 ticks

    // Two releases on the selected entry: a double click within 15 ticks, not at 15.
    struct {
        int apart, code;
    } gaps[] = {{14, GUI_DONE}, {15, GUI_IDLE}, {20, GUI_IDLE}};
    for (const auto &g : gaps) {
        pc::test::set_clock_ticks(2000 + 100 * g.apart);
        click_pass(true, 12, 7);
        EXPECT_EQ(click_pass(false, 12, 7), GUI_IDLE) << g.apart;
        pc::test::set_clock_ticks(2000 + 100 * g.apart + g.apart);
        click_pass(true, 12, 7);
        EXPECT_EQ(click_pass(false, 12, 7), g.code) << g.apart << " ticks apart";
    }

    // Below the rows: the entry that would be there, re-centred.
    EXPECT_EQ(click_pass(true, 12, 11), GUI_CHANGED);
    EXPECT_EQ(list.select, 6);
    EXPECT_EQ(list.top, 4);
    click_pass(false, 12, 11);
    EXPECT_EQ(click_pass(true, 12, 13), GUI_IDLE);  // outside the region
    click_pass(false, 12, 13);

    LIST_TEXT few(50, 5, 10, 5, 5);
    few.add_tail("one");
    few.add_tail("two");
    few.has_focus = 1;
    give(press(52, 9));
    mouse.check(0);
    EXPECT_EQ(few.check(), GUI_CHANGED);  // below the last entry: the last entry
    EXPECT_EQ(few.select, 1);
    give(release(52, 9));
    mouse.check(0);
    few.check();
    give(press(52, 8));
    mouse.check(0);
    EXPECT_EQ(few.check(), GUI_IDLE);
    give(release(52, 8));
}

TEST_F(List, OneClickInTheProgramsFirstTicksIsNoDoubleClick)
{
    pc::test::set_clock_ticks(3);  // the clock counts from the program's start
    window.change_focus(list.index);
    EXPECT_EQ(click_pass(true, 12, 7), GUI_CHANGED);
    EXPECT_EQ(click_pass(false, 12, 7), GUI_IDLE);
    click_pass(true, 12, 7);
    EXPECT_EQ(click_pass(false, 12, 7), GUI_DONE);
}

TEST_F(List, AClickOnAnUnfocusedListSelectsAndTakesTheFocus)
{
    give(press(12, 8));
    GUI_RETURN r = pass(window);
    EXPECT_EQ(r.focus, list.index);
    EXPECT_EQ(list.select, 3);
    EXPECT_EQ(list.has_focus, 1);
    EXPECT_EQ(attribute(12, 8), 0x70);
    give(release(12, 8));
    pass(window);
    pc::test::set_clock_ticks(1005);
    give(press(12, 8));
    pass(window);
    give(release(12, 8));
    r = pass(window);
    EXPECT_EQ(r.code, GUI_DONE);  // that first click counts toward a double click
    EXPECT_EQ(r.index, list.index);
}

TEST_F(List, TheBarScrollsAFocusedList)
{
    // The bar at column 21, rows 5 to 9: its down arrow on row 9.
    EXPECT_EQ(click_pass(true, 21, 9), GUI_CLICKED);  // unfocused: the focus first
    window.change_focus(list.index);
    EXPECT_EQ(click_pass(false, 21, 9), GUI_CHANGED);  // the release steps once
    EXPECT_EQ(list.select, 1);
    EXPECT_EQ(click_pass(true, 21, 6), GUI_IDLE);  // the thumb: held, nothing moved yet
    give(drag_to(21, 9));
    mouse.check(0);
    EXPECT_EQ(list.check(), GUI_CHANGED);
    EXPECT_EQ(list.select, 9);  // just below the track's last row: the end
    click_pass(false, 21, 9);
}

// A notch of the mouse wheel (SGR buttons 64 up, 65 down) where the pointer is.
std::string wheel(bool down, int column, int row) { return sgr(down ? 65 : 64, column, row, 'M'); }

// A wheel notch over the list or its bar moves the selection three entries, as
// far as there are; elsewhere it does nothing. An unfocused list asks for the
// focus as a click does, and moves all the same.
TEST_F(List, TheWheelMovesThreeEntries)
{
    window.change_focus(list.index);
    // clang-format off
    struct {
        int start;
        std::string notches;
        int select, top, code;
    } cases[] = {
        {0, wheel(true, 12, 6), 3, 0, GUI_CHANGED},
        {3, wheel(true, 21, 9), 6, 4, GUI_CHANGED},  // on the bar; past the last row: re-centred
        {8, wheel(true, 10, 5), 9, 7, GUI_CHANGED},  // the first column; only one more entry
        {9, wheel(true, 12, 6), 9, 4, GUI_IDLE},
        {5, wheel(false, 15, 7), 2, 2, GUI_CHANGED},
        {4, wheel(true, 12, 6) + wheel(true, 12, 6), 9, 7, GUI_CHANGED},  // two notches in one pass
        {4, wheel(true, 22, 6), 4, 4, GUI_IDLE},  // right of the bar
        {4, wheel(true, 12, 10), 4, 4, GUI_IDLE},  // below the rows
        {4, wheel(false, 12, 4), 4, 4, GUI_IDLE},  // above them
    };
    // clang-format on
    for (const auto &c : cases) {
        list.select = static_cast<int16_t>(c.start);
        list.top = static_cast<int16_t>(c.start < 4 ? 0 : 4);
        give(c.notches);
        mouse.check(0);
        EXPECT_EQ(list.check(), c.code) << c.start << " " << c.notches;
        EXPECT_EQ(list.select, c.select) << c.start << " " << c.notches;
        EXPECT_EQ(list.top, c.top) << c.start << " " << c.notches;
        if (c.code == GUI_CHANGED) {
            EXPECT_EQ(list.bar->value, list.select) << c.start << " " << c.notches;
        }
        mouse.check(0);
        EXPECT_EQ(list.check(), GUI_IDLE) << "a notch counts once";
    }

    window.change_focus(-1);
    list.move_abs(0);
    give(wheel(true, 12, 6));
    GUI_RETURN r = pass(window);
    EXPECT_EQ(list.select, 3);
    EXPECT_EQ(r.focus, list.index);
    EXPECT_EQ(rows(10, 8, 12, 1), Strings{" item 3    ▒"});
    EXPECT_EQ(colours(10, 8, 11, 1, {{'S', 0x70}}), Strings{"SSSSSSSSSSS"});  // highlighted: it has the focus
}

}  // namespace
