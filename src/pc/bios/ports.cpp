/*
 * Routes port reads and writes to the interval timer and the keyboard controller; an
 * end-of-interrupt command is only counted, and a write to another port, or another value to port
 * 20h, has no effect.
 */
#include "pc/bios/ports.h"

#include "pc/bios/interval_timer.h"
#include "pc/bios/keyboard_controller.h"

namespace pc {
namespace {
unsigned eoi_count = 0;
}

uint8_t inportb(uint16_t port)
{
    switch (port) {
    case 0x40: return interval_timer::read_data();
    case 0x60: return keyboard_controller::data_port();
    default: return 0xFF;  // nothing answers
    }
}

void outportb(uint16_t port, uint8_t value)
{
    if (port == 0x20 && value == 0x20)
        ++eoi_count;
    else if (port == 0x40)
        interval_timer::write_data(value);
    else if (port == 0x43)
        interval_timer::write_command(value);
}

namespace test {
unsigned end_of_interrupts() { return eoi_count; }
}  // namespace test

}  // namespace pc
