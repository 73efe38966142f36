// I/O ports of the PC that the system reads and writes: the keyboard
// controller's data port 60h, the interrupt controller's command port 20h, and
// the interval timer's channel 0 at 40h with its mode port 43h.
#pragma once
#include <cstdint>

namespace pc {

uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);

namespace test {
// End-of-interrupt commands (20h written to port 20h) so far.
unsigned end_of_interrupts();
}  // namespace test

}  // namespace pc
