// The keyboard and its controller: each key press from the host becomes set-1
// scan codes (Shift around it when needed, E0h before grey keys, a release after
// the press, since a terminal reports none) that reach port 60h one at a time,
// each with a keyboard interrupt (INT 9).
//
// The BIOS's own INT 9 routine turns a key's make code into a keyboard-buffer
// entry. The character comes with the key from the host (which knows what was
// typed) instead of from a translation table of shift states.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc::keyboard_controller {

struct key {
    uint8_t ascii;       // the BIOS entry: character, or 0 for an extended key
    uint8_t code;        // the BIOS entry's high byte
    uint8_t make;        // set-1 make code; 0 for a character no key of the layout gives
    bool grey;           // announced with E0h
    bool shift;          // Shift held around it (a tap only)
    bool stores = true;  // its make code makes a BIOS entry
};

// A press and its release at once, for terminals that report no releases.
void press(const key &k);
// The two edges apart, from a terminal that reports releases; a held key
// repeats with further key_down calls, as the keyboard's typematic did.
void key_down(const key &k);
void key_up(const key &k);

// Delivers the waiting bytes through INT 9; each stays at port 60h while its
// interrupt routine runs. A key meant for a full BIOS buffer waits, and so do
// the bytes after it.
void deliver();
size_t backlog();  // bytes still waiting

uint8_t data_port();  // what port 60h reads
// The BIOS entry that belongs with the byte at port 60h, if it is a make code.
bool entry_for_current_byte(uint16_t &entry);

}  // namespace pc::keyboard_controller

namespace pc::test {
// Raw scan-code bytes, as a keyboard held down or released would send them.
void keyboard_bytes(const uint8_t *bytes, int count);
}  // namespace pc::test
