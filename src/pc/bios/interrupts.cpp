#include "pc/bios/interrupts.h"

#include "pc/bios/bios_keyboard.h"
#include "pc/bios/bios_timer.h"
#include "pc/bios/interval_timer.h"
#include "pc/bios/keyboard_controller.h"
#include "pc/bios/mouse_driver.h"
#include "pc/bios/video_bios.h"
#include "pc/host/host.h"

namespace pc {
namespace {

interrupt_routine vectors[256] = {};

// INT 33h's vector while a driver is loaded; the driver itself is reached through int86.
void mouse_driver_entry() {}

void load_mouse_driver(bool loaded)
{
    mouse_driver::load(loaded);
    vectors[0x33] = loaded ? mouse_driver_entry : nullptr;
}

void power_on()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    vectors[8] = bios_timer::int8;
    vectors[9] = bios_keyboard::int9;
    vectors[0x1C] = bios_timer::int1c;
    bios_timer::power_on();
    load_mouse_driver(host::has_mouse());
}

}  // namespace

interrupt_routine getvect(int number)
{
    power_on();
    return vectors[number & 0xFF];
}

void setvect(int number, interrupt_routine routine)
{
    power_on();
    // The ticks the BIOS counted alone so far are counted before another routine
    // takes them.
    if ((number & 0xFF) == 8 || (number & 0xFF) == 0x1C)
        if (bios_timer::only_counting())
            interval_timer::deliver();
    vectors[number & 0xFF] = routine;
}

void int86(int number, regs &r)
{
    power_on();
    switch (number) {
    case 0x10: int10(r); break;
    case 0x33:
        // Only the polls show the screen: a widget hides and shows the pointer
        // around every drawing, and a half-drawn screen must not reach the terminal.
        if (r.ax == 0x03 || r.ax == 0x05 || r.ax == 0x06)
            host::present();
        if (r.ax == 0x05)
            host::mouse_events_queried();
        service_interrupts();
        if (vectors[0x33])
            mouse_driver::int33(r);
        break;
    default: break;
    }
}

void service_interrupts()
{
    power_on();
    host::poll_input();
    interval_timer::deliver();
    keyboard_controller::deliver();
    mouse_driver::deliver_events();
}

int64_t ns_to_timer_interrupt()
{
    power_on();
    if (!vectors[8])
        return -1;
    // The BIOS's own routines only count: the ticks are counted when the PC next
    // takes interrupts, however late, so no wait need end for them, unless the
    // program watches the clock (a key test polled until a moment).
    if (bios_timer::only_counting() && !interval_timer::take_clock_read())
        return -1;
    return interval_timer::ns_to_next_tick();
}

namespace test {
void set_mouse_present(bool present)
{
    power_on();
    load_mouse_driver(present);
}
}  // namespace test

}  // namespace pc
