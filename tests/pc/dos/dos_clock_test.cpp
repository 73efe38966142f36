// The DOS clock and the BIOS tick count read the host's local time. The test
// command runs these again with the clock faked at a morning before ten and at
// the last seconds of a year.
#include "pc/bios/bios_timer.h"
#include "pc/dos/dos_clock.h"

#include <ctime>
#include <gtest/gtest.h>
#include <tuple>

namespace {

// The clock the DOS clock reads: time() may lag it by a tick at a second's turn.
std::tm local_now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return local;
}

using moment = std::tuple<int, int, int, int, int, int>;

moment of(const std::tm &t) { return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec}; }

TEST(DosClock, DateAndTimeAreTheHostsLocalOnes)
{
    for (int reading = 0; reading < 3; ++reading) {
        std::tm before = local_now();
        pc::dos_date date{}, again{};
        pc::dos_time time{};
        // As a DOS program reads both: the date again after the time, so a
        // midnight between the two calls is seen.
        do {
            pc::getdate(date);
            pc::gettime(time);
            pc::getdate(again);
        } while (date.day != again.day || date.month != again.month || date.year != again.year);
        std::tm after = local_now();
        moment read{date.year, date.month, date.day, time.hour, time.minute, time.second};
        EXPECT_LE(of(before), read);
        EXPECT_LE(read, of(after));
        EXPECT_LT(time.hundredths, 100);
    }
}

long seconds_of_day(const std::tm &t) { return t.tm_hour * 3600L + t.tm_min * 60L + t.tm_sec; }

// The clock the BIOS count starts from, time().
std::tm local_time_now()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

TEST(BiosTimer, PowerOnCountsTheTicksSinceMidnight)
{
    long before = seconds_of_day(local_time_now());
    pc::bios_timer::power_on();
    uint32_t ticks = pc::bios_timer::ticks();
    long after = seconds_of_day(local_time_now());
    auto ticks_at = [](long seconds) {
        return static_cast<uint32_t>(seconds * int64_t{pc::bios_timer::ticks_per_day} / 86400);
    };
    EXPECT_LT(ticks, pc::bios_timer::ticks_per_day);
    if (before <= after) {
        EXPECT_GE(ticks, ticks_at(before));
        EXPECT_LE(ticks, ticks_at(after));
    } else {  // midnight came between the readings
        EXPECT_TRUE(ticks >= ticks_at(before) || ticks <= ticks_at(after)) << ticks;
    }
}

}  // namespace
