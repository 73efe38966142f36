#include "pc/rtl/rtl_clock.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

using steady = std::chrono::steady_clock;

double seconds_between(steady::time_point a, steady::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

TEST(RtlClock, AHeldClockStandsStillAndLetGoItRunsAgain)
{
    pc::test::set_clock_ticks(500);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(pc::clock(), 500);
    pc::test::clear_clock_ticks();
    int32_t before = pc::clock();
    pc::test::advance_clock(1);
    EXPECT_GE(pc::clock(), before + 18);
}

// 18.2 ticks a second of real time: over a long stretch (skipped, not waited for)
// the count is exact to a tick, and a short real one gives what it lasted. Real
// time read around the clock's bounds both, so a test held up on a busy machine
// widens the bounds rather than failing them.
TEST(RtlClock, EighteenPointTwoTicksASecond)
{
    steady::time_point outer_start = steady::now();
    int32_t before = pc::clock();
    pc::test::advance_clock(100);
    int32_t after = pc::clock();
    double stalled = seconds_between(outer_start, steady::now());
    EXPECT_GE(after - before, 1820 - 1);
    EXPECT_LE(after - before, std::ceil((100 + stalled) * 18.2) + 1);

    // The interval is bounded from outside the two reads and from inside them.
    outer_start = steady::now();
    before = pc::clock();
    steady::time_point inner_start = steady::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    steady::time_point inner_end = steady::now();
    after = pc::clock();
    steady::time_point outer_end = steady::now();
    double shortest = seconds_between(inner_start, inner_end), longest = seconds_between(outer_start, outer_end);
    EXPECT_GE(after - before, std::floor(shortest * pc::clock_ticks_per_second) - 1);
    EXPECT_LE(after - before, std::ceil(longest * pc::clock_ticks_per_second) + 1);
}

}  // namespace
