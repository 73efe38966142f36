/*
 * These tests drive a TEXT_FIELD_TEXT that sits as a child in a window, then check texts handed
 * back to their own widgets and how LABEL_TEXT draws. Input is queued with give, taken by
 * keyboard.check or mouse.check, and only then handled by the field's process_keys or check, so
 * that order matters in each test. Some tests call the field directly to see its return code,
 * others go through pass(window) to see what becomes of the focus. Results are read from the
 * field's members and from the cells and cursor of the text screen.
 */
#include "common/guitext.h"
#include "support/gui_screen.h"

#include <cstring>

using namespace testing_support;

namespace {

using Strings = std::vector<std::string>;

class TextField : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        window.init(1, 1, 60, 10, nullptr, 1, 1, 1, 14, 15, 14);
        window.open(19, 2, &field);  // the edit area from (20, 3)
        window.draw();
    }
    WINDOW_TEXT window;
    // The position 1, 1 lasts only until open, which adds its offsets to the window's corner: 1 +
    // 19 = 20 and 1 + 2 = 3.
    TEXT_FIELD_TEXT field{1, 1, 8, "Title", 14, 3, 7, 0};
};

TEST_F(TextField, EditingKeys)
{
    // clang-format off
    struct {
        const char *start;
        int cursor;
        std::string typed;
        const char *text;
        int after;
    } cases[] = {
        {"", 0, type("abcdefgh"), "abcdefg", 7},             // width 8 holds 7
        {"", 0, type("ac") + key::left + type("b"), "abc", 2},
        {"", 0, type("a b"), "a b", 3},                      // a blank is a character too
        {"abc", 0, key::backspace + key::left, "abc", 0},    // Backspace and Left at the start
        {"abc", 3, key::del + key::right, "abc", 3},         // Delete and Right at the end
        {"abc", 3, key::home, "abc", 0},
        {"abc", 1, key::end, "abc", 3},
        {"abc", 2, key::backspace, "ac", 1},
        {"abc", 0, key::del, "bc", 0},
        {"abcdefg", 3, type("x") + key::left, "abcdefg", 2},  // full: the character is ignored, Left still works
        {"ab", 1, key::tab, "ab", 1},                         // keys of nobody's: the field is left as it is
    };
    // clang-format on
    for (const auto &c : cases) {
        field.change_text(c.start);
        // Set after change_text, which pulls a cursor beyond the new text back to its end.
        field.cursor = static_cast<int16_t>(c.cursor);
        field.draw();
        window.change_focus(field.index);
        give(c.typed);
        // One key is taken per turn. The longest case has 8 keys, so 12 turns leave room for the
        // empty check that ends the loop, and a queue that never ran dry could not hang the test.
        for (size_t i = 0; i < 12; ++i) {
            keyboard.check();
            if (!keyboard.key_char && !keyboard.key_code)
                break;
            field.process_keys();
        }
        EXPECT_STREQ(field.text, c.text) << c.start << " + " << c.typed;
        EXPECT_EQ(field.cursor, c.after) << c.start << " + " << c.typed;
        // Compared over all 8 columns, so a character left behind by a deletion would show: "ac"
        // must be followed by 6 blanks.
        EXPECT_EQ(rows(20, 3, 8, 1)[0], std::string(c.text) + std::string(8 - std::strlen(c.text), ' '));
    }
}

TEST_F(TextField, EnterAndEscapeEndTheEditWithoutRedrawing)
{
    field.change_text("abc");
    field.draw();
    window.change_focus(field.index);
    struct {
        std::string key;
        int code;
    } cases[] = {{key::enter, GUI_DONE}, {key::escape, GUI_ESCAPE}};
    for (const auto &c : cases) {
        window.change_focus(field.index);
        // Text and screen differ on purpose: a redraw by Enter or Escape would turn the abc on the
        // screen into xyz.
        field.change_text("xyz");  // not drawn: the screen still shows abc
        give(c.key);
        keyboard.check();
        EXPECT_EQ(field.process_keys(), c.code);
        EXPECT_EQ(rows(20, 3, 3, 1), Strings{"abc"});
    }
    // Through the window: Enter is reported and takes the focus away.
    window.change_focus(field.index);
    give(key::enter);
    GUI_RETURN r = pass(window);
    EXPECT_EQ(r.code, GUI_DONE);
    EXPECT_EQ(r.gui_type, GUI_TYPE_TEXT_FIELD);
    EXPECT_EQ(r.focus, -1);
}

TEST_F(TextField, LayoutAndFocusCursor)
{
    field.change_text("abc");
    // Two bytes per cell, so this is the character at row 3, column 18. It is planted before the
    // draw to show that the field skips that cell.
    textvga_ptr[(2 * 80 + 17) * 2] = 'Z';  // column 18 is not the field's
    field.draw();
    EXPECT_EQ(rows(12, 3, 17, 1), Strings{" TitleZ abc      "});
    // The title takes columns 13 to 17, and the edit colour runs from 19 to 27, one column before
    // the text area as well as its 8 columns. Columns 12, 18 and 28 keep the window's colour. Each
    // attribute is background times 16 plus foreground, so 14 on 3 gives 0x3E.
    EXPECT_EQ(colours(12, 3, 17, 1, {{'T', 0x3E}, {'E', 0x07}, {'W', 0x1F}}), Strings{"WTTTTTWEEEEEEEEEW"});

    // The cursor is an index into the text, so 2 is shown at column 20 + 2 = 22.
    field.cursor = 2;
    field.got_focus();
    EXPECT_TRUE(cursor_shown_at(22, 3));
    field.lost_focus();
    EXPECT_TRUE(pc::text::cursor().hidden());
}

TEST_F(TextField, ReleasesPlaceTheCursor)
{
    field.change_text("abcd");
    struct {
        const char *title;
        int column, row;
        bool released;
        int code, cursor;
    } cases[] = {
        {"Title", 12, 3, true, GUI_CLICKED, 0},  // one left of the title
        {"Title", 22, 3, true, GUI_CLICKED, 2},
        {"Title", 29, 3, true, GUI_CLICKED, 4},  // two past the edit area: the end
        {"Title", 30, 3, true, GUI_IDLE, 1},
        {"Title", 11, 3, true, GUI_IDLE, 1},
        {"Title", 22, 4, true, GUI_IDLE, 1},     // another row
        {"Title", 22, 3, false, GUI_IDLE, 1},    // a press alone
        {nullptr, 17, 3, true, GUI_CLICKED, 0},  // no title: from x - 3
        {nullptr, 16, 3, true, GUI_IDLE, 1},
    };
    // The columns that answer run from x - 3 less the title's length, 20 - 3 - 5 = 12, to 29. The
    // cursor becomes the column less x, held between 0 and the text's length: 12 gives 0, 22 gives
    // 2, and 29 gives 4 rather than 9.
    for (const auto &c : cases) {
        field.change_title(c.title);
        // No accepted release in the table leads to 1, so a cursor still at 1 means the field did
        // not touch it.
        field.cursor = 1;
        give(press(c.column, c.row));
        mouse.check(0);
        if (c.released) {
            give(release(c.column, c.row));
            mouse.check(0);
        }
        std::string at = std::to_string(c.column) + "," + std::to_string(c.row);
        EXPECT_EQ(field.check(), c.code) << at;
        EXPECT_EQ(field.cursor, c.cursor) << at;
        // Made away from the field, so that the case with a press alone does not leave the button
        // held for the next one.
        give(release(50, 20));  // the button up again
        mouse.check(0);
    }
    field.active = 0;
    give(click(22, 3));  // both reports at once
    // Each check takes one report, so the press and the release need two.
    mouse.check(0);
    mouse.check(0);
    EXPECT_EQ(field.check(), GUI_IDLE);
}

TEST_F(TextField, ChangesCutToTheWidth)
{
    field.change_text("abcdefghij");
    EXPECT_STREQ(field.text, "abcdefg");
    field.cursor = 6;
    field.change_text("xy");
    EXPECT_EQ(field.cursor, 2);
    field.change_text(nullptr);
    EXPECT_STREQ(field.text, "");
    EXPECT_EQ(field.cursor, 0);

    struct {
        int width, stored;
        const char *text;
    } cases[] = {{100, 79, "abcdefg"}, {3, 3, "ab"}, {1, 1, ""}, {-3, 0, ""}};
    // The width carries over from case to case. After width 3, change_text already cuts "abcdefg"
    // to "ab", and the case of width 1 starts from that. A width of n holds n - 1 characters, and
    // stored widths stay within 0 to 79.
    for (const auto &c : cases) {
        field.change_text("abcdefg");
        // May lie past the text just set, so change_width has to bring it back to the end of what
        // is left.
        field.cursor = 7;
        field.change_width(c.width);
        EXPECT_EQ(field.width, c.stored) << c.width;
        EXPECT_STREQ(field.text, c.text) << c.width;
        EXPECT_EQ(field.cursor, static_cast<int>(std::strlen(c.text))) << c.width;
    }
    // With no room even for one character, a typed key must leave the text empty.
    field.change_width(0);
    window.change_focus(field.index);
    give(type("a"));
    keyboard.check();
    field.process_keys();
    EXPECT_STREQ(field.text, "");

    field.destroy();  // empty but usable
    field.draw();
    // Comes before the text because change_text cuts to the width in force; 5 holds up to 4
    // characters.
    field.change_width(5);
    field.change_text("abc");
    EXPECT_STREQ(field.text, "abc");
}

TEST_F(TextField, ADestroyedFieldTakesNoKeysUntilItHasATextAgain)
{
    field.change_text("abcdef");
    field.cursor = 6;
    window.change_focus(field.index);
    field.destroy();
    EXPECT_EQ(field.cursor, 0);
    for (const std::string &k :
         {key::backspace, type("x"), key::space, key::del, key::home, key::end, key::right, key::left, key::enter}) {
        // With no text, an index of 3 points at nothing, so a key handler that used it before
        // testing text would read through a null pointer.
        field.cursor = 3;  // wherever a caller may have left it
        give(k);
        keyboard.check();
        // Even Enter is idle here, where a field with a text answers GUI_DONE. A typed character
        // must not create a text either.
        EXPECT_EQ(field.process_keys(), GUI_IDLE) << k;
        EXPECT_EQ(field.text, nullptr) << k;
    }
    field.cursor = 0;
    field.change_text("xy");
    // Backspace at cursor 0 deletes nothing, so End first moves it to 2.
    give(key::end);
    keyboard.check();
    field.process_keys();
    give(key::backspace);
    keyboard.check();
    field.process_keys();
    EXPECT_STREQ(field.text, "x");
    // The test never calls draw, so these cells show that process_keys redraws after an edit.
    EXPECT_EQ(rows(20, 3, 3, 1), Strings{"x  "});
}

// Escape always leaves the field: with a text, an empty one or none (destroyed),
// it answers GUI_ESCAPE, and through the window the focus goes and the cursor with it.
TEST_F(TextField, EscapeLeavesAFieldWhateverItsText)
{
    struct {
        const char *name;
        const char *text;  // nullptr: destroyed
    } cases[] = {{"with a text", "abc"}, {"empty", ""}, {"full", "abcdefg"}, {"destroyed", nullptr}};
    for (const auto &c : cases) {
        field.change_width(8);
        field.change_text(c.text ? c.text : "");
        if (!c.text)
            field.destroy();
        window.change_focus(field.index);
        give(key::escape);
        keyboard.check();
        EXPECT_EQ(field.process_keys(), GUI_ESCAPE) << c.name;

        window.change_focus(field.index);
        // Checked first, since a hidden cursor after the pass proves something only if it was
        // visible before.
        ASSERT_TRUE(cursor_shown_at(20, 3)) << c.name;
        give(key::escape);
        GUI_RETURN r = pass(window);
        EXPECT_EQ(r.focus, -1) << c.name;
        EXPECT_EQ(window.focus, -1) << c.name;
        EXPECT_TRUE(pc::text::cursor().hidden()) << c.name;
        if (c.text)
            EXPECT_STREQ(field.text, c.text) << c.name;
        else
            EXPECT_EQ(field.text, nullptr) << c.name;
    }
}

// A widget given its own text keeps it (the copy is made before the old one goes).
TEST_F(TextField, WidgetsTakeTheirOwnTextsBack)
{
    field.change_title("Own title");
    field.change_title(field.title);
    EXPECT_STREQ(field.title, "Own title");
    field.change_text("own");
    field.change_text(field.text);
    EXPECT_STREQ(field.text, "own");

    LABEL_TEXT label(5, 3, "Own label text", 15, 1);
    label.change_text(label.text);
    EXPECT_STREQ(label.text, "Own label text");
    // The length is a member of its own and has to match the text after the change as well.
    EXPECT_EQ(label.length, 14);

    BUTTON_TEXT button(5, 6, 12, 1, 0, "Own caption", nullptr, 0, 4, 3);
    button.change_text(button.text);
    EXPECT_STREQ(button.text, "Own caption");

    window.change_title("Own window title");
    window.change_title(window.title);
    EXPECT_STREQ(window.title, "Own window title");
}

using Label = GuiTest;

TEST_F(Label, LinesAndEdges)
{
    LABEL_TEXT label(5, 3, "a\nbc", 15, 1);
    // The line break counts: a, the break, b and c make 4.
    EXPECT_EQ(label.length, 4);
    label.draw();
    EXPECT_EQ(rows(5, 3, 2, 2), (Strings{"a" + rows(6, 3, 1, 1)[0], "bc"}));
    EXPECT_EQ(attribute(6, 4), 0x1F);

    LABEL_TEXT empty(5, 3, nullptr, 15, 1);
    EXPECT_STREQ(empty.text, "");
    EXPECT_EQ(empty.length, 0);

    // Past the right and bottom edges nothing is written: no wrap, nothing beyond the screen.
    std::vector<uint8_t> before = screen();
    // The screen is 80 * 25 cells of 2 bytes, so offset 4000 is the first byte after it.
    uint8_t beyond = textvga_ptr[4000];
    LABEL_TEXT edge(78, 24, "abcdef\nghijkl\nmnopqr", 15, 1);
    edge.draw();
    // Three columns and two rows remain from (78, 24), so each line is cut to three characters and
    // the third line is dropped. Had the first line wrapped, its d would have landed at column 1
    // of row 25.
    EXPECT_EQ(rows(78, 24, 3, 2), (Strings{"abc", "ghi"}));
    EXPECT_EQ(character(1, 25), before[24 * 160]);
    EXPECT_EQ(textvga_ptr[4000], beyond);
}

}  // namespace
