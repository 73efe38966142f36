#include "pc/host/terminal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

void earlier_clean_up(int)
{
    const char mark[] = "the earlier handler ran\n";
    (void)::write(STDERR_FILENO, mark, sizeof mark - 1);
}

// The terminal takes the signals that end a program so as to hand the terminal
// back first; what was there before it still has its say.
TEST(TerminalSignals, AnEarlierHandlerStillRunsAndTheSignalStillEnds)
{
    EXPECT_EXIT(
        {
            ::signal(SIGTERM, earlier_clean_up);
            pc::terminal::at_normal_exit(nullptr);  // takes the signals
            ::raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "the earlier handler ran");
}

// As nohup starts a program, or a shell a job in the background: ignored stays ignored.
TEST(TerminalSignals, AnIgnoredSignalStaysIgnored)
{
    EXPECT_EXIT(
        {
            ::signal(SIGHUP, SIG_IGN);
            pc::terminal::at_normal_exit(nullptr);
            ::raise(SIGHUP);
            std::fprintf(stderr, "still running\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "still running");
}

}  // namespace
