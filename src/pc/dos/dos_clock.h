// DOS date and time of day (INT 21h functions 2Ah and 2Ch).
#pragma once
#include <cstdint>

namespace pc {

struct dos_date {
    uint16_t year;  // 1980 to 2099
    uint8_t month;  // 1 to 12
    uint8_t day;    // 1 to 31
};

struct dos_time {
    uint8_t hour;  // 0 to 23
    uint8_t minute;
    uint8_t second;
    uint8_t hundredths;
};

void getdate(dos_date &date);
void gettime(dos_time &time);

namespace test {
// Stops the clock at a fixed moment (tests of time stamps); clear_clock() lets it run again.
void set_clock(const dos_date &date, const dos_time &time);
void clear_clock();
}  // namespace test

}  // namespace pc
