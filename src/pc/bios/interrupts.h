// The interrupt vector table and the delivery of hardware interrupts.
//
// Hardware interrupts are delivered only at the emulated PC's entry points (key
// tests, key reads, mouse calls, clock reads), never from another thread, so the
// system's interrupt routines run between two of its own calls, which is what
// lets them share state with the main flow without locks.
#pragma once

#include "pc/hw/regs.h"

#include <cstdint>

namespace pc {

using interrupt_routine = void (*)();

// A software interrupt: INT 10h (video BIOS) and INT 33h (mouse driver). With no
// routine behind a vector the registers come back unchanged.
void int86(int number, regs &r);

interrupt_routine getvect(int number);
void setvect(int number, interrupt_routine routine);

// Runs what is due: input from the host, then each timer tick due through INT 8,
// then each waiting keyboard byte through INT 9, then the mouse driver's user
// routine for each mouse event.
void service_interrupts();

// How long the PC can wait for input before a timer interrupt must run, in
// nanoseconds: until the next tick while a program's routine hooks the timer;
// -1 when no tick will come, or only the BIOS counts them (its count is brought
// up to date when the PC next takes interrupts).
int64_t ns_to_timer_interrupt();

}  // namespace pc

namespace pc::test {
// Loads a fresh mouse driver (INT 33h set) or none (INT 33h empty).
void set_mouse_present(bool present);
}  // namespace pc::test
