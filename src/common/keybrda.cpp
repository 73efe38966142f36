/*
 * Serves the keyboard interrupt and hands its keys to the main program through a ring buffer.
 * KeyBoard reads a byte from the controller, updates the pressed and released tables under the key
 * number, and queues a code that also carries the shift state. GetKey takes codes out in order and
 * translates them through TOASCII. As the interrupt can come between any two steps of the reader,
 * each side moves only its own index.
 */
#include "common/keybrda.h"

#include "common/keyboard.h"
#include "pc/bios/ports.h"

uint8_t key_press[256] = {};
uint8_t key_release[256] = {};
uint8_t keynumpress = 0;
uint8_t scan_key = 0;
uint8_t keylast = 0;
uint8_t E0FLAG = 0;
uint8_t KEYBUFFER[256] = {};
// Equal indexes mean an empty ring. Both are 8 bits wide, so they wrap from 255 to 0 just as the
// 256-entry buffer needs.
uint8_t KEYHEAD = 0;
uint8_t KEYTAIL = 0;
uint8_t KEYREPEAT[256] = {};

// Unshifted characters by scan code, then the shifted ones by scan code + 128.
// clang-format off
const uint8_t TOASCII[256] = {
    // 0-15: -, Escape, digits, - =, Backspace, Tab
    0, 27, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '=', 14, 15,
    // 16-31: top letter row, [ ], Enter, Ctrl, a s
    'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']', 13, 0, 'a', 's',
    // 32-47
    'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0, '\\', 'z', 'x', 'c', 'v',
    // 48-63: ... Space, Caps Lock, F1-F5
    'b', 'n', 'm', ',', '.', '/', 0, 0, 0, 32, 0, 1, 2, 3, 4, 5,
    // 64-79: F6-F10, Num Lock, Scroll Lock, keypad
    6, 7, 8, 9, 10, 0, 0, 24, 25, 26, '-', 21, 22, 23, 0, 18,
    // 80-95: keypad, F11, F12
    19, 20, 16, 17, 0, 0, 0, 11, 12, 0, 0, 0, 0, 0, 0, 0,
    // 96-127
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 128-143: shifted
    0, 27, '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+', 14, 15,
    // 144-159
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '{', '}', 13, 0, 'A', 'S',
    // 160-175
    'D', 'F', 'G', 'H', 'J', 'K', 'L', ':', '"', '~', 0, '|', 'Z', 'X', 'C', 'V',
    // 176-191
    'B', 'N', 'M', '<', '>', '?', 0, 0, 0, 32, 0, 1, 2, 3, 4, 5,
    // 192-207
    6, 7, 8, 9, 10, 0, 0, 24, 25, 26, '-', 21, 22, 23, 0, 18,
    // 208-223
    19, 20, 16, 17, 0, 0, 0, 11, 12, 0, 0, 0, 0, 0, 0, 0,
    // 224-255
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

void KeyBoard()
{
    uint8_t byte = pc::inportb(0x60);
    if (byte >= 0xE0) {
        E0FLAG = 128;
    } else {
        // The prefix adds 128 to the one key that follows it: E0h and then 47h give 71 + 128 =
        // 199, which is key_home. The top bit of the byte marks a release, so 9Eh is key 30 going
        // up.
        uint8_t key = static_cast<uint8_t>((byte & 0x7F) + E0FLAG);
        E0FLAG = 0;
        if (byte & 0x80) {
            --keynumpress;
            key_press[key] = 0;
            key_release[key] = 1;
            KEYREPEAT[key] = 0;
        } else {
            // A held key sends its press code over and over; only the first one counts as another
            // key down.
            if (!key_press[key])
                ++keynumpress;
            key_press[key] = 1;
            key_release[key] = 0;
            // Shift selects the upper half of TOASCII: key 30 is 'a' and code 158 is 'A'. For a
            // prefixed key the sum wraps in 8 bits, so 199 with Shift becomes 71.
            uint8_t code = static_cast<uint8_t>(
                key + ((key_press[key_scan_left_shift] || key_press[key_scan_right_shift]) ? 128 : 0));
            // One slot stays free so that a full ring does not look empty, which leaves room for
            // 255 codes. When it is full the code is dropped, but the key tables are already up to
            // date.
            if (static_cast<uint8_t>(KEYHEAD + 1) != KEYTAIL) {
                KEYBUFFER[KEYHEAD] = code;
                ++KEYHEAD;
                if (KEYREPEAT[key] < 2)
                    ++KEYREPEAT[key];
            }
        }
    }
    // Tells the interrupt controller that the interrupt is finished; without it no further
    // keyboard interrupt would arrive.
    pc::outportb(0x20, 0x20);
}

int GetKey()
{
    uint8_t code = 0;
    if (KEYTAIL != KEYHEAD) {
        code = KEYBUFFER[KEYTAIL];
        ++KEYTAIL;
        if (code == key_escape && KEYREPEAT[key_escape] == 2)
            code = 0;  // a held Escape gives one Escape
    }
    scan_key = code;
    // Code 0 translates to 0, so an empty ring gives 0. So does a key with no character, and then
    // scan_key still tells which key it was.
    keylast = TOASCII[code];
    return keylast;
}

void ClearKeys()
{
    // Drops the waiting codes but leaves the tables of held keys alone.
    KEYTAIL = KEYHEAD;
    keylast = 0;
    scan_key = 0;
}
