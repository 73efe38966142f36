#include "pc/rtl/rtl_clock.h"

#include "pc/bios/interval_timer.h"

#include <chrono>
#include <optional>

namespace pc {
namespace {

std::optional<int32_t> &held()
{
    static std::optional<int32_t> ticks;
    return ticks;
}

std::chrono::steady_clock::time_point start()
{
    static const std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    return at;
}

double &skipped_seconds()
{
    static double seconds = 0;
    return seconds;
}

// Measured from the first use, which comes with the program's start-up.
[[maybe_unused]] const auto started = start();

}  // namespace

int32_t clock()
{
    interval_timer::deliver();  // a clock read is a moment the PC takes interrupts
    interval_timer::clock_read();
    if (held())
        return *held();
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start();
    return static_cast<int32_t>((elapsed.count() + skipped_seconds()) * clock_ticks_per_second);
}

namespace test {
void set_clock_ticks(int32_t ticks) { held() = ticks; }
void clear_clock_ticks() { held().reset(); }
void advance_clock(double seconds) { skipped_seconds() += seconds; }
}  // namespace test

}  // namespace pc
