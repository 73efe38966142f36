// A program for the timer tests only: it hooks the task list's tick routine
// three times and, given "rate", changes the tick rate twice, then ends as a
// program does. An exit handler registered before the library's own logs what
// INT 1Ch and the timer are once those have run.
//
//   timer_exit [rate]      writes timer.log in the current directory
#include "common/fileutil.h"
#include "common/genutil.h"
#include "pc/bios/bios_timer.h"
#include "pc/bios/interrupts.h"
#include "pc/bios/interval_timer.h"

#include <cstdlib>
#include <cstring>

namespace {

void log_state_at_exit()
{
    write_log_entry("At exit: INT 1Ch %s, divisor %u, mode %02Xh",
                    pc::getvect(0x1C) == pc::bios_timer::int1c ? "BIOS" : "other",
                    static_cast<unsigned>(pc::test::timer_divisor()), pc::test::timer_mode());
}

}  // namespace

int main(int argc, char **argv)
{
    open_log_file("timer.log");
    std::atexit(log_state_at_exit);
    for (int i = 0; i < 3; ++i)
        set_timer_int(Timer);
    if (argc > 1 && !std::strcmp(argv[1], "rate")) {
        change_timer(11932);
        change_timer(5966);
    }
    return 0;
}
