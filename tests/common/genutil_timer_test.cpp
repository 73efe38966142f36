#include "common/genutil.h"

#include "common/fileutil.h"
#include "pc/bios/bios_timer.h"
#include "pc/bios/interrupts.h"
#include "pc/bios/interval_timer.h"
#include "pc/bios/ports.h"
#include "pc/host/host.h"
#include "pc/rtl/rtl_clock.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testing_support::read_text;
using testing_support::temp_dir;

namespace {

// The texts of the log's entries, without their time stamps.
std::vector<std::string> entries(const std::string &log_name)
{
    std::string log = read_text(log_name);
    std::vector<std::string> texts;
    for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
        texts.push_back(log.substr(at + 14, end - at - 14));  // "hh:mm:ss.hh - "
    return texts;
}

// Every tick on which each of the first three tasks ran.
std::vector<int> runs[3];
int tick_number = 0;
template <int n>
void note_run()
{
    runs[n].push_back(tick_number);
}

// The task list starts empty with the BIOS's INT 1Ch, ticks come only from the
// test, and the log is read back.
class TaskList : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::test::force_headless_host();
        pc::test::hold_timer_clock();
        for (TASK_TYPE &task : task_list)
            task = TASK_TYPE();
        num_tasks = 0;
        do_tasks = 0;
        Old_Time_Isr = nullptr;
        Old_Timer_Saved = 0;
        pc::setvect(0x1C, pc::bios_timer::int1c);
        for (auto &r : runs)
            r.clear();
        tick_number = 0;
        open_log_file("timer.log");
    }
    void TearDown() override
    {
        close_log_file();
        pc::setvect(0x1C, pc::bios_timer::int1c);
        Old_Timer_Saved = 0;
        // The rate as the BIOS had it, even after a test that failed half-way.
        pc::outportb(0x43, 0x36);
        pc::outportb(0x40, 0);
        pc::outportb(0x40, 0);
        pc::test::release_timer_clock();
    }
    // One tick at a time, so each run is known by its tick.
    static void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            ++tick_number;
            pc::test::timer_ticks(1);
        }
    }
    std::vector<std::string> log()
    {
        close_log_file();
        return entries("timer.log");
    }
    temp_dir dir;
};

TEST_F(TaskList, TasksRunEveryNthTickWhileDispatchingIsOn)
{
    EXPECT_EQ(add_task(note_run<0>, 3), 0);
    EXPECT_EQ(add_task(note_run<1>, 0), 1);
    EXPECT_EQ(add_task(note_run<2>, 1), 2);
    set_timer_int(Timer);
    EXPECT_EQ(pc::getvect(0x1C), Timer);
    ticks(2);  // dispatching is off: nothing runs, nothing is counted
    EXPECT_TRUE(runs[0].empty() && runs[1].empty());
    EXPECT_EQ(task_list[0].counter, 0);

    tick_number = 0;
    do_tasks = 1;
    ticks(10);
    EXPECT_EQ(runs[0], (std::vector<int>{3, 6, 9}));
    EXPECT_EQ(runs[1], (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(runs[2], runs[1]);
    EXPECT_EQ(task_list[0].counter, 1);
    EXPECT_EQ(do_tasks, 1);
    remove_timer_int();

    std::vector<std::string> texts = log();
    // clang-format off
    std::vector<std::string> expected = {
        "Add task 0 of 20 to the task list (max_counter = 3)",
        "Add task 1 of 20 to the task list (max_counter = 0)",
        "Add task 2 of 20 to the task list (max_counter = 1)",
        "Replacing the Interrupt Timer",
        "Replacing the Interrupt Timer with Original Routine",
        "Closing log file...",
    };
    // clang-format on
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end()), expected);
}

TEST_F(TaskList, TheTwentyFirstTaskAndANullProcedureAreRefused)
{
    EXPECT_EQ(add_task(nullptr, 5), -1);
    EXPECT_EQ(num_tasks, 0);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(add_task(note_run<0>, static_cast<uint16_t>(i)), i);
    EXPECT_EQ(add_task(note_run<1>, 7), -1);
    EXPECT_EQ(num_tasks, 20);
    EXPECT_EQ(task_list[19].max_counter, 19);

    std::vector<std::string> texts = log();
    ASSERT_EQ(texts.size(), 1u + 2 + 20 + 2 + 1);
    EXPECT_EQ(texts[1], "Add task 0 of 20 to the task list (max_counter = 5)");
    EXPECT_EQ(texts[2], "WARNING: A NULL task procedure was attempted to be added to the task_list[] array!");
    EXPECT_EQ(texts[3], "Add task 0 of 20 to the task list (max_counter = 0)");
    EXPECT_EQ(texts[23], "Add task 20 of 20 to the task list (max_counter = 7)");
    EXPECT_EQ(texts[24], "WARNING: Too many tasks on the task_list[] array (the limit is 20)!");
}

TEST_F(TaskList, DeletingMovesLaterTasksDownWithTheirPeriodsAndCounters)
{
    add_task(note_run<0>, 2);
    add_task(note_run<1>, 3);
    add_task(note_run<2>, 4);
    set_timer_int(Timer);
    do_tasks = 1;
    ticks(1);
    delete_task(0);
    EXPECT_EQ(num_tasks, 2);
    EXPECT_EQ(task_list[0].proc, note_run<1>);
    EXPECT_EQ(task_list[0].max_counter, 3);
    EXPECT_EQ(task_list[0].counter, 1);
    EXPECT_EQ(task_list[1].proc, note_run<2>);
    EXPECT_EQ(task_list[1].counter, 1);
    EXPECT_EQ(do_tasks, 1);  // put back as it was

    delete_task(2);  // == num_tasks
    EXPECT_EQ(num_tasks, 2);
    EXPECT_EQ(do_tasks, 1);
    do_tasks = 0;
    delete_task(5);
    EXPECT_EQ(do_tasks, 0);

    do_tasks = 1;
    ticks(3);  // ticks 2 to 4
    EXPECT_TRUE(runs[0].empty());
    EXPECT_EQ(runs[1], (std::vector<int>{3}));
    EXPECT_EQ(runs[2], (std::vector<int>{4}));

    std::vector<std::string> texts = log();
    std::vector<std::string> expected = {
        "Deleting task #0",
        "Deleting task #2",
        "WARNING: Invalid task index passed to delete_task(2)",
        "Deleting task #5",
        "WARNING: Invalid task index passed to delete_task(5)",
        "Closing log file...",
    };
    EXPECT_EQ(std::vector<std::string>(texts.end() - 6, texts.end()), expected);
}

// A task that deletes itself: the task moved into its place keeps its counter.
void delete_first_task() { delete_task(0); }

TEST_F(TaskList, ATaskThatDeletesItselfLeavesTheNextOneAlone)
{
    add_task(delete_first_task, 2);
    add_task(note_run<1>, 5);
    set_timer_int(Timer);
    do_tasks = 1;
    ticks(2);
    EXPECT_EQ(num_tasks, 1);
    EXPECT_EQ(task_list[0].proc, note_run<1>);
    EXPECT_EQ(task_list[0].counter, 1);  // counted on tick 1 only: it moved up during tick 2
    ticks(4);
    EXPECT_EQ(runs[1], (std::vector<int>{6}));
}

int old_routine_calls = 0;
void old_routine() { ++old_routine_calls; }

TEST_F(TaskList, TimerPassesTheTickOnToTheSavedRoutineWhenThereIsOne)
{
    remove_timer_int();  // before any set_timer_int: only its warning
    EXPECT_EQ(pc::getvect(0x1C), pc::bios_timer::int1c);

    old_routine_calls = 0;
    pc::setvect(0x1C, old_routine);
    add_task(note_run<0>, 0);
    set_timer_int(Timer);
    set_timer_int(Timer);  // the first saved routine stays saved
    EXPECT_EQ(Old_Time_Isr, old_routine);
    do_tasks = 1;
    ticks(3);
    EXPECT_EQ(old_routine_calls, 3);  // every tick, whether or not tasks ran
    EXPECT_EQ(runs[0].size(), 3u);
    remove_timer_int();
    EXPECT_EQ(pc::getvect(0x1C), old_routine);
    EXPECT_EQ(Old_Timer_Saved, 0);

    // No routine before it: the tick ends with the tasks.
    pc::setvect(0x1C, nullptr);
    set_timer_int(Timer);
    EXPECT_EQ(Old_Time_Isr, nullptr);
    do_tasks = 1;
    ticks(2);
    EXPECT_EQ(runs[0].size(), 5u);
    remove_timer_int();

    std::vector<std::string> texts = log();
    std::vector<std::string> expected = {
        "WARNING: procedure remove_timer_int() called before set_timer_int()!",
        "Add task 0 of 20 to the task list (max_counter = 0)",
        "Replacing the Interrupt Timer",
        "WARNING: Multiple calls to set_timer_int() !",
        "Replacing the Interrupt Timer with Original Routine",
        "Replacing the Interrupt Timer",
        "Replacing the Interrupt Timer with Original Routine",
        "Closing log file...",
    };
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end()), expected);
}

// A task that calls into the PC while the clock owes more ticks: the pass is
// not started again inside it, and the owed ticks come at the next entry.
int task_depth = 0, task_deepest = 0, busy_runs = 0;
void busy_task()
{
    task_deepest = std::max(task_deepest, ++task_depth);
    if (++busy_runs == 1) {
        // Two ticks at 18.2 Hz, and one from elsewhere.
        pc::test::advance_timer_clock(2 * 65536 * 1000000000LL / pc::interval_timer::input_hz + 1);
        pc::test::timer_ticks(1);
    }
    pc::clock();
    pc::service_interrupts();
    --task_depth;
}

TEST_F(TaskList, ATaskCallingIntoThePcIsNotReentered)
{
    task_depth = task_deepest = busy_runs = 0;
    add_task(busy_task, 0);
    set_timer_int(Timer);
    do_tasks = 1;
    ticks(1);
    EXPECT_EQ(busy_runs, 1);
    pc::service_interrupts();  // the three that came meanwhile
    EXPECT_EQ(busy_runs, 4);
    EXPECT_EQ(task_deepest, 1);
    remove_timer_int();
}

TEST_F(TaskList, ChangeTimerProgramsChannelZeroAndLogsTheFrequency)
{
    struct {
        uint16_t divisor;
        uint32_t programmed;
        const char *entry;
    } cases[] = {
        {11932, 11932, "Changing Timer to Frequency of 100.0Hz"},
        {1, 1, "Changing Timer to Frequency of 1193180.0Hz"},
        {65535, 65535, "Changing Timer to Frequency of 18.2Hz"},
        {0, 65536, "Changing Timer to Frequency of 18.2Hz"},  // as the timer counts 0
    };
    for (const auto &c : cases) {
        change_timer(c.divisor);
        EXPECT_EQ(pc::test::timer_mode(), 0x3C);
        EXPECT_EQ(pc::test::timer_divisor(), c.programmed);  // low byte first, then high
    }
    std::vector<std::string> texts = log();
    ASSERT_EQ(texts.size(), 1u + 4 + 1);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(texts[1 + i], cases[i].entry);
}

// The exit handlers in a program of their own, since a test binary runs its
// handlers only when all its tests are done.
std::vector<std::string> exit_log(const std::vector<std::string> &args)
{
    testing_support::process_result result = testing_support::run_process(TIMER_EXIT_EXE, args);
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> texts = entries("timer.log");
    if (texts.empty())
        return texts;
    return {texts.begin() + 1, texts.end()};
}

TEST_F(TaskList, ExitPutsBackTheVectorOnceAndAChangedRateOnce)
{
    std::vector<std::string> expected = {
        "Replacing the Interrupt Timer",
        "WARNING: Multiple calls to set_timer_int() !",
        "WARNING: Multiple calls to set_timer_int() !",
        "Changing Timer to Frequency of 100.0Hz",
        "Changing Timer to Frequency of 200.0Hz",
        "Restoring Timer to Frequency of 18.2Hz",
        "Replacing the Interrupt Timer with Original Routine",
        "WARNING: procedure remove_timer_int() called before set_timer_int()!",
        "WARNING: procedure remove_timer_int() called before set_timer_int()!",
        "At exit: INT 1Ch BIOS, divisor 65536, mode 36h",
        "Closing log file...",
    };
    EXPECT_EQ(exit_log({"rate"}), expected);

    // A rate never changed is left alone.
    expected.erase(expected.begin() + 3, expected.begin() + 6);
    EXPECT_EQ(exit_log({}), expected);
}

}  // namespace
