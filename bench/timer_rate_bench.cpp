// The timer task list on the real clock: a task that counts its runs, while the
// program waits in the key test as a polling program does, first at the BIOS
// rate and then after change_timer(11932); each rate against the nominal one.
// Then the cost of a key test that finds a key waiting and no tick due, with
// the task list hooked and without, against a bare read of the monotonic clock.
//
//   build/release/bench/timer_rate_bench [seconds per rate, default 3]
//
// Targets: each rate within 1% of nominal; the timer's part of an entry with no
// tick due no more than one clock read; a key test as dear hooked as unhooked.
#include "common/genutil.h"
#include "pc/bios/bios_keyboard.h"
#include "pc/bios/interval_timer.h"
#include "pc/rtl/conio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

using steady = std::chrono::steady_clock;

long task_runs = 0;
steady::time_point first_run, last_run;
void count_run()
{
    last_run = steady::now();
    if (task_runs++ == 0)
        first_run = last_run;
}

double seconds_since(steady::time_point start) { return std::chrono::duration<double>(steady::now() - start).count(); }

// Polls the key test for the given time; no key comes, so each test waits.
// The rate counts from the first run seen to the last, so the window's edges
// cost no fraction of a tick.
double measured_rate(double seconds, long &polls)
{
    pc::kbhit();
    task_runs = 0;
    polls = 0;
    steady::time_point start = steady::now();
    while (seconds_since(start) < seconds) {
        if (pc::kbhit())
            break;
        ++polls;
    }
    double span = std::chrono::duration<double>(last_run - first_run).count();
    return task_runs > 1 ? static_cast<double>(task_runs - 1) / span : 0.0;
}

void report_rate(const char *name, double nominal, double seconds)
{
    long polls = 0;
    double rate = measured_rate(seconds, polls);
    std::printf("%-28s %8.3f Hz  nominal %8.3f Hz  ratio %.4f  (%ld key tests)\n", name, rate, nominal, rate / nominal,
                polls);
}

template <typename F>
double ns_per_call(F call, long n)
{
    steady::time_point start = steady::now();
    for (long i = 0; i < n; ++i)
        call();
    return seconds_since(start) * 1e9 / static_cast<double>(n);
}

}  // namespace

int main(int argc, char **argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    if (seconds <= 0)
        seconds = 3.0;
    // Nothing drawn, and a key test that waits for input that never comes, as
    // at a terminal where nobody types.
    ::setenv("ZORPC_HOST", "headless", 1);
    int quiet[2];
    if (::pipe(quiet) != 0 || ::dup2(quiet[0], STDIN_FILENO) < 0) {
        std::perror("timer_rate_bench: pipe");
        return 1;
    }

    add_task(count_run, 0);
    set_timer_int(Timer);
    do_tasks = 1;
    report_rate("task at the BIOS rate", pc::interval_timer::input_hz / 65536.0, seconds);
    change_timer(11932);
    report_rate("task after change_timer(11932)", pc::interval_timer::input_hz / 11932.0, seconds);

    // A key waits, so the key test answers without waiting; at 100 Hz a tick is
    // due only about once in a few hundred thousand calls.
    pc::bios_keyboard::store(0x1E61);
    constexpr long calls = 2000000;
    // The best of several rounds, hooked and unhooked taking turns.
    double bare = 1e9, deliver = 1e9, hooked = 1e9, unhooked = 1e9;
    for (int round = 0; round < 5; ++round) {
        bare = std::min(bare, ns_per_call([] { (void)steady::now(); }, calls));
        deliver = std::min(deliver, ns_per_call([] { pc::interval_timer::deliver(); }, calls));
        set_timer_int(Timer);
        do_tasks = 1;
        hooked = std::min(hooked, ns_per_call([] { (void)pc::kbhit(); }, calls));
        remove_timer_int();
        unhooked = std::min(unhooked, ns_per_call([] { (void)pc::kbhit(); }, calls));
    }
    std::printf("monotonic clock read        %8.1f ns\n", bare);
    std::printf("timer delivery, none due    %8.1f ns  ratio to the clock read %.2f\n", deliver, deliver / bare);
    std::printf("key test, task list hooked  %8.1f ns\n", hooked);
    std::printf("key test, nothing hooked    %8.1f ns  ratio hooked/unhooked %.3f\n", unhooked, hooked / unhooked);
    return 0;
}
