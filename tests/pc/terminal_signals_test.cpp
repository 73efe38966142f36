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

// In the form that takes the signal's details, as checkers and clean-ups of
// other libraries install theirs: the details come through.
void earlier_with_details(int signal_number, siginfo_t *info, void *)
{
    if (info && info->si_signo == signal_number)
        earlier_clean_up(signal_number);
}

// The terminal takes the signals that end a program so as to hand the terminal
// back first; what was there before it still has its say, in either form.
TEST(TerminalSignals, AnEarlierHandlerStillRunsAndTheSignalStillEnds)
{
    for (int signal_number : {SIGTERM, SIGPIPE}) {  // one that may be put off, one that ends at once
        for (bool details : {false, true}) {
            EXPECT_EXIT(
                {
                    struct sigaction earlier {};
                    if (details) {
                        earlier.sa_sigaction = earlier_with_details;
                        earlier.sa_flags = SA_SIGINFO;
                    } else {
                        earlier.sa_handler = earlier_clean_up;
                    }
                    ::sigaction(signal_number, &earlier, nullptr);
                    pc::terminal::at_normal_exit(nullptr);  // takes the signals
                    ::raise(signal_number);
                },
                ::testing::KilledBySignal(signal_number), "the earlier handler ran")
                << signal_number << (details ? " with details" : "");
        }
    }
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
