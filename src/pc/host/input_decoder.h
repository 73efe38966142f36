// Terminal input as the PC's keyboard and mouse would have produced it: a pure
// decoder from bytes (and time-outs) to key presses and mouse reports.
//
// It reads xterm-style CSI and SS3 keys with modifiers, tells a lone Escape from
// the start of a sequence by a short time-out, decodes UTF-8 into code page 437
// where the character exists, and reads SGR (1006) mouse reports.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc::host {

// A key as the BIOS would have stored it, and the key on the keyboard that made it.
struct key_press {
    uint8_t ascii = 0;   // the character (code page 437), 0 for an extended key
    uint8_t code = 0;    // the BIOS entry's high byte: the scan code, or the extended code
    uint8_t make = 0;    // the set-1 make code of the key struck, 0 when no key gives it
    bool grey = false;   // the key is announced with the prefix byte E0h
    bool shift = false;  // a Shift key was held with it
    // A terminal without release reports gives taps: a press and its release at
    // once. One with them (the kitty keyboard protocol) gives each edge apart.
    enum stroke_kind : uint8_t { tap, down, repeat, up };
    stroke_kind stroke = tap;
    bool stores = true;  // it makes a BIOS buffer entry (Shift, Ctrl, Alt, the locks make none)
    bool operator==(const key_press &) const = default;
};

struct mouse_report {
    enum action_type : uint8_t { press, release, motion };
    action_type action = motion;
    uint8_t button = 0;       // 0 left, 1 right, 2 middle; 3, 4 a wheel notch up, down (pressed alone)
    int column = 1, row = 1;  // text cells, from 1
    bool operator==(const mouse_report &) const = default;
};

struct input_event {
    // keyboard_protocol: the terminal answered that it has the kitty keyboard protocol.
    // device_attributes: its answer to the primary device attributes query, the last answer
    // the program waits for.
    enum type_kind : uint8_t { key, mouse, keyboard_protocol, device_attributes };
    type_kind type = key;
    key_press k;
    mouse_report m;
    bool sixels = false;  // device_attributes: the terminal says it draws sixels (attribute 4)
    bool operator==(const input_event &) const = default;
};

class input_decoder {
public:
    // Decodes what it can; an unfinished sequence waits for more bytes.
    void feed(const char *data, size_t size, std::vector<input_event> &out);
    // No byte came within the time-out (escape_wait.h): what is pending is taken
    // as typed keys, a lone Escape above all.
    void time_out(std::vector<input_event> &out);
    bool pending() const { return !held_.empty() || dropping_; }
    // The terminal reports releases (the kitty keyboard protocol is on): a key
    // sequence without a stroke type is a press, its release comes later.
    void report_releases(bool on) { releases_reported_ = on; }

    // An unfinished sequence longer than this is no key nor report: it is dropped
    // as it comes instead of being kept, and scanned, until it ends.
    static constexpr size_t longest_sequence = 256;

private:
    void decode(std::vector<input_event> &out, bool final);
    size_t decode_escape(size_t at, std::vector<input_event> &out, bool final);
    size_t decode_utf8(size_t at, std::vector<input_event> &out, bool final);
    std::string held_;
    bool releases_reported_ = false;
    bool dropping_ = false;  // inside a sequence too long to keep
};

// The key press for a code page 437 character typed alone (US layout).
key_press key_for_character(uint8_t c);

// Unicode to code page 437, -1 when the character has no place there.
int cp437_from_unicode(uint32_t code_point);

}  // namespace pc::host
