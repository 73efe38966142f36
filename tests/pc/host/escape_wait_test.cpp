/*
 * Runs the text of an ESCDELAY setting through a table: numbers from 0 to 10000 count as
 * milliseconds, and unset, empty, negative, larger or non-numeric text gives 100.
 */
#include "pc/host/escape_wait.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapeWait, ESCDELAYInMillisecondsElseTheDefault)
{
    // clang-format off
    struct { const char *setting; int ms; } cases[] = {
        {nullptr, 100}, {"", 100}, {"0", 0}, {"25", 25}, {"1000", 1000}, {"10000", 10000},
        {"10001", 100}, {"-5", 100}, {"abc", 100}, {"12ms", 100}, {"99999999999999999999", 100},
    };
    // clang-format on
    for (const auto &c : cases)
        EXPECT_EQ(pc::host::escape_wait_from(c.setting), c.ms) << (c.setting ? c.setting : "(unset)");
}

}  // namespace
