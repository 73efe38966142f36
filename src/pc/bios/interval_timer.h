// Channel 0 of the programmable interval timer, which raises IRQ 0 (INT 8):
// a mode byte at port 43h, then the divisor at port 40h, low byte then high
// (0 stands for 65,536). It ticks at 1,193,182 / divisor Hz by the host's
// monotonic clock. Channels 1 and 2 are not wired to anything here.
#pragma once
#include <cstdint>

namespace pc::interval_timer {

constexpr uint32_t input_hz = 1193182;

void write_command(uint8_t value);  // port 43h
void write_data(uint8_t value);     // port 40h
uint8_t read_data();                // port 40h: the count, latched or running

// Runs INT 8 once for each tick due since the last call, at most a second's
// worth (the rest are lost, as on a PC that kept interrupts off too long).
// While only the BIOS's routines are behind the vectors, which just count, every
// tick due is counted at once, however long since: the count is as exact as one
// that ticked all along, without a wait ever ending for it.
// While INT 8 runs it does nothing: a tick that comes meanwhile waits for the
// next call, so the tick routines are never re-entered.
void deliver();

// For a wait: nanoseconds until the next tick is due (0 when one is due now);
// -1 while the timer does not count (a mode byte without its divisor yet).
int64_t ns_to_next_tick();

// The program read the clock (the run-time library's clock, DOS's time): it may
// be polling the keyboard until a moment, so its next wait ends by the next tick
// even with no timer hooked. Taken (and forgotten) by that wait.
void clock_read();
bool take_clock_read();

}  // namespace pc::interval_timer

namespace pc::test {
// n ticks through INT 8 now, apart from the clock (held for later while INT 8 runs).
void timer_ticks(unsigned n);
// As programmed: the divisor (1 to 65,536) and channel 0's last mode byte.
uint32_t timer_divisor();
uint8_t timer_mode();
// Stops the timer's clock and starts its count afresh, so that ticks come only
// from timer_ticks and advance_timer_clock; release_timer_clock lets it run again.
void hold_timer_clock();
void advance_timer_clock(int64_t nanoseconds);
void release_timer_clock();
}  // namespace pc::test
