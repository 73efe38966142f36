// How a program that polls waits in a real (pseudo-)terminal: the key test
// sleeps while nothing is due, but no longer than a hooked timer's next tick.
#include "support/pty_terminal.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

using testing_support::pty_terminal;

namespace {

TEST(TerminalWait, TimerTasksRunAtTheirRateWhileTheKeyTestWaits)
{
    pty_terminal term{25, 80};
    term.start(TIMER_WAIT_EXE, {}, {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}});
    ASSERT_EQ(term.wait_exit(10000), 0) << term.screen_text();
    std::string screen = term.screen_text();
    size_t at = screen.find("gaps:");
    ASSERT_NE(at, std::string::npos) << screen;
    std::istringstream line(screen.substr(at + 5, screen.find('\n', at) - at - 5));
    std::vector<long> gaps;
    for (long gap; line >> gap;)
        gaps.push_back(gap);
    ASSERT_EQ(gaps.size(), 20u) << screen;
    // 18.2 ticks a second are 5.5 hundredths apart; ticks caught up late would come
    // together, most of them 0 apart. A busy machine delays a few, not half.
    std::nth_element(gaps.begin(), gaps.begin() + 10, gaps.end());
    EXPECT_GE(gaps[10], 4) << screen;
    EXPECT_LE(gaps[10], 7) << screen;
}

}  // namespace
