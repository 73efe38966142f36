/*
 * A ring of key entries that int9() fills through store() and read() empties; head is the next
 * entry to take, tail the next free place.
 */
#include "pc/bios/bios_keyboard.h"

#include "pc/bios/keyboard_controller.h"
#include "pc/bios/ports.h"

namespace pc::bios_keyboard {
namespace {

constexpr int buffer_size = 16;  // one place stays free, so 15 keys fit, as in the BIOS data area
uint16_t buffer[buffer_size];
int head = 0, tail = 0;
uint32_t taken = 0;

}  // namespace

void int9()
{
    (void)inportb(0x60);
    uint16_t entry;
    if (keyboard_controller::entry_for_current_byte(entry))
        store(entry);
    // Acknowledges the interrupt even when the byte gave no entry.
    outportb(0x20, 0x20);
}

void store(uint16_t entry)
{
    int next = (tail + 1) % buffer_size;
    // Equal indices mean empty, so with head 0 and tail 15 the entry is dropped rather than making
    // a full buffer look empty.
    if (next == head)
        return;
    buffer[tail] = entry;
    tail = next;
}

bool available() { return head != tail; }

bool full() { return (tail + 1) % buffer_size == head; }

uint16_t read()
{
    if (!available())
        return 0;
    uint16_t entry = buffer[head];
    head = (head + 1) % buffer_size;
    ++taken;
    return entry;
}

uint32_t entries_read() { return taken; }

void clear() { head = tail = 0; }

}  // namespace pc::bios_keyboard
