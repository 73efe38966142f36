#include "common/mouse.h"

#include "common/mouseasm.h"
#include "pc/bios/interrupts.h"
#include "pc/bios/mouse_driver.h"
#include "pc/host/host.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

class Mouse : public ::testing::Test {
protected:
    void start(bool driver)
    {
        pc::test::force_headless_host();
        pc::test::set_mouse_present(driver);
        MouseButtonCount = MouseInstalled = MouseHidden = 0;
        MouseX = MouseY = ButtonX = ButtonY = MouseButtonStatus = 0;
        object.emplace();
    }
    std::optional<MOUSE_TYPE> object;
};

TEST_F(Mouse, CellsFromDriverPixels)
{
    start(true);
    // clang-format off
    struct {
        const char *report;
        int x, y;
    } cases[] = {
        {"\x1b[<35;1;1M", 1, 1}, {"\x1b[<35;40;13M", 40, 13},
        {"\x1b[<35;120;60M", 80, 25},  // beyond the screen: the driver's range holds it
        {"\x1b[<35;80;25M", 80, 25},
    };
    // clang-format on
    for (const auto &c : cases) {
        pc::test::terminal_input(c.report);
        object->check(0);
        EXPECT_EQ(object->x(), c.x) << c.report;
        EXPECT_EQ(object->y(), c.y) << c.report;
        EXPECT_EQ(object->event, MOUSE_EVENT_NONE) << c.report;
    }
    EXPECT_EQ(MouseX, 632);  // the left edge of the cell: 8 pixels to a cell
    EXPECT_EQ(MouseY, 192);
}

TEST_F(Mouse, PressAndReleaseBetweenPollsComeOneAPoll)
{
    start(true);
    pc::test::terminal_input("\x1b[<0;10;5M\x1b[<0;12;6m");
    EXPECT_EQ(object->check(0), MOUSE_EVENT_PRESS);
    EXPECT_EQ(object->buttonx(), 10);
    EXPECT_EQ(object->buttony(), 5);
    EXPECT_EQ(object->check(0), MOUSE_EVENT_RELEASE);
    EXPECT_EQ(object->buttonx(), 12);
    EXPECT_EQ(object->buttony(), 6);
    EXPECT_EQ(object->check(0), MOUSE_EVENT_NONE);
    EXPECT_EQ(object->buttonx(), 12);  // kept from the last event

    pc::test::terminal_input("\x1b[<0;3;3M");
    object->check(0);
    EXPECT_EQ(object->button_status(), 1);  // held
    pc::test::terminal_input("\x1b[<2;4;4M");
    EXPECT_EQ(object->check(1), MOUSE_EVENT_PRESS);  // the right button
    EXPECT_EQ(object->button_status(), 3);
}

TEST_F(Mouse, WithoutADriverNothingMoves)
{
    start(false);
    EXPECT_EQ(object->installed, 0);
    pc::test::terminal_input("\x1b[<0;10;5M\x1b[<0;12;6m");
    for (int button = 0; button < 3; ++button) {
        EXPECT_EQ(object->check(button), MOUSE_EVENT_NONE) << button;
        EXPECT_EQ(object->x(), 1);
        EXPECT_EQ(object->y(), 1);
        EXPECT_EQ(object->button_status(), 0);
    }
    object->show();
    int column, row;
    EXPECT_FALSE(pc::mouse_driver::cursor_shown(column, row));
}

TEST_F(Mouse, ShowAndHideDoNotNest)
{
    start(true);
    pc::test::terminal_input("\x1b[<35;9;9M");  // the mouse has reported: the cursor may show
    int column, row;
    EXPECT_FALSE(pc::mouse_driver::cursor_shown(column, row));  // hidden after the reset
    object->show();
    EXPECT_TRUE(pc::mouse_driver::cursor_shown(column, row));
    object->hide();
    object->hide();
    object->show();
    EXPECT_TRUE(pc::mouse_driver::cursor_shown(column, row));
    EXPECT_EQ(MouseHidden, 0);
    // The driver's own count: shows beyond the one that shows it do not add up.
    pc::regs r;
    for (uint16_t function : {1, 1, 2}) {
        r.ax = function;
        pc::int86(0x33, r);
    }
    EXPECT_FALSE(pc::mouse_driver::cursor_shown(column, row));
}

TEST_F(Mouse, WindowSetsTheDriverRangeInHalfPixels)
{
    start(true);
    position_mouse(1000, 1000);  // the constructor's window(0, 0, 319, 199): 0 to 638 by 0 to 199
    get_mouse_pos();
    EXPECT_EQ(MouseX, 638);
    EXPECT_EQ(MouseY, 199);
    object->window(10, 20, 20, 30);
    get_mouse_pos();
    EXPECT_EQ(MouseX, 40);
    EXPECT_EQ(MouseY, 30);
    position_mouse(0, 0);  // below the window: held at its top left
    get_mouse_pos();
    EXPECT_EQ(MouseX, 20);
    EXPECT_EQ(MouseY, 20);
}

TEST_F(Mouse, ButtonStateAndUpdate)
{
    start(true);
    pc::test::terminal_input("\x1b[<2;5;6M");  // the right button, pressed and held
    EXPECT_EQ(get_button_state(1), 1);
    EXPECT_EQ(ButtonX, 32);
    EXPECT_EQ(ButtonY, 40);
    EXPECT_EQ(get_button_state(1), 1);  // still held, though its presses were counted
    pc::test::terminal_input("\x1b[<35;9;9M");
    int16_t before = MouseX;
    update_mouse();  // the cursor is hidden: nothing read
    EXPECT_EQ(MouseX, before);
    object->show();
    update_mouse();
    EXPECT_EQ(MouseX, 64);
    EXPECT_EQ(MouseButtonStatus, 2);
}

TEST_F(Mouse, HandlerTakesEventsFromTheDriver)
{
    start(true);
    pc::regs r;
    r.ax = 0x0C;
    r.cx = 0x1F;
    r.es_dx = MOUSE_HANDLER;
    pc::int86(0x33, r);
    pc::test::terminal_input("\x1b[<0;7;9M");
    pc::service_interrupts();
    EXPECT_EQ(MouseX, 48);
    EXPECT_EQ(MouseY, 64);
    EXPECT_EQ(MouseButtonStatus, 1);
    INHANDLER = 1;  // a nested call returns at once
    pc::test::terminal_input("\x1b[<0;8;9m");
    pc::service_interrupts();
    EXPECT_EQ(MouseButtonStatus, 1);
    INHANDLER = 0;
    r.es_dx = nullptr;
    pc::int86(0x33, r);
}

// Until the mouse reports, the driver's position is its own guess: the terminal's
// pointer is elsewhere, and a cursor drawn there would be a second one. Shown,
// the cursor waits for the first report, and again after a reset.
TEST_F(Mouse, NoCursorBeforeTheMouseReports)
{
    start(true);
    object->show();
    int column, row;
    EXPECT_FALSE(pc::mouse_driver::cursor_shown(column, row));
    for (const char *report : {"\x1b[<35;30;8M", "\x1b[<0;30;8M"}) {
        start(true);
        object->show();
        pc::test::terminal_input(report);
        EXPECT_TRUE(pc::mouse_driver::cursor_shown(column, row)) << report;
        EXPECT_EQ(column, 29) << report;
        EXPECT_EQ(row, 7) << report;
    }
    pc::regs r;
    r.ax = 0x00;
    pc::int86(0x33, r);
    r.ax = 0x01;
    pc::int86(0x33, r);
    EXPECT_FALSE(pc::mouse_driver::cursor_shown(column, row));
}

// The wheel extension (11h): from then on 03h tells the notches turned since it
// last did in BH, signed, and the buttons stay in BL. A driver not asked keeps
// BH clear, as programs without a wheel expect.
TEST_F(Mouse, TheWheelCountsNotchesWithThePosition)
{
    start(true);
    EXPECT_EQ(MouseWheelPresent, 1);
    pc::test::terminal_input("\x1b[<0;5;5M\x1b[<65;5;5M\x1b[<65;5;5M\x1b[<64;5;5M");
    object->get_pos();
    EXPECT_EQ(object->wheel(), 1);
    EXPECT_EQ(object->button_status(), 1);
    EXPECT_EQ(object->check(0), MOUSE_EVENT_PRESS);  // the notches are no presses of a button
    EXPECT_EQ(object->check(0), MOUSE_EVENT_NONE);
    EXPECT_EQ(object->wheel(), 0);  // told once
    for (int i = 0; i < 3; ++i)
        pc::test::terminal_input("\x1b[<64;5;5M");
    object->get_pos();
    EXPECT_EQ(object->wheel(), -3);
    for (int i = 0; i < 200; ++i)
        pc::test::terminal_input("\x1b[<65;5;5M");
    object->get_pos();
    EXPECT_EQ(object->wheel(), 127);  // as far as BH counts

    pc::regs r;
    r.ax = 0x00;  // a reset ends the extension
    pc::int86(0x33, r);
    pc::test::terminal_input("\x1b[<65;5;5M");
    r.ax = 0x03;
    pc::int86(0x33, r);
    EXPECT_EQ(r.bx, 0);
    r.ax = 0x11;
    pc::int86(0x33, r);
    EXPECT_EQ(r.ax, 0x574D);
    EXPECT_EQ(r.cx & 1, 1);
    r.ax = 0x03;
    pc::int86(0x33, r);
    EXPECT_EQ(r.bx, 0);  // a notch before the program asked is none
    pc::test::terminal_input("\x1b[<65;5;5M");
    pc::int86(0x33, r);
    EXPECT_EQ(r.bx, 0x0100);
    start(false);
    EXPECT_EQ(MouseWheelPresent, 0);
}

}  // namespace
