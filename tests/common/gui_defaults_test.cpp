// The colours the text-mode classes start with, as their default constructors
// leave them, seen on the screen.
#include "common/guitext.h"
#include "support/gui_screen.h"

#include <functional>

using testing_support::GuiTest;

namespace {

using Defaults = GuiTest;
using Strings = std::vector<std::string>;

TEST_F(Defaults, EachClassDrawsInItsOwnColours)
{
    WINDOW_TEXT window;
    BUTTON_TEXT button;
    TEXT_FIELD_TEXT field;
    LABEL_TEXT label;
    SCROLL_TEXT bar;
    LIST_TEXT list;
    // clang-format off
    struct {
        const char *name;
        std::function<void()> draw;
        int column, row, width, height;
        std::map<char, uint8_t> legend;
        Strings picture;
    } cases[] = {
        {"window",  // yellow text on blue, a white frame, a black title
         [&] {
             window.x = 3, window.y = 2;
             window.change_title("T");
             window.draw();
         },
         3, 2, 10, 2, {{'F', 0x1F}, {'T', 0x10}}, {"FFFFTFFFFF", "FFFFFFFFFF"}},
        {"button",  // red caption on cyan, black border colour
         [&] {
             button.move(5, 4);
             button.change_text("Ab");
             button.draw();
         },
         5, 4, 8, 1, {{'F', 0x30}, {'C', 0x34}}, {"FFFCCFFF"}},
        {"text field",  // yellow title on cyan, light grey text on black
         [&] {
             field.move(10, 6);
             field.change_title("Ti");
             field.draw();
         },
         6, 6, 12, 1, {{'T', 0x3E}, {'E', 0x07}}, {"TT?EEEEEEEEE"}},
        {"label",  // white on blue
         [&] {
             label.move(5, 8);
             label.change_text("Hi");
             label.draw();
         },
         5, 8, 2, 1, {{'L', 0x1F}}, {"LL"}},
        {"scroll bar",  // black on cyan
         [&] {
             bar.move(30, 5);
             bar.draw();
         },
         30, 5, 1, 10, {{'B', 0x30}}, Strings(10, "B")},
        {"list",  // light grey on black, the selection black on light grey
         [&] {
             list.move(40, 5);
             list.add_tail("a");
             list.add_tail("b");
             list.got_focus();
         },
         40, 5, 8, 3, {{'N', 0x07}, {'S', 0x70}, {'B', 0x30}}, {"SSSSSSSB", "NNNNNNNB", "NNNNNNNB"}},
    };
    // clang-format on
    for (const auto &c : cases) {
        c.draw();
        EXPECT_EQ(colours(c.column, c.row, c.width, c.height, c.legend), c.picture) << c.name;
    }
    BUTTON_TYPE plain;  // the device-independent button: red on light cyan
    EXPECT_EQ(plain.fore_color, 0);
    EXPECT_EQ(plain.text_color, 4);
    EXPECT_EQ(plain.back_color, 11);
}

}  // namespace
