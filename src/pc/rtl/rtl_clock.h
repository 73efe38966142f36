// The run-time library's clock: ticks since the program started, 18.2 a second
// as the PC's timer counted them, from the host's monotonic clock. It keeps that
// rate whatever the interval timer is set to, so timing in the toolkit holds.
#pragma once
#include <cstdint>

namespace pc {

constexpr double clock_ticks_per_second = 18.2;

int32_t clock();

namespace test {
// Holds the clock at the given tick; clear_clock_ticks() lets it run again.
void set_clock_ticks(int32_t ticks);
void clear_clock_ticks();
// The running clock reads as though that much more real time had passed.
void advance_clock(double seconds);
}  // namespace test

}  // namespace pc
