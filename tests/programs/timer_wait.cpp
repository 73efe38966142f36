// A program for the wait tests only: a timer task notes the DOS time at each of
// its first runs while the main loop does nothing but test for a key, then the
// program prints the gaps between the runs, in hundredths of a second.
#include "common/genutil.h"
#include "pc/dos/dos_clock.h"
#include "pc/rtl/conio.h"

#include <cstdio>

namespace {

constexpr int runs_wanted = 21;
long run_times[runs_wanted];
volatile int runs = 0;

void note_run()
{
    if (runs >= runs_wanted)
        return;
    pc::dos_time t;
    pc::gettime(t);
    run_times[runs] = ((t.hour * 60L + t.minute) * 60L + t.second) * 100L + t.hundredths;
    runs = runs + 1;
}

}  // namespace

int main()
{
    set_timer_int(Timer);
    add_task(note_run, 0);
    do_tasks = 1;
    while (runs < runs_wanted && !pc::kbhit()) {
    }
    std::printf("gaps:");
    for (int i = 1; i < runs; ++i)
        std::printf(" %ld", run_times[i] - run_times[i - 1]);
    std::printf("\n");
    return 0;
}
