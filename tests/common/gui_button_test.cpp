#include "common/guitext.h"
#include "support/gui_screen.h"

using namespace testing_support;

namespace {

using Button = GuiTest;
using Strings = std::vector<std::string>;

int callbacks = 0;
int count_callback() { return ++callbacks; }

// A 10 x 3 bordered button at (11, 6) on a blue window.
class BorderedButton : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        window.init(5, 3, 30, 10, nullptr, 1, 1, 1, 14, 15, 14);
        window.open(6, 3, &button);
        window.draw();
        callbacks = 0;
    }
    WINDOW_TEXT window;
    BUTTON_TEXT button{1, 1, 10, 3, 1, "Okay", count_callback, 0, 4, 3};
};

TEST_F(BorderedButton, PictureAndColours)
{
    EXPECT_EQ(rows(11, 6, 12, 4), (Strings{"┌────────┐▄ ", "│  Okay  │█ ", "└────────┘█ ", " ▀▀▀▀▀▀▀▀▀▀ "}));
    // Border in fore_color (black) on the face, caption red, shadow black on the window's blue.
    EXPECT_EQ(colours(11, 6, 12, 4, {{'F', 0x30}, {'C', 0x34}, {'S', 0x10}, {'W', 0x1F}}),
              (Strings{"FFFFFFFFFFSW", "FFFCCCCFFFSW", "FFFFFFFFFFSW", "WSSSSSSSSSSW"}));

    // The pointer on it: a white border, nothing else redrawn.
    give(hover(14, 7));
    pass(window);
    EXPECT_EQ(button.hot, 1);
    EXPECT_EQ(colours(11, 6, 10, 3, {{'H', 0x3F}, {'F', 0x30}, {'C', 0x34}}),
              (Strings{"HHHHHHHHHH", "HFFCCCCFFH", "HHHHHHHHHH"}));

    // Pressed: one column to the right, the shadow's place cleared to the window's colour.
    give(press(14, 7));
    EXPECT_EQ(pass(window).focus, 0);
    EXPECT_EQ(rows(11, 6, 12, 4), (Strings{" ┌────────┐ ", " │  Okay  │ ", " └────────┘ ", "            "}));
    EXPECT_EQ(colours(11, 6, 12, 4, {{'H', 0x3F}, {'B', 0x10}, {'W', 0x1F}}),
              (Strings{"BHHHHHHHHHHW", "BH????????HW", "BHHHHHHHHHHW", "WBBBBBBBBBBW"}));
}

TEST_F(BorderedButton, PressedBeforeTheFirstHoverKeepsOneBorder)
{
    give(press(14, 7));
    pass(window);
    pass(window);  // the pointer now counts as on the button: the border turns white
    EXPECT_EQ(rows(11, 6, 12, 3), (Strings{" ┌────────┐ ", " │  Okay  │ ", " └────────┘ "}));
    EXPECT_EQ(attribute(12, 6), 0x3F);
}

TEST_F(BorderedButton, PressReleaseAndAbandon)
{
    struct step {
        std::string input;
        int code;  // of the pass
        int pressed;
    };
    struct {
        const char *name;
        std::vector<step> steps;
        int callbacks;
    } cases[] = {
        {"press and release on it",
         {{press(14, 7), GUI_CLICKED, 1}, {release(15, 7), GUI_DONE, 0}, {"", GUI_IDLE, 0}},
         1},
        {"released outside, springs back once the pointer is off",
         {{press(14, 7), GUI_CLICKED, 1}, {drag_to(25, 7), GUI_IDLE, 0}, {release(25, 7), GUI_IDLE, 0}},
         0},
        {"release outside in the pass the pointer leaves",
         {{press(14, 7), GUI_CLICKED, 1}, {release(25, 7), GUI_IDLE, 1}, {"", GUI_IDLE, 0}},
         0},
        {"pressed outside, dragged onto it held",
         {{press(30, 4), GUI_IDLE, 0}, {drag_to(12, 6), GUI_CLICKED, 1}, {release(12, 6), GUI_DONE, 0}},
         1},
        {"released on it without a press", {{hover(14, 7), GUI_IDLE, 0}, {release(14, 7), GUI_IDLE, 0}}, 0},
    };
    for (const auto &c : cases) {
        callbacks = 0;
        button.pressed = button.hot = 0;
        int i = 0;
        for (const step &s : c.steps) {
            give(s.input);
            mouse.check(0);
            EXPECT_EQ(button.check(), s.code) << c.name << ", step " << i;
            EXPECT_EQ(button.pressed, s.pressed) << c.name << ", step " << i;
            ++i;
        }
        EXPECT_EQ(callbacks, c.callbacks) << c.name;
        give(release(30, 20));  // leave the mouse button up for the next case
        give(hover(30, 20));
        mouse.check(0);
        button.check();
    }
}

// The button is its face: columns 11 to 20, rows 6 to 8; the shadow is not.
TEST_F(BorderedButton, TheShadowIsNoPartOfTheButton)
{
    // clang-format off
    struct {
        int column, row, code;
    } cases[] = {
        {20, 8, GUI_CLICKED},  // the face's last cell
        {11, 6, GUI_CLICKED},
        {21, 6, GUI_IDLE},  // the shadow's column
        {21, 8, GUI_IDLE},
        {15, 9, GUI_IDLE},  // its row
        {21, 9, GUI_IDLE},
    };
    // clang-format on
    for (const auto &c : cases) {
        std::string at = std::to_string(c.column) + "," + std::to_string(c.row);
        give(hover(c.column, c.row));
        mouse.check(0);
        button.check();
        EXPECT_EQ(button.hot, c.code == GUI_CLICKED) << at;
        give(press(c.column, c.row));
        mouse.check(0);
        EXPECT_EQ(button.check(), c.code) << at;
        give(release(40, 20));  // away from it, then up
        mouse.check(0);
        button.check();
        give(hover(40, 20));
        mouse.check(0);
        button.check();
        EXPECT_EQ(button.pressed, 0) << at;
    }
}

// Dragged off with the mouse button held, the button springs back cold at once.
TEST_F(BorderedButton, APressDraggedOffLeavesNoBrightBorder)
{
    give(press(14, 7));
    pass(window);
    pass(window);  // hot now: the border is bright
    EXPECT_EQ(attribute(12, 6), 0x3F);
    give(drag_to(30, 7));
    pass(window);
    EXPECT_EQ(button.pressed, 0);
    EXPECT_EQ(button.hot, 0);
    EXPECT_EQ(rows(11, 6, 11, 3), (Strings{"┌────────┐▄", "│  Okay  │█", "└────────┘█"}));
    EXPECT_EQ(colours(11, 6, 10, 3, {{'F', 0x30}, {'C', 0x34}}), (Strings{"FFFFFFFFFF", "FFFCCCCFFF", "FFFFFFFFFF"}));
    give(release(30, 7));
    pass(window);
}

TEST_F(BorderedButton, KeysDoNotPressAFocusedButton)
{
    window.change_focus(0);
    for (const std::string &k : {key::enter, key::space}) {
        give(k);
        EXPECT_EQ(pass(window).code, GUI_IDLE) << k;
    }
    EXPECT_EQ(callbacks, 0);
}

TEST_F(Button, CaptionsAndHeights)
{
    struct {
        int width, height, border;
        const char *caption;
        Strings picture;  // from (x, y), one column and row past the shadow
    } cases[] = {
        {10, 3, 1, "Abcdefgh", {"┌────────┐▄", "│Abcdefgh│█", "└────────┘█", " ▀▀▀▀▀▀▀▀▀▀"}},
        {8, 1, 0, "Ok", {"   Ok   ▄", " ▀▀▀▀▀▀▀▀"}},
        {7, 2, 0, "Yes", {"       ▄", "  Yes  █", " ▀▀▀▀▀▀▀"}},  // the caption in the lower half
        {6, 1, 0, nullptr, {"      ▄", " ▀▀▀▀▀▀"}},
    };
    for (const auto &c : cases) {
        pattern();
        WINDOW_TEXT window(1, 1, 40, 10, nullptr, 0, 0, 1, 14, 15, 14);
        window.draw();
        BUTTON_TEXT button(5, 3, c.width, c.height, c.border, c.caption, nullptr, 0, 4, 2);
        button.draw();
        EXPECT_EQ(rows(5, 3, c.width + 1, c.height + 1), c.picture) << c.width << "x" << c.height;
        EXPECT_EQ(attribute(5 + c.width, 3), 0x10);  // the shadow: black on the parent's blue
    }
}

TEST_F(Button, ShadowsAtTheScreenEdgeStayOnTheScreen)
{
    std::vector<uint8_t> before = screen();
    BUTTON_TEXT button(73, 25, 8, 1, 0, "Edge", nullptr, 0, 4, 3);
    button.draw();
    EXPECT_EQ(rows(73, 25, 8, 1), Strings{"  Edge  "});
    EXPECT_EQ(character(1, 1), before[0]);  // nothing wrapped round
    EXPECT_EQ(textvga_ptr[4000], 0);        // nor past the screen
}

TEST_F(Button, ArraysOwnTenButtons)
{
    BUTTON_TEXT_ARRAY array;
    EXPECT_EQ(array.new_button(2, 2, 10, 2, 1, "Two rows", nullptr, 0, 4, 3), 1);
    EXPECT_EQ(array.buttons[0]->border, 0);  // too low for a border
    EXPECT_EQ(array.new_button(2, 6, 10, 3, 1, "Three", nullptr, 0, 4, 3), 1);
    EXPECT_EQ(array.buttons[1]->border, 1);
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(array.new_button(20, 2 + 2 * (i - 2), 8, 1, 0, "B", nullptr, 0, 4, 3), 1);
    EXPECT_EQ(array.new_button(2, 20, 8, 1, 0, "Eleven", nullptr, 0, 4, 3), 0);

    // Two buttons completing in one pass: the lower element now, the other later.
    BUTTON_TEXT_ARRAY pair;
    pair.new_button(2, 2, 10, 3, 0, "A", nullptr, 0, 4, 3);
    pair.new_button(2, 2, 10, 3, 0, "B", nullptr, 0, 4, 3);
    give(press(4, 3));
    mouse.check(0);
    EXPECT_EQ(pair.check(), -1);
    give(release(4, 3));
    mouse.check(0);
    EXPECT_EQ(pair.check(), 0);
    EXPECT_EQ(pair.buttons[1]->pressed, 1);
    EXPECT_EQ(pair.check(), 1);
    pair.active = 0;
    EXPECT_EQ(pair.check(), -1);
}

}  // namespace
