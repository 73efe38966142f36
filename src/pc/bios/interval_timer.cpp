#include "pc/bios/interval_timer.h"

#include "pc/bios/bios_timer.h"
#include "pc/bios/interrupts.h"

#include <chrono>
#include <cstdint>
#include <limits>

namespace pc::interval_timer {
namespace {

constexpr int64_t ns_per_second = 1000000000;
constexpr int64_t never = std::numeric_limits<int64_t>::max();

// Access modes, bits 5-4 of the mode byte.
constexpr uint8_t latch_command = 0, high_only = 2, low_then_high = 3;  // 1: the low byte only

struct channel {
    uint8_t mode = 0x36;  // as the BIOS leaves it: mode 3, low then high byte
    uint32_t divisor = 65536;
    bool counting = true;  // false from a new mode byte until its divisor is complete
    bool high_written_next = false;
    uint8_t low_written = 0;
    bool high_read_next = false;
    bool latched = false;
    uint16_t latch = 0;
};
channel ch;

// The schedule: the next tick in input clocks since the count was loaded (the
// epoch), and the same moment in host nanoseconds, which is all an entry point
// with no tick due looks at.
bool started = false;
int64_t epoch = 0;
uint64_t due_clock = 0;
int64_t due_ns = 0;

bool held = false;
int64_t held_at = 0;

bool in_service = false;
unsigned owed = 0;  // test ticks that came while INT 8 ran

int64_t host_now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t now() { return held ? held_at : host_now(); }

// Split at whole seconds, so that neither product can overflow however long the run.
uint64_t clocks_after(int64_t elapsed_ns)
{
    auto e = static_cast<uint64_t>(elapsed_ns < 0 ? 0 : elapsed_ns);
    return e / ns_per_second * input_hz + e % ns_per_second * input_hz / ns_per_second;
}

int64_t ns_for(uint64_t clocks)  // rounded up: the tick is never early
{
    uint64_t part = clocks % input_hz * ns_per_second;
    return static_cast<int64_t>(clocks / input_hz * ns_per_second + (part + input_hz - 1) / input_hz);
}

// A freshly loaded count: the next tick one whole period from t, which the
// schedule counts from.
void restart(int64_t t)
{
    started = true;
    ch.counting = true;
    epoch = t;
    due_clock = ch.divisor;
    due_ns = epoch + ns_for(due_clock);
}

void start_at(int64_t t)
{
    if (!started)
        restart(t);
}

uint16_t current_count()
{
    if (!ch.counting)
        return static_cast<uint16_t>(ch.divisor);
    int64_t t = now();
    start_at(t);
    uint64_t at = clocks_after(t - epoch);
    uint64_t left = at < due_clock ? due_clock - at : 1;
    return static_cast<uint16_t>(left > ch.divisor ? ch.divisor : left);
}

void run_int8(uint64_t ticks)
{
    in_service = true;
    for (uint64_t i = 0; i < ticks; ++i)
        if (interrupt_routine routine = getvect(8))  // a tick routine may change it
            routine();
    in_service = false;
}

void deliver_due()
{
    uint64_t ticks = owed;
    owed = 0;
    int64_t t = now();
    start_at(t);
    bool counting_only = bios_timer::only_counting();
    if (ch.counting && t >= due_ns) {
        uint64_t at = clocks_after(t - epoch);
        uint64_t late = at >= due_clock ? (at - due_clock) / ch.divisor + 1 : 0;
        uint64_t second = (input_hz + ch.divisor - 1) / ch.divisor;
        if (late > second && !counting_only) {
            late = second;
            restart(t);
        } else {
            due_clock += late * ch.divisor;
            due_ns = epoch + ns_for(due_clock);
        }
        ticks += late;
    }
    if (counting_only)
        bios_timer::count(ticks);
    else
        run_int8(ticks);
}

}  // namespace

void deliver()
{
    if (in_service)
        return;
    if (owed == 0 && now() < due_ns)
        return;
    deliver_due();
}

namespace {
bool clock_was_read = false;
}

void clock_read() { clock_was_read = true; }

bool take_clock_read()
{
    bool read = clock_was_read;
    clock_was_read = false;
    return read;
}

int64_t ns_to_next_tick()
{
    if (owed)
        return 0;
    if (!ch.counting)
        return -1;
    int64_t t = now();
    start_at(t);
    return due_ns > t ? due_ns - t : 0;
}

void write_command(uint8_t value)
{
    if (value >> 6 != 0)
        return;  // channels 1 and 2, read-back: nothing listens
    auto access = static_cast<uint8_t>(value >> 4 & 3);
    ch.high_read_next = false;
    if (access == latch_command) {
        ch.latch = current_count();
        ch.latched = true;
        return;
    }
    ch.mode = value;
    ch.latched = false;
    ch.high_written_next = false;
    ch.counting = false;
    due_ns = never;
}

void write_data(uint8_t value)
{
    auto access = static_cast<uint8_t>(ch.mode >> 4 & 3);
    uint16_t count = value;
    if (access == high_only) {
        count = static_cast<uint16_t>(value << 8);
    } else if (access == low_then_high) {
        if (!ch.high_written_next) {
            ch.low_written = value;
            ch.high_written_next = true;
            return;
        }
        ch.high_written_next = false;
        count = static_cast<uint16_t>(value << 8 | ch.low_written);
    }
    ch.divisor = count ? count : 65536;
    restart(now());
}

uint8_t read_data()
{
    uint16_t count = ch.latched ? ch.latch : current_count();
    auto access = static_cast<uint8_t>(ch.mode >> 4 & 3);
    bool high = access == high_only || (access == low_then_high && ch.high_read_next);
    if (access == low_then_high)
        ch.high_read_next = !ch.high_read_next;
    if (!ch.high_read_next)
        ch.latched = false;  // a latched count is read once
    return static_cast<uint8_t>(high ? count >> 8 : count & 0xFF);
}

}  // namespace pc::interval_timer

namespace pc::test {
using namespace pc::interval_timer;

void timer_ticks(unsigned n)
{
    if (in_service) {
        owed += n;
        return;
    }
    run_int8(n);
}

uint32_t timer_divisor() { return ch.divisor; }
uint8_t timer_mode() { return ch.mode; }

void hold_timer_clock()
{
    int64_t t = host_now();
    held = true;
    held_at = t;
    if (ch.counting || !started)
        restart(t);
}

void advance_timer_clock(int64_t nanoseconds)
{
    if (held && nanoseconds > 0)
        held_at += nanoseconds;
}

void release_timer_clock()
{
    held = false;
    if (ch.counting)
        restart(host_now());
}
}  // namespace pc::test
