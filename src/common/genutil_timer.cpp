// The timer task list. Timer runs inside the tick and shares the table with the
// main flow without locks: do_tasks is the only guard, add_task fills an entry
// before counting it, and delete_task holds the tick off while it moves entries.
#include "common/genutil.h"

#include "common/fileutil.h"
#include "pc/bios/interrupts.h"
#include "pc/bios/ports.h"

#include <cstdlib>

namespace {

constexpr uint16_t task_limit = 20;
constexpr double timer_input_hz = 1193180.0;

bool rate_restore_registered = false;

// The rate as the BIOS set it: mode 3, a divisor of 65,536.
void restore_timer_rate()
{
    write_log_entry("Restoring Timer to Frequency of %.1fHz", timer_input_hz / 65536.0);
    pc::outportb(0x43, 0x36);
    pc::outportb(0x40, 0);
    pc::outportb(0x40, 0);
}

}  // namespace

TASK_TYPE task_list[task_limit];
uint16_t num_tasks = 0;
int16_t do_tasks = 0;
void (*Old_Time_Isr)() = nullptr;
int16_t Old_Timer_Saved = 0;

int add_task(void (*proc)(), uint16_t max_counter)
{
    write_log_entry("Add task %d of %d to the task list (max_counter = %d)", num_tasks, task_limit, max_counter);
    if (!proc) {
        write_log_entry("WARNING: A NULL task procedure was attempted to be added to the task_list[] array!");
        return -1;
    }
    if (num_tasks >= task_limit) {
        write_log_entry("WARNING: Too many tasks on the task_list[] array (the limit is %d)!", task_limit);
        return -1;
    }
    TASK_TYPE &task = task_list[num_tasks];
    task.active = 1;
    task.proc = proc;
    task.max_counter = max_counter;
    task.counter = 0;
    ++num_tasks;
    return num_tasks - 1;
}

void delete_task(uint16_t index)
{
    int16_t dispatching = do_tasks;
    do_tasks = 0;
    write_log_entry("Deleting task #%d", index);
    if (index >= num_tasks) {
        write_log_entry("WARNING: Invalid task index passed to delete_task(%d)", index);
        do_tasks = dispatching;
        return;
    }
    for (uint16_t i = index; i + 1 < num_tasks; ++i)
        task_list[i] = task_list[i + 1];
    --num_tasks;
    do_tasks = dispatching;
}

void set_timer_int(void (*routine)())
{
    if (!Old_Timer_Saved) {
        write_log_entry("Replacing the Interrupt Timer");
        Old_Time_Isr = pc::getvect(0x1C);
        Old_Timer_Saved = 1;
    } else {
        write_log_entry("WARNING: Multiple calls to set_timer_int() !");
    }
    do_tasks = 0;
    pc::setvect(0x1C, routine);
    std::atexit(remove_timer_int);
}

void remove_timer_int()
{
    if (Old_Timer_Saved != 1) {
        write_log_entry("WARNING: procedure remove_timer_int() called before set_timer_int()!");
        return;
    }
    write_log_entry("Replacing the Interrupt Timer with Original Routine");
    pc::setvect(0x1C, Old_Time_Isr);
    Old_Timer_Saved = 0;
}

void change_timer(uint16_t divisor)
{
    // The timer counts a divisor of 0 as 65,536.
    write_log_entry("Changing Timer to Frequency of %.1fHz", timer_input_hz / (divisor ? divisor : 65536.0));
    pc::outportb(0x43, 0x3C);
    pc::outportb(0x40, static_cast<uint8_t>(divisor & 0xFF));
    pc::outportb(0x40, static_cast<uint8_t>(divisor >> 8));
    if (!rate_restore_registered) {
        rate_restore_registered = true;
        std::atexit(restore_timer_rate);
    }
}

void Timer()
{
    if (do_tasks) {
        do_tasks = 0;
        // num_tasks is read afresh each time: a task may delete tasks.
        for (uint16_t i = 0; i < num_tasks; ++i) {
            TASK_TYPE &task = task_list[i];
            if (!task.active || !task.proc)
                continue;
            if (task.max_counter == 0) {
                task.proc();
            } else if (++task.counter >= task.max_counter) {
                task.counter = 0;  // before the call, which may move the entry
                task.proc();
            }
        }
        do_tasks = 1;
    }
    if (Old_Time_Isr)
        Old_Time_Isr();
}
