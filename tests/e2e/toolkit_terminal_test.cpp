// The text-mode toolkit in a real (pseudo-)terminal, through toolkit_demo: what a
// person sees, cell by cell, as they click, hover, type and drag.
//
// Columns and rows count from 1 here, as in the toolkit and in the mouse reports.
// Colours are VGA indexes: in true colour the terminal gets the exact palette.
#include "support/screen_driver.h"
#include "support/vga_cells.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace testing_support;
const environment &xterm = xterm_truecolor;

// What toolkit_demo paints under everything: each cell its own letter and colour.
shown pattern(int column, int row)
{
    int c = column - 1, r = row - 1;
    int fg = c % 7 + 1 == 3 ? 8 : c % 7 + 1;
    return {std::string(1, static_cast<char>('a' + (c + r) % 26)), fg, 3};
}

// The window's geometry in toolkit_demo, and a free cell inside it where the
// pointer rests between actions, so that snapshots compare.
constexpr int window_left = 10, window_top = 4, window_width = 40, window_height = 14;
constexpr int rest_column = 30, rest_row = 12;

class ToolkitTerminal : public ::testing::Test, public screen_driver {
protected:
    void SetUp() override
    {
        term.start(TOOLKIT_DEMO_EXE, {}, xterm);
        // Hello's shadow is the last cell drawn, and the status row the last of a
        // frame sent whole: with both there, so is the rest.
        ASSERT_TRUE(term.wait_for([&] { return at(23, 9).glyph == "\u2580" && row_text(25) == "toolkit demo"; }))
            << screen_text();
        point(rest_column, rest_row);
        home = grab();
    }

    std::pair<int, int> cursor() { return term.cursor(); }
    bool on_screen(const std::string &text) { return screen_text().find(text) != std::string::npos; }

    void expect_screen(const screen &want, const char *what)
    {
        EXPECT_TRUE(term.wait_for([&] { return grab() == want; })) << what << ": " << differences(want, grab());
    }

    void hello() { click_button(21, 7, 13, 6, 1); }
    bool message_box_shown() { return row_text(9).find(" Message ") != std::string::npos; }

    screen home;  // the first screen, the pointer resting in the window
};

TEST_F(ToolkitTerminal, FirstScreenShowsTheWindowAndItsWidgets)
{
    EXPECT_TRUE(term.alternate_screen());
    EXPECT_FALSE(term.cursor_visible());
    const std::string line = "\u2550", side = "\u2551", thin = "\u2500", bar = "\u2502";
    const std::string lower = "\u2584", full = "\u2588", upper = "\u2580";
    std::vector<run> runs = {
        // The frame, the title centred in its top row.
        {10, 4, "\u2554" + times(line, 14), 15, 1},
        {25, 4, " ", -1, 1},
        {26, 4, "Toolkit", 14, 1},
        {33, 4, " ", -1, 1},
        {34, 4, times(line, 15) + "\u2557", 15, 1},
        {10, 17, "\u255A" + times(line, 38) + "\u255D", 15, 1},
        // Hello: a bordered button on a cyan face, its shadow on the window's blue.
        {13, 6, "\u250C" + times(thin, 8) + "\u2510", 0, 3},
        {13, 7, bar + " ", 0, 3},
        {15, 7, "Hello", 4, 3},
        {20, 7, "  " + bar, 0, 3},
        {13, 8, "\u2514" + times(thin, 8) + "\u2518", 0, 3},
        {23, 6, lower, 0, 1},
        {23, 7, full, 0, 1},
        {23, 8, full, 0, 1},
        {13, 9, " ", 15, 1},
        {14, 9, times(upper, 10), 0, 1},
        // Quit: one row, its shadow beside it and under it.
        {38, 6, "  ", 0, 3},
        {40, 6, "Quit", 4, 3},
        {44, 6, "  ", 0, 3},
        {46, 6, lower, 0, 1},
        {38, 7, " ", 15, 1},
        {39, 7, times(upper, 8), 0, 1},
        // The field's title left of its cells, the label, the status row.
        {13, 11, "Name:", 14, 1},
        {18, 11, " ", 15, 1},
        {19, 11, std::string(21, ' '), 7, 0},
        {40, 11, " ", 15, 1},
        {13, 14, "Label text", 15, 1},
        {1, 25, "toolkit demo" + std::string(68, ' '), 0, 7},
    };
    for (int row = 5; row <= 16; ++row) {
        runs.push_back({10, row, side, 15, 1});
        runs.push_back({49, row, side, 15, 1});
    }
    expect_runs(runs);
    // Around the window the pattern is untouched.
    for (int row = 1; row <= 24; ++row)
        for (int column = 1; column <= 80; ++column) {
            bool in_window = column >= window_left && column < window_left + window_width && row >= window_top &&
                             row < window_top + window_height;
            if (!in_window) {
                EXPECT_EQ(at(column, row), pattern(column, row)) << column << "," << row;
            }
        }
}

TEST_F(ToolkitTerminal, HelloOpensAMessageBoxThatLeavesNoTrace)
{
    point(21, 7);  // the button turns hot under the pointer, before and after each box
    // Drawing hides the pointer for a moment: the snapshot waits for it again.
    ASSERT_TRUE(term.wait_for([&] { return at(13, 6).fg == 15 && at(21, 7).bg == 4; }));
    const screen before = grab();

    struct closing {
        const char *how;
        std::function<void()> close;
    };
    const closing closings[] = {
        {"Enter", [&] { term.send(key::enter); }},
        {"Escape", [&] { term.send(key::escape); }},
        {"Ok",
         [&] {
             click_button(40, 14, 37, 14, 7);
             ASSERT_TRUE(term.wait_for([&] { return !message_box_shown(); }));
             point(21, 7);
         }},
    };
    bool first = true;
    for (const closing &c : closings) {
        SCOPED_TRACE(c.how);
        hello();
        ASSERT_TRUE(term.wait_for([&] { return message_box_shown(); })) << screen_text();
        if (first) {
            const std::string line = "\u2550", side = "\u2551";
            std::vector<run> box = {
                {32, 9, "\u2554" + times(line, 4), 15, 7},
                {37, 9, " ", -1, 7},
                {38, 9, "Message", 1, 7},
                {45, 9, " ", -1, 7},
                {46, 9, times(line, 5) + "\u2557", 15, 7},
                {32, 17, "\u255A" + times(line, 18) + "\u255D", 15, 7},
                {33, 10, std::string(18, ' '), -1, 7},
                {34, 11, "Hello, ", 0, 7},
                {37, 14, "   Ok   ", 0, 2},
                {45, 14, "\u2584", 0, 7},
                {38, 15, times("\u2580", 8), 0, 7},
            };
            for (int row = 10; row <= 16; ++row) {
                box.push_back({32, row, side, 15, 7});
                box.push_back({51, row, side, 15, 7});
            }
            expect_runs(box);
            first = false;
        }
        c.close();
        expect_screen(before, c.how);
    }
}

TEST_F(ToolkitTerminal, ButtonTurnsHotPushesInAndSpringsBackWhenLeft)
{
    const std::string thin = "\u2500";
    const std::vector<run> hot = {
        {13, 6, "\u250C" + times(thin, 8) + "\u2510", 15, 3},
        {13, 7, "\u2502", 15, 3},
        {15, 7, "Hello", 4, 3},
        {22, 7, "\u2502", 15, 3},
        {13, 8, "\u2514" + times(thin, 8) + "\u2518", 15, 3},
        {23, 6, "\u2584", 0, 1},
    };
    // One column to the right, still hot, and where the shadow was the window's blue.
    std::vector<run> pushed = {
        {14, 6, "\u250C" + times(thin, 8) + "\u2510", 15, 3},
        {14, 7, "\u2502", 15, 3},
        {16, 7, "Hello", 4, 3},
        {23, 7, "\u2502", 15, 3},
        {14, 8, "\u2514" + times(thin, 8) + "\u2518", 15, 3},
        {14, 9, std::string(10, ' '), 0, 1},
        {24, 6, " ", 15, 1},
    };
    for (int row = 6; row <= 8; ++row)
        pushed.push_back({13, row, " ", 0, 1});

    // Pressed at once, it turns hot a pass later, already pushed in: the hot
    // border must follow it to the right.
    for (bool hover_first : {true, false}) {
        SCOPED_TRACE(hover_first ? "hovered first" : "pressed at once");
        if (hover_first) {
            point(21, 7);
            expect_runs(hot);
        }
        press(21, 7);
        expect_runs(pushed);

        // Leaving with the button held gives the press up; the release outside does nothing.
        drag_to(rest_column, rest_row);
        expect_screen(home, "sprung back");
        release(rest_column, rest_row);
        point(21, 7);  // hot only after the release was read, as events come in order
        expect_runs(hot);
        EXPECT_FALSE(message_box_shown()) << screen_text();
        point(rest_column, rest_row);
        expect_screen(home, "cold again");
    }
}

TEST_F(ToolkitTerminal, FieldTakesTypingAndTabWalksTheFocus)
{
    constexpr int field_column = 20, field_row = 11;
    auto field_text = [&] {
        std::string text;
        for (int column = field_column; column < field_column + 20; ++column)
            text += at(column, field_row).glyph;
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    // The text shown and the terminal's cursor at the insertion point.
    auto shows = [&](const std::string &text, int insertion) {
        return field_text() == text && term.cursor_visible() &&
               cursor() == std::pair{field_column + insertion, field_row};
    };
    auto reached = [&](const std::string &text, int insertion) {
        if (term.wait_for([&] { return shows(text, insertion); }))
            return ::testing::AssertionSuccess();
        auto [column, row] = cursor();
        return ::testing::AssertionFailure()
               << "shows [" << field_text() << "], the cursor " << (term.cursor_visible() ? "shown" : "hidden")
               << " at " << column << "," << row;
    };

    click(field_column + 5, field_row);
    ASSERT_TRUE(reached("", 0)) << "clicked into";
    point(rest_column, rest_row);

    struct step {
        std::string keys;
        const char *text;
        int insertion;
    };
    // clang-format off
    const step steps[] = {
        {type("pig"), "pig", 3},  // p and i are plain letters while the field has the focus
        {key::left, "pig", 2},
        {type("X"), "piXg", 3},
        {key::del, "piX", 3},  // the character under the cursor goes
        {key::del, "piX", 3},  // none at the end: each no-op shows in the step after
        {key::home, "piX", 0},
        {key::backspace, "piX", 0},
        {key::del, "iX", 0},
        {key::end, "iX", 2},
        {key::backspace, "i", 1},
        {key::right, "i", 1},
        {type("X"), "iX", 2},
        {key::left + key::right, "iX", 2},
    };
    // clang-format on
    for (const step &s : steps) {
        term.send(s.keys);
        ASSERT_TRUE(reached(s.text, s.insertion)) << "after the keys giving " << s.text << " at " << s.insertion;
    }
    expect_runs({{field_column, field_row, "iX" + std::string(18, ' '), 7, 0}});

    // Children are numbered Hello 0, Quit 1, field 2, label 3; Tab takes the next,
    // wrapping. Only the field shows the cursor; a Backspace sent while a button
    // has the focus must not reach the field.
    const std::string three_tabs = key::tab + key::tab + key::backspace + key::tab;
    term.send(key::tab);
    ASSERT_TRUE(term.wait_for([&] { return !term.cursor_visible(); })) << "the label has the focus";
    term.send(three_tabs);
    ASSERT_TRUE(reached("iX", 2)) << "three Tabs from the label";

    // Only width - 1 characters fit; the cursor then stands on the last cell. The
    // keyboard buffer holds 15 keys, so they go in two parts.
    term.send(type("abcdefghij"));
    ASSERT_TRUE(reached("iXabcdefghij", 12));
    term.send(type("klmnopqrst"));
    ASSERT_TRUE(reached("iXabcdefghijklmnopq", 19)) << "filled";
    term.send(key::enter);  // Enter gives the focus up
    ASSERT_TRUE(term.wait_for([&] { return !term.cursor_visible(); }));
    EXPECT_EQ(field_text(), "iXabcdefghijklmnopq");
    term.send(three_tabs);
    ASSERT_TRUE(reached("iXabcdefghijklmnopq", 19)) << "three Tabs from no focus";

    // Clicking Hello takes the focus and the cursor; the box names the field's text.
    hello();
    EXPECT_TRUE(term.wait_for([&] { return row_text(11).find("Hello, iXabcdefghijklmnopq") != std::string::npos; }))
        << screen_text();
    EXPECT_FALSE(term.cursor_visible());
    term.send(key::enter);
    EXPECT_TRUE(term.wait_for([&] { return !message_box_shown(); }));
}

TEST_F(ToolkitTerminal, DraggingTheFrameMovesTheWindowAndUncoversThePattern)
{
    struct drag {
        int grab_column, grab_row, to_column, to_row;
        int left, top;  // where the window ends up
        const char *what;
    };
    const drag drags[] = {
        {15, 4, 25, 8, 20, 8, "by the top border, down and right"},
        {30, 8, 1, 9, 1, 9, "past the left edge: it stops at column 1"},
        {1, 12, 80, 25, 41, 12, "by the left side into the bottom right corner"},
        {41, 12, 10, 4, 10, 4, "by the corner back home, off the status row"},
    };
    const screen bare = with_pointer(home, rest_column, rest_row);
    // Keys wait while the window follows the pointer, so three Tabs (from no focus
    // to the field) show the cursor only once the drag is over. Only then may the
    // pointer move on: the drag also applies a motion read together with the release.
    const std::string three_tabs = repeat(key::tab, 3);
    term.send(three_tabs);
    ASSERT_TRUE(term.wait_for([&] { return term.cursor_visible(); }));
    for (const drag &d : drags) {
        SCOPED_TRACE(d.what);
        int dx = d.left - window_left, dy = d.top - window_top;
        // Grabbing the frame takes the focus from the field: the sign that the
        // window now follows the pointer.
        point(d.grab_column, d.grab_row);
        press(d.grab_column, d.grab_row);
        ASSERT_TRUE(term.wait_for([&] { return !term.cursor_visible(); }));
        drag_to((d.grab_column + d.to_column) / 2, (d.grab_row + d.to_row) / 2);
        drag_to(d.to_column, d.to_row);
        release(d.to_column, d.to_row);
        term.send(three_tabs);
        ASSERT_TRUE(term.wait_for([&] { return term.cursor_visible(); }));

        // The window as it was, shifted; everywhere else what lay under it, with no
        // cell left inverted where the pointer passed.
        screen want = bare;
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                bool in_window = column >= d.left && column < d.left + window_width && row >= d.top &&
                                 row < d.top + window_height;
                cell_of(want, column, row) = in_window   ? cell_of(bare, column - dx, row - dy)
                                             : row == 25 ? cell_of(bare, column, row)
                                                         : pattern(column, row);
            }
        expect_screen(with_pointer(want, d.to_column, d.to_row), "released");
        point(rest_column + dx, rest_row + dy);
        expect_screen(with_pointer(want, rest_column + dx, rest_row + dy), "the pointer moved on");
    }
}

TEST_F(ToolkitTerminal, PromptAndInputBoxesAnswerOnTheStatusRow)
{
    struct dialog_case {
        std::string key;
        const char *shows;  // once open
        std::function<void()> answer;
        const char *status;
    };
    // clang-format off
    const dialog_case cases[] = {
        {type("p"), "Go on?", [&] { term.send(type("y")); }, "prompt answered 1"},
        {type("p"), "Go on?", [&] { term.send(type("Y")); }, "prompt answered 1"},
        {type("p"), "Go on?", [&] { term.send(type("n")); }, "prompt answered 0"},
        {type("p"), "Go on?", [&] { term.send(type("N")); }, "prompt answered 0"},
        {type("i"), "Enter Value:  start", [&] { click_button(51, 14, 48, 14, 7); }, "input answered 0: start"},
        {type("i"), "Enter Value:  start",
         [&] {
             click(55, 12);  // past the text: the cursor goes to its end
             ASSERT_TRUE(term.wait_for(
                 [&] { return term.cursor_visible() && cursor() == std::pair{47, 12}; }));
             term.send(type("ed") + key::enter);
         },
         "input answered 1: started"},
    };
    // clang-format on
    for (const dialog_case &c : cases) {
        SCOPED_TRACE(c.status);
        term.send(c.key);
        ASSERT_TRUE(term.wait_for([&] { return on_screen(c.shows); })) << screen_text();
        c.answer();
        ASSERT_TRUE(term.wait_for([&] { return row_text(25) == c.status; })) << row_text(25);
        point(rest_column, rest_row);
        screen want = home;
        std::string status = std::string(c.status) + std::string(80, ' ');
        for (int column = 1; column <= 80; ++column)
            cell_of(want, column, 25) = {status.substr(column - 1, 1), 0, 7};
        expect_screen(want, "the box is gone");
    }
}

TEST_F(ToolkitTerminal, QuitEndsTheProgramAndHandsTheTerminalBack)
{
    click_button(41, 6, 38, 6, 1);
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_TRUE(on_screen("toolkit_demo ended")) << screen_text();
}

}  // namespace
