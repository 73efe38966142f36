#include "pc/bios/interval_timer.h"

#include "pc/bios/bios_timer.h"
#include "pc/bios/interrupts.h"
#include "pc/bios/ports.h"
#include "pc/dos/dos_clock.h"
#include "pc/host/host.h"
#include "pc/hw/memory.h"
#include "pc/rtl/conio.h"
#include "pc/rtl/rtl_clock.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr int64_t ns_per_second = 1000000000;

// The length of n periods of the divisor, rounded up to whole nanoseconds.
int64_t periods(uint32_t divisor, int64_t n)
{
    return (n * divisor * ns_per_second + pc::interval_timer::input_hz - 1) / pc::interval_timer::input_hz;
}

void program(uint8_t mode, uint16_t divisor)
{
    pc::outportb(0x43, mode);
    pc::outportb(0x40, static_cast<uint8_t>(divisor & 0xFF));
    pc::outportb(0x40, static_cast<uint8_t>(divisor >> 8));
}

uint16_t read_count()  // low byte, then high
{
    uint8_t low = pc::inportb(0x40);
    uint8_t high = pc::inportb(0x40);
    return static_cast<uint16_t>(high << 8 | low);
}

void set_bios_ticks(uint32_t count) { std::memcpy(pc::MK_FP(0x40, 0x6C), &count, 4); }

// The clock stands still unless a test moves it, and INT 1Ch counts its calls.
class IntervalTimer : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::test::force_headless_host();
        saved_int8 = pc::getvect(8);
        saved_int1c = pc::getvect(0x1C);
        pc::test::hold_timer_clock();
        user_ticks = 0;
        pc::setvect(0x1C, count_user_tick);
    }
    void TearDown() override
    {
        program(0x36, 0);
        pc::setvect(8, saved_int8);
        pc::setvect(0x1C, saved_int1c);
        pc::test::release_timer_clock();
    }
    static void count_user_tick() { ++user_ticks; }

    static inline int user_ticks = 0;
    pc::interrupt_routine saved_int8 = nullptr;
    pc::interrupt_routine saved_int1c = nullptr;
};

TEST_F(IntervalTimer, PowerOnRateAndProgrammingThroughThePorts)
{
    EXPECT_EQ(saved_int8, pc::bios_timer::int8);
    EXPECT_EQ(saved_int1c, pc::bios_timer::int1c);
    EXPECT_EQ(pc::test::timer_divisor(), 65536u);
    EXPECT_EQ(pc::test::timer_mode(), 0x36);

    program(0x3C, 11932);
    EXPECT_EQ(pc::test::timer_mode(), 0x3C);
    EXPECT_EQ(pc::test::timer_divisor(), 11932u);

    pc::outportb(0x43, 0x14);  // channel 0, low byte only, mode 2
    pc::outportb(0x40, 100);
    EXPECT_EQ(pc::test::timer_divisor(), 100u);
    pc::outportb(0x43, 0x24);  // high byte only
    pc::outportb(0x40, 0x12);
    EXPECT_EQ(pc::test::timer_divisor(), 0x1200u);
    pc::outportb(0x43, 0x76);  // channel 1: nothing changes
    pc::outportb(0x40, 0x05);  // still channel 0's high byte
    EXPECT_EQ(pc::test::timer_mode(), 0x24);
    EXPECT_EQ(pc::test::timer_divisor(), 0x0500u);

    program(0x34, 1000);
    pc::test::advance_timer_clock(periods(1000, 1) / 4);
    pc::outportb(0x43, 0x00);  // latch the count
    pc::test::advance_timer_clock(periods(1000, 1) / 4);
    EXPECT_NEAR(read_count(), 1000 - 1000 / 4, 1);  // counted down by a quarter of a period
    EXPECT_NEAR(read_count(), 1000 - 1000 / 2, 1);  // read once, the count runs on
}

TEST_F(IntervalTimer, TicksComeWithTheClockAtTheEntryPoints)
{
    uint32_t start = pc::bios_timer::ticks();
    pc::test::advance_timer_clock(periods(65536, 1) - 1);
    pc::service_interrupts();
    EXPECT_EQ(user_ticks, 0);
    pc::test::advance_timer_clock(1);
    pc::service_interrupts();
    EXPECT_EQ(user_ticks, 1);

    // Ticks missed while the program was busy come at its next entry, whichever.
    // clang-format off
    struct {
        const char *entry;
        void (*call)();
    } entries[] = {
        {"key test", [] { pc::kbhit(); }},
        {"run-time clock", [] { pc::clock(); }},
        {"DOS time", [] { pc::dos_time t; pc::gettime(t); }},
        {"mouse call", [] { pc::regs r; r.ax = 3; pc::int86(0x33, r); }},
    };
    // clang-format on
    for (const auto &e : entries) {
        int before = user_ticks;
        pc::test::advance_timer_clock(periods(65536, 3));
        e.call();
        EXPECT_EQ(user_ticks - before, 3) << e.entry;
    }
    EXPECT_EQ(pc::bios_timer::ticks() - start, 1u + 3u * 4u);

    // A new rate starts a whole period from when its divisor is written.
    program(0x3C, 11932);
    pc::test::advance_timer_clock(periods(11932, 100));
    pc::service_interrupts();
    EXPECT_EQ(user_ticks, 13 + 100);
}

TEST_F(IntervalTimer, AtMostASecondsWorthOfMissedTicksAndTheRestDropped)
{
    struct {
        uint16_t divisor;
        int second;  // a second's worth of ticks, rounded up
    } rates[] = {{0, 19}, {11932, 100}, {1193, 1001}};
    for (const auto &rate : rates) {
        program(0x36, rate.divisor);
        uint32_t divisor = rate.divisor ? rate.divisor : 65536;
        user_ticks = 0;
        pc::test::advance_timer_clock(10 * ns_per_second);
        pc::service_interrupts();
        EXPECT_EQ(user_ticks, rate.second) << rate.divisor;
        // The count starts afresh: nothing more is owed.
        pc::test::advance_timer_clock(periods(divisor, 1) - 1);
        pc::service_interrupts();
        EXPECT_EQ(user_ticks, rate.second) << rate.divisor;
        pc::test::advance_timer_clock(1);
        pc::service_interrupts();
        EXPECT_EQ(user_ticks, rate.second + 1) << rate.divisor;
    }
}

// What a wait for input may sleep through: a hooked timer's next tick, or with
// only the BIOS counting, anything.
TEST_F(IntervalTimer, AWaitEndsAtTheNextTickOnlyWhenAProgramHooksTheTimer)
{
    pc::interval_timer::take_clock_read();                      // what earlier tests read
    EXPECT_EQ(pc::ns_to_timer_interrupt(), periods(65536, 1));  // INT 1Ch counts here
    pc::test::advance_timer_clock(periods(65536, 1) / 2);
    EXPECT_EQ(pc::ns_to_timer_interrupt(), periods(65536, 1) - periods(65536, 1) / 2);

    pc::setvect(0x1C, saved_int1c);
    EXPECT_EQ(pc::ns_to_timer_interrupt(), -1);
    pc::setvect(0x1C, nullptr);
    EXPECT_EQ(pc::ns_to_timer_interrupt(), -1);
    // A program that read the clock may poll the keys until a moment: its next
    // wait ends by the next tick, and the one after waits on.
    for (auto read : {+[] { pc::clock(); },
                      +[] {
                          pc::dos_time t;
                          pc::gettime(t);
                      }}) {
        read();
        EXPECT_EQ(pc::ns_to_timer_interrupt(), periods(65536, 1) - periods(65536, 1) / 2);
        EXPECT_EQ(pc::ns_to_timer_interrupt(), -1);
    }

    // A program's own INT 8 wants every tick.
    program(0x36, 0);
    pc::setvect(8, [] {});
    EXPECT_EQ(pc::ns_to_timer_interrupt(), periods(65536, 1));
    pc::setvect(8, nullptr);
    EXPECT_EQ(pc::ns_to_timer_interrupt(), -1);
    pc::setvect(8, saved_int8);
    pc::setvect(0x1C, count_user_tick);
    pc::outportb(0x43, 0x36);  // no divisor yet: no tick will come
    EXPECT_EQ(pc::ns_to_timer_interrupt(), -1);
}

// With no wait ending for it, the BIOS's count still comes out as the clock
// gives it, whenever it is next read and however long the program slept.
TEST_F(IntervalTimer, TheBiosCountIsBroughtUpToDateFromTheClockHoweverLongTheWait)
{
    pc::setvect(0x1C, saved_int1c);
    auto *midnight = static_cast<uint8_t *>(pc::MK_FP(0x40, 0x70));
    constexpr int64_t hour = 3600 * ns_per_second;
    // clang-format off
    struct {
        const char *how;
        uint16_t divisor;
        uint32_t from;  // the count before
        void (*after_an_hour)();  // what the program does once the hour has passed
    } cases[] = {
        {"at the next entry", 0, 1000, [] { pc::service_interrupts(); }},
        {"at a faster rate", 11932, 1000, [] { pc::service_interrupts(); }},
        {"across midnight", 0, pc::bios_timer::ticks_per_day - 10, [] { pc::clock(); }},
        // The count then goes on under the program's routine.
        {"when a program hooks INT 1Ch", 0, 1000, [] { pc::setvect(0x1C, count_user_tick); }},
        {"when a program hooks INT 8", 0, 1000, [] { pc::setvect(8, [] { ++user_ticks; }); }},
    };
    // clang-format on
    for (const auto &c : cases) {
        program(0x36, c.divisor);
        uint32_t divisor = c.divisor ? c.divisor : 65536;
        user_ticks = 0;
        *midnight = 0;
        set_bios_ticks(c.from);
        pc::test::advance_timer_clock(hour);
        c.after_an_hour();
        auto due = static_cast<uint32_t>(3600ULL * pc::interval_timer::input_hz / divisor);
        EXPECT_EQ(pc::bios_timer::ticks(), (c.from + due) % pc::bios_timer::ticks_per_day) << c.how;
        EXPECT_EQ(*midnight, c.from + due >= pc::bios_timer::ticks_per_day ? 1 : 0) << c.how;
        EXPECT_EQ(user_ticks, 0) << c.how;
        pc::setvect(8, saved_int8);
        pc::setvect(0x1C, saved_int1c);
    }

    // A key test that waited an hour for its key returns with the hour counted.
    program(0x36, 0);
    set_bios_ticks(1000);
    pc::test::queue_action([] {
        pc::test::advance_timer_clock(hour);
        pc::test::terminal_input("a");
    });
    while (!pc::kbhit()) {
    }
    EXPECT_EQ(pc::bios_timer::ticks(), 1000u + 65543u);
    pc::getch();
}

TEST_F(IntervalTimer, ANewModeStopsTheCountUntilItsDivisorIsWritten)
{
    pc::outportb(0x43, 0x36);
    pc::outportb(0x40, 0x9C);
    pc::test::advance_timer_clock(10 * ns_per_second);
    pc::service_interrupts();
    EXPECT_EQ(user_ticks, 0);
    pc::outportb(0x40, 0x2E);
    pc::test::advance_timer_clock(periods(11932, 2));
    pc::service_interrupts();
    EXPECT_EQ(user_ticks, 2);
}

TEST_F(IntervalTimer, TheBiosCountsTicksInItsDataAreaAndWrapsAtMidnight)
{
    pc::setvect(0x1C, saved_int1c);  // the BIOS's own, which just returns
    set_bios_ticks(1000);
    pc::test::timer_ticks(5);
    EXPECT_EQ(pc::bios_timer::ticks(), 1005u);
    auto *bytes = static_cast<uint8_t *>(pc::MK_FP(0x40, 0x6C));
    EXPECT_EQ(bytes[0], 0xED);  // 1005, low byte first
    EXPECT_EQ(bytes[1], 0x03);

    auto *midnight = static_cast<uint8_t *>(pc::MK_FP(0x40, 0x70));
    *midnight = 0;
    set_bios_ticks(pc::bios_timer::ticks_per_day - 1);
    pc::test::timer_ticks(1);
    EXPECT_EQ(pc::bios_timer::ticks(), 0u);
    EXPECT_EQ(*midnight, 1);

    pc::setvect(0x1C, nullptr);  // an empty vector is not called
    pc::test::timer_ticks(1);
    EXPECT_EQ(pc::bios_timer::ticks(), 1u);
}

// A routine that calls into the PC while more ticks are due, and one that
// chains to the routine it found, as a program's own tick routine does.
int depth = 0, deepest = 0, chained_calls = 0;
pc::interrupt_routine previous = nullptr;

void busy_tick()
{
    deepest = std::max(deepest, ++depth);
    pc::test::advance_timer_clock(periods(65536, 2));
    pc::kbhit();
    pc::clock();
    pc::test::timer_ticks(1);
    pc::service_interrupts();
    --depth;
}

void chaining_tick()
{
    ++chained_calls;
    if (previous)
        previous();
}

TEST_F(IntervalTimer, ATickRoutineIsNeverReenteredAndWhatCameMeanwhileWaits)
{
    depth = deepest = chained_calls = 0;
    previous = pc::getvect(0x1C);
    pc::setvect(0x1C, chaining_tick);
    pc::setvect(8, [] {
        pc::bios_timer::int8();
        busy_tick();
    });
    pc::test::timer_ticks(1);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(chained_calls, 1);
    EXPECT_EQ(user_ticks, 1);  // through the chain

    // The two clock ticks and the test tick that came during it: at the next entry.
    pc::setvect(8, pc::bios_timer::int8);
    pc::service_interrupts();
    EXPECT_EQ(chained_calls, 1 + 3);
    EXPECT_EQ(user_ticks, 1 + 3);
    pc::service_interrupts();
    EXPECT_EQ(chained_calls, 4);
}

}  // namespace
