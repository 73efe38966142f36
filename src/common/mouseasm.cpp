/*
 * Asks the mouse driver for position, buttons and wheel through INT 33h and leaves the answers in
 * globals for callers to read. mouse_init has to succeed first, because the position read and the
 * cursor calls do nothing while MouseInstalled is 0. Presses and releases come from the driver's
 * own counts, so they are not lost between polls.
 */
#include "common/mouseasm.h"

#include "pc/bios/interrupts.h"

int16_t MouseInstalled = 0;
int16_t MouseButtonCount = 0;
int16_t MouseHidden = 0;
int16_t MouseX = 0, MouseY = 0;
int16_t MouseButtonStatus = 0;
int16_t ButtonX = 0, ButtonY = 0;
int16_t MouseWheel = 0;
int16_t MouseWheelPresent = 0;
int16_t Which_Button = 0;
uint8_t MouseFrozen = 0;
uint8_t INHANDLER = 0;

namespace {

// Driver function ax. With no driver behind INT 33h (its vector is empty) the
// answer is all zeros, so that no press, count or position appears from nowhere.
pc::regs driver(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
{
    pc::regs r;
    r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx;
    if (!pc::getvect(0x33))
        return pc::regs{};
    pc::int86(0x33, r);
    return r;
}

// BX of function 03h: the buttons in BL, the wheel's notches (signed) in BH.
void take_buttons(uint16_t bx)
{
    MouseButtonStatus = static_cast<int16_t>(bx & 0xFF);
    // The signed cast keeps the wheel's direction: BX 0xFF01 gives status 1 and wheel -1.
    MouseWheel = static_cast<int8_t>(bx >> 8);
}

}  // namespace

int mouse_init()
{
    MouseWheelPresent = 0;
    // The driver is reset only while no button count is known; a failed reset leaves the count at
    // 0, so the next call tries again.
    if (MouseButtonCount == 0) {
        pc::regs r = driver(0x00);
        if (r.ax == 0)
            return 0;
        MouseButtonCount = static_cast<int16_t>(r.bx);
        MouseInstalled = static_cast<int16_t>(r.ax);
    } else {
        MouseInstalled = 1;
    }
    // A driver with the wheel extension tells the notches with the position from now on.
    pc::regs wheel = driver(0x11);
    MouseWheelPresent = wheel.ax == 0x574D && (wheel.cx & 1) ? 1 : 0;
    driver(0x07, 0, 0, 160);
    driver(0x08, 0, 0, 25);
    driver(0x0F, 0, 4, 8);
    pc::regs r = driver(0x03);
    MouseY = static_cast<int16_t>(r.dx);
    MouseX = static_cast<int16_t>(r.cx >> 1);
    MouseHidden = 1;
    return MouseInstalled;
}

void mouse_remove() {}

void get_mouse_pos()
{
    if (!MouseInstalled)
        return;
    pc::regs r = driver(0x03);
    MouseX = static_cast<int16_t>(r.cx);
    MouseY = static_cast<int16_t>(r.dx);
    take_buttons(r.bx);
}

int get_mouse_event(int button)
{
    // A press is reported before a release. If the button went down and up between polls, this
    // call returns 1 and the next returns 2, because the driver keeps separate counts and clears
    // each as it is read.
    pc::regs r = driver(0x05, static_cast<uint16_t>(button));
    if (r.bx != 0) {
        Which_Button = static_cast<int16_t>(r.ax);
        ButtonX = static_cast<int16_t>(r.cx);
        ButtonY = static_cast<int16_t>(r.dx);
        return 1;
    }
    return get_mouse_release(button);
}

int get_mouse_release(int button)
{
    pc::regs r = driver(0x06, static_cast<uint16_t>(button));
    if (r.bx == 0)
        return 0;
    Which_Button = static_cast<int16_t>(r.ax);
    ButtonX = static_cast<int16_t>(r.cx);
    ButtonY = static_cast<int16_t>(r.dx);
    return 2;
}

void mouse_window(int x1, int y1, int x2, int y2)
{
    // Only x is doubled: a right edge of 319 reaches the driver as 638.
    driver(0x07, 0, static_cast<uint16_t>(2 * x1), static_cast<uint16_t>(2 * x2));
    driver(0x08, 0, static_cast<uint16_t>(y1), static_cast<uint16_t>(y2));
}

void show_mouse()
{
    // The driver counts hide calls, so the flag passes on changes only; after two hides in a row,
    // one show is enough.
    if (MouseInstalled && MouseHidden) {
        driver(0x01);
        MouseHidden = 0;
    }
}

void hide_mouse()
{
    if (MouseInstalled && !MouseHidden) {
        driver(0x02);
        MouseHidden = 1;
    }
}

int get_button_state(int button)
{
    // This query clears the press count too, so get_mouse_event will not report a press already
    // read here.
    pc::regs r = driver(0x05, static_cast<uint16_t>(button));
    if (r.ax == 0)
        return 0;
    // AX has one bit for each button: with AX 2, button 1 gives 1 and button 0 gives 0.
    int held = (r.ax >> button) & 1;
    pc::regs p = driver(0x03);
    ButtonX = static_cast<int16_t>(p.cx);
    ButtonY = static_cast<int16_t>(p.dx);
    return held;
}

void position_mouse(int x, int y)
{
    MouseX = static_cast<int16_t>(x);
    MouseY = static_cast<int16_t>(y);
    driver(0x04, 0, static_cast<uint16_t>(2 * x), static_cast<uint16_t>(y));
}

void update_mouse()
{
    if (MouseInstalled && !MouseHidden) {
        pc::regs r = driver(0x03);
        MouseX = static_cast<int16_t>(r.cx);
        MouseY = static_cast<int16_t>(r.dx);
        take_buttons(r.bx);
    }
}

// A drawn cursor would be moved here; the driver draws its own.
void UPDATE_CURSOR() {}

void MOUSE_HANDLER(pc::regs &r)
{
    // A call that arrives while another is still running is dropped, so the flag must be cleared
    // on the way out.
    if (INHANDLER == 1)
        return;
    INHANDLER = 1;
    MouseButtonStatus = static_cast<int16_t>(r.bx);
    // Bit 0 marks movement; without it the stored position stays as it was and only the buttons
    // change.
    if (r.ax & 1) {
        MouseX = static_cast<int16_t>(r.cx);
        MouseY = static_cast<int16_t>(r.dx);
        if (MouseHidden != 1 && MouseFrozen != 1)
            UPDATE_CURSOR();
    }
    INHANDLER = 0;
}
