#include "pc/bios/keyboard_controller.h"

#include "pc/bios/bios_keyboard.h"
#include "pc/bios/interrupts.h"

#include <deque>

namespace pc::keyboard_controller {
namespace {

constexpr uint8_t prefix = 0xE0;
constexpr uint8_t left_shift = 0x2A;
constexpr uint8_t release = 0x80;

struct byte_in_transit {
    uint8_t value;
    bool has_entry;  // a make code that the BIOS turns into this entry
    uint16_t entry;
    bool direct = false;  // an entry without a key, stored in its turn
};

std::deque<byte_in_transit> &waiting()
{
    static std::deque<byte_in_transit> bytes;
    return bytes;
}
byte_in_transit latched{0, false, 0};

void queue(uint8_t value) { waiting().push_back({value, false, 0}); }

}  // namespace

void key_down(const key &k)
{
    if (k.make == 0) {
        // No key gives it (a character typed through the terminal's own means):
        // it reaches the BIOS buffer without a scan code, as Alt and the keypad did.
        if (k.stores)
            waiting().push_back({0, true, static_cast<uint16_t>(k.code << 8 | k.ascii), true});
        return;
    }
    if (k.grey)
        queue(prefix);
    waiting().push_back({k.make, k.stores, static_cast<uint16_t>(k.code << 8 | k.ascii)});
}

void key_up(const key &k)
{
    if (k.make == 0)
        return;
    if (k.grey)
        queue(prefix);
    queue(static_cast<uint8_t>(k.make | release));
}

void press(const key &k)
{
    bool shifted = k.shift && k.make != 0;
    if (shifted)
        queue(left_shift);
    key_down(k);
    key_up(k);
    if (shifted)
        queue(static_cast<uint8_t>(left_shift | release));
}

void deliver()
{
    while (!waiting().empty()) {
        const byte_in_transit &next = waiting().front();
        interrupt_routine routine = getvect(9);
        // Keys the BIOS has no room for wait here, so typed-ahead or piped keys
        // come in their order as the program reads them, instead of being lost.
        if (next.has_entry && routine == bios_keyboard::int9 && bios_keyboard::full())
            return;
        byte_in_transit b = next;
        waiting().pop_front();
        if (b.direct) {
            bios_keyboard::store(b.entry);
            continue;
        }
        latched = b;
        if (routine)
            routine();
    }
}

size_t backlog() { return waiting().size(); }

uint8_t data_port() { return latched.value; }

bool entry_for_current_byte(uint16_t &entry)
{
    entry = latched.entry;
    return latched.has_entry;
}

}  // namespace pc::keyboard_controller

namespace pc::test {
void keyboard_bytes(const uint8_t *bytes, int count)
{
    for (int i = 0; i < count; ++i)
        keyboard_controller::queue(bytes[i]);
}
}  // namespace pc::test
