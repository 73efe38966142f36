// What a log's opening entry says of the moment it was written, for tests that
// read a log made on the real (or a faked) clock.
#pragma once
#include <cstdio>
#include <ctime>
#include <string>

namespace testing_support {

// The "%2d:%02d:" start of a stamp and the "%d/%d/%d" date of the opening
// entry, as the clock reads now: fields are padded as the log pads them, so a
// test taken at 3 o'clock on 5 January meets the one-digit fields.
struct log_moment {
    std::string hour_minute;
    std::string date;
};

inline log_moment log_moment_now()
{
    // The clock the log reads: time() may lag it by a tick at a second's turn.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char hour_minute[16];
    char date[32];
    std::snprintf(hour_minute, sizeof hour_minute, "%2d:%02d:", local.tm_hour, local.tm_min);
    std::snprintf(date, sizeof date, "%d/%d/%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return {hour_minute, date};
}

// Whether an opening entry was written between two readings of the clock.
inline bool opened_between(const std::string &entry, const log_moment &before, const log_moment &after)
{
    for (const log_moment *m : {&before, &after}) {
        if (entry.starts_with(m->hour_minute) && entry.ends_with(" on " + m->date))
            return true;
    }
    return false;
}

}  // namespace testing_support
