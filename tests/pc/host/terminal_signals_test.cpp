#include "pc/host/terminal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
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

// Ending signals put off till the program's next poll: a second one that comes
// before that poll, the same signal or another, is not put off again, but ends
// the program at once.
TEST(TerminalSignals, ASecondEndingSignalBeforeThePollEndsAtOnce)
{
    const std::pair<int, int> pairs[] = {{SIGTERM, SIGHUP}, {SIGINT, SIGINT}, {SIGUSR1, SIGTERM}};
    for (const auto &[first, second] : pairs) {
        EXPECT_EXIT(
            {
                pc::terminal::defer_termination();
                ::raise(first);
                if (pc::terminal::termination_pending())
                    std::fprintf(stderr, "the first was put off\n");
                ::raise(second);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(second), "the first was put off")
            << first << " then " << second;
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

// A resize of the window, or the program going on after a stop, comes while a
// write waits for a slow reader (a PCX written into a FIFO): the write goes on,
// it does not fail.
TEST(TerminalSignals, AResizeOrAContinueDoesNotBreakAWaitingWrite)
{
    for (int signal_number : {SIGWINCH, SIGCONT}) {
        EXPECT_EXIT(
            {
                pc::terminal::at_normal_exit(nullptr);  // takes the signals
                int ends[2];
                if (::pipe(ends) != 0)
                    std::_Exit(3);
                ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
                while (::write(ends[1], "x", 1) == 1) {
                }
                ::fcntl(ends[1], F_SETFL, 0);  // full: the next write waits
                pid_t writer = static_cast<pid_t>(::syscall(SYS_gettid));
                std::thread other([&] {
                    sigset_t all;
                    sigfillset(&all);
                    pthread_sigmask(SIG_BLOCK, &all, nullptr);  // the signal is for the writer
                    std::string stat_path = "/proc/self/task/" + std::to_string(writer) + "/stat", stat;
                    do {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        std::ifstream in(stat_path);
                        std::getline(in, stat);
                    } while (stat.find(") S ") == std::string::npos);
                    ::syscall(SYS_tgkill, ::getpid(), writer, signal_number);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    char drain[65536];
                    (void)::read(ends[0], drain, sizeof drain);
                });
                ssize_t n = ::write(ends[1], "y", 1);
                int error = errno;
                other.join();
                std::_Exit(n == 1 ? 0 : error == EINTR ? 4 : 5);
            },
            ::testing::ExitedWithCode(0), "")
            << signal_number;
    }
}

}  // namespace
