// The BIOS's timer interrupt routine (INT 8): it counts the ticks since midnight
// in the BIOS data area, a 32-bit count at 0040:006Ch with the midnight flag at
// 0040:0070h, and raises the user tick interrupt INT 1Ch, whose own routine
// does nothing.
#pragma once
#include <cstdint>

namespace pc::bios_timer {

constexpr uint32_t ticks_per_day = 0x1800B0;

void int8();
void int1c();

// Whether the timer's vectors hold only these two routines, which just count:
// any number of ticks then comes to the same count however late they come.
bool only_counting();
// n ticks as that many runs of int8 with int1c behind it would count them.
void count(uint64_t n);

// At power-on the count starts from the host's time of day, as the BIOS took it
// from the real-time clock.
void power_on();

uint32_t ticks();  // what 0040:006Ch holds

}  // namespace pc::bios_timer
