/*
 * Answers date and time of day from the host's real-time clock in local time, or from the moment a
 * test has fixed. Reading the time also delivers waiting timer interrupts and tells the interval
 * timer of the read, with a fixed clock too; reading the date does neither.
 */
#include "pc/dos/dos_clock.h"

#include "pc/bios/interval_timer.h"

#include <ctime>

namespace pc {
namespace {

bool fixed = false;
dos_date fixed_date;
dos_time fixed_time;

struct host_now {
    std::tm local;
    long nanoseconds;
};

host_now read_host_clock()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    host_now now{};
    localtime_r(&ts.tv_sec, &now.local);
    now.nanoseconds = ts.tv_nsec;
    return now;
}

}  // namespace

void getdate(dos_date &date)
{
    if (fixed) {
        date = fixed_date;
        return;
    }
    host_now now = read_host_clock();
    // The host counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    date.year = static_cast<uint16_t>(now.local.tm_year + 1900);
    date.month = static_cast<uint8_t>(now.local.tm_mon + 1);
    date.day = static_cast<uint8_t>(now.local.tm_mday);
}

void gettime(dos_time &time)
{
    interval_timer::deliver();  // a clock read is a moment the PC takes interrupts
    interval_timer::clock_read();
    if (fixed) {
        time = fixed_time;
        return;
    }
    host_now now = read_host_clock();
    time.hour = static_cast<uint8_t>(now.local.tm_hour);
    time.minute = static_cast<uint8_t>(now.local.tm_min);
    // A leap second shows as :59, as the DOS clock never counts to 60.
    time.second = static_cast<uint8_t>(now.local.tm_sec > 59 ? 59 : now.local.tm_sec);
    // Ten million nanoseconds make a hundredth; the division rounds down, so 999999999 gives 99
    // and never 100.
    time.hundredths = static_cast<uint8_t>(now.nanoseconds / 10000000L);
}

namespace test {
void set_clock(const dos_date &date, const dos_time &time)
{
    fixed = true;
    fixed_date = date;
    fixed_time = time;
}
void clear_clock() { fixed = false; }
}  // namespace test

}  // namespace pc
