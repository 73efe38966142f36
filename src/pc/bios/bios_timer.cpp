/*
 * Keeps the tick count only in the PC's memory, low byte first, so int8 and count go on from
 * whatever a program has written there.
 */
#include "pc/bios/bios_timer.h"

#include "pc/bios/interrupts.h"
#include "pc/hw/memory.h"

#include <cstring>
#include <ctime>

namespace pc::bios_timer {
namespace {

void *tick_count() { return MK_FP(0x40, 0x6C); }
uint8_t *midnight_flag() { return static_cast<uint8_t *>(MK_FP(0x40, 0x70)); }

void store(uint32_t count)
{
    uint8_t bytes[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                        static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
    std::memcpy(tick_count(), bytes, 4);
}

}  // namespace

uint32_t ticks()
{
    uint8_t bytes[4];
    std::memcpy(bytes, tick_count(), 4);
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The tick is acknowledged at the interrupt controller when this returns.
void int8()
{
    uint32_t count = ticks() + 1;
    if (count >= ticks_per_day) {
        count = 0;
        *midnight_flag() = 1;
    }
    // Stored before INT 1Ch is raised, so a user routine that reads the count sees this tick
    // included.
    store(count);
    if (interrupt_routine user = getvect(0x1C))
        user();
}

void int1c() {}

// An empty INT 1Ch vector passes, since int8 skips it; an empty INT 8 does not, as no tick would
// then be counted.
bool only_counting()
{
    interrupt_routine user = getvect(0x1C);
    return getvect(8) == int8 && (!user || user == int1c);
}

void count(uint64_t n)
{
    uint64_t count = ticks() + n;
    if (count >= ticks_per_day) {
        // A remainder, not zero, since n may pass midnight by many ticks: 1573030 + 20 leaves 10.
        count %= ticks_per_day;
        *midnight_flag() = 1;
    }
    store(static_cast<uint32_t>(count));
}

void power_on()
{
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    long seconds = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    // Multiplied in 64 bits before dividing, as the product outgrows 32: noon, 43200 seconds,
    // gives 786520.
    store(static_cast<uint32_t>(seconds * static_cast<uint64_t>(ticks_per_day) / 86400));
}

}  // namespace pc::bios_timer
