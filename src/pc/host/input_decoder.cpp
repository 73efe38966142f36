#include "pc/host/input_decoder.h"

#include <cstdio>
#include <cstring>

namespace pc::host {
namespace {

constexpr char esc = 0x1B;

// Make codes of the US layout for the printable characters 20h-7Eh; bit 7 set
// means the character needs Shift.
constexpr uint8_t needs_shift = 0x80;
// clang-format off
constexpr uint8_t ascii_keys[95] = {
    57,                                     // space
    2 | 0x80, 40 | 0x80, 4 | 0x80, 5 | 0x80, 6 | 0x80, 8 | 0x80, 40, 10 | 0x80, 11 | 0x80, 9 | 0x80, 13 | 0x80,  // !"#$%&'()*+
    51, 12, 52, 53,                         // , - . /
    11, 2, 3, 4, 5, 6, 7, 8, 9, 10,         // 0-9
    39 | 0x80, 39, 51 | 0x80, 13, 52 | 0x80, 53 | 0x80, 3 | 0x80,  // : ; < = > ? @
    30 | 0x80, 48 | 0x80, 46 | 0x80, 32 | 0x80, 18 | 0x80, 33 | 0x80, 34 | 0x80, 35 | 0x80, 23 | 0x80,  // A-I
    36 | 0x80, 37 | 0x80, 38 | 0x80, 50 | 0x80, 49 | 0x80, 24 | 0x80, 25 | 0x80, 16 | 0x80, 19 | 0x80,  // J-R
    31 | 0x80, 20 | 0x80, 22 | 0x80, 47 | 0x80, 17 | 0x80, 45 | 0x80, 21 | 0x80, 44 | 0x80,            // S-Z
    26, 43, 27, 7 | 0x80, 12 | 0x80, 41,    // [ \ ] ^ _ `
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // a-z
    26 | 0x80, 43 | 0x80, 27 | 0x80, 41 | 0x80,  // { | } ~
};
// clang-format on

uint8_t letter_make(char lower) { return ascii_keys[lower - 0x20] & 0x7F; }

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4.
struct modifiers {
    bool shift = false, alt = false, ctrl = false;
};
modifiers from_parameter(int p)
{
    modifiers m;
    if (p > 1) {
        m.shift = (p - 1) & 1;
        m.alt = (p - 1) & 2;
        m.ctrl = (p - 1) & 4;
    }
    return m;
}

// The grey cursor block: make code and the extended codes with Ctrl and with Alt.
struct cursor_key {
    uint8_t make, ctrl_code, alt_code;
};
constexpr cursor_key up{72, 141, 152}, down{80, 145, 160}, right{77, 116, 157}, left{75, 115, 155};
constexpr cursor_key home{71, 119, 151}, end{79, 117, 159}, page_up{73, 132, 153}, page_down{81, 118, 161};
constexpr cursor_key insert{82, 146, 162}, del{83, 147, 163};
// The keypad's 5, which only the keypad has; with Alt the keypad composes a
// character instead, so it keeps its own code.
constexpr cursor_key keypad_5{76, 143, 76};

key_press grey_key(const cursor_key &k, modifiers m)
{
    key_press p;
    p.make = k.make;
    p.grey = true;
    p.shift = m.shift;
    p.code = m.ctrl ? k.ctrl_code : m.alt ? k.alt_code : k.make;
    return p;
}

// The numeric keypad's twin of a grey key, with Num Lock off: the same codes, no prefix.
key_press keypad_key(const cursor_key &k, modifiers m)
{
    key_press p = grey_key(k, m);
    p.grey = false;
    if (m.alt && !m.ctrl)
        p.code = k.make;
    return p;
}

// F1 to F12, n from 1.
key_press function_key(int n, modifiers m)
{
    key_press p;
    p.shift = m.shift;
    if (n <= 10) {
        p.make = static_cast<uint8_t>(58 + n);
        int base = m.alt ? 104 : m.ctrl ? 94 : m.shift ? 84 : 59;
        p.code = static_cast<uint8_t>(base + n - 1);
    } else {
        p.make = static_cast<uint8_t>(87 + n - 11);
        int base = m.alt ? 139 : m.ctrl ? 137 : m.shift ? 135 : 133;
        p.code = static_cast<uint8_t>(base + n - 11);
    }
    return p;
}

// Alt with a character: Alt+letter and Alt+digit have extended codes of their own.
key_press alt_key(char c)
{
    key_press p = key_for_character(static_cast<uint8_t>(c));
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + 32);
    if (c >= 'a' && c <= 'z') {
        p.ascii = 0;
        p.code = letter_make(c);
    } else if (c >= '1' && c <= '9') {
        p.ascii = 0;
        p.code = static_cast<uint8_t>(120 + c - '1');
    } else if (c == '0' || c == '-' || c == '=') {
        p.ascii = 0;
        p.code = c == '0' ? 129 : c == '-' ? 130 : 131;
    }
    return p;
}

// CSI parameters: fields split by ";", each split by ":" into numbers (-1 where empty).
std::vector<std::vector<int>> split_parameters(const std::string &params)
{
    std::vector<std::vector<int>> fields(1, std::vector<int>(1, -1));
    for (char c : params) {
        if (c == ';') {
            fields.emplace_back(1, -1);
        } else if (c == ':') {
            fields.back().push_back(-1);
        } else if (c >= '0' && c <= '9') {
            int &n = fields.back().back();
            n = (n < 0 ? 0 : n) * 10 + (c - '0');
            if (n > 0x10FFFF)
                n = 0x10FFFF;
        }
    }
    return fields;
}

int field(const std::vector<std::vector<int>> &fields, size_t i, size_t sub, int otherwise)
{
    if (i >= fields.size() || sub >= fields[i].size() || fields[i][sub] < 0)
        return otherwise;
    return fields[i][sub];
}

// A key in the kitty keyboard protocol's own form, "CSI code;modifiers:event;text u".
bool kitty_key(int code, modifiers m, int text, key_press &k)
{
    struct special {
        int code;
        uint8_t ascii, make;
        bool grey, stores;
    };
    // clang-format off
    static const special specials[] = {
        {27, 27, 1, false, true},     {13, 13, 28, false, true},    {9, 9, 15, false, true},
        {127, 8, 14, false, true},    {57441, 0, 0x2A, false, false}, {57447, 0, 0x36, false, false},
        {57442, 0, 0x1D, false, false}, {57448, 0, 0x1D, true, false}, {57443, 0, 0x38, false, false},
        {57449, 0, 0x38, true, false}, {57358, 0, 0x3A, false, false}, {57360, 0, 0x45, false, false},
        {57359, 0, 0x46, false, false}, {57399, '0', 82, false, true}, {57400, '1', 79, false, true},
        {57401, '2', 80, false, true}, {57402, '3', 81, false, true},  {57403, '4', 75, false, true},
        {57404, '5', 76, false, true}, {57405, '6', 77, false, true},  {57406, '7', 71, false, true},
        {57407, '8', 72, false, true}, {57408, '9', 73, false, true},  {57409, '.', 83, false, true},
        {57410, '/', 53, true, true},  {57411, '*', 55, false, true},  {57412, '-', 74, false, true},
        {57413, '+', 78, false, true}, {57414, 13, 28, true, true},
    };
    // clang-format on
    // KP_LEFT to KP_BEGIN: the keypad with Num Lock off.
    static const cursor_key keypad[] = {left, right, up, down, page_up, page_down, home, end, insert, del, keypad_5};
    if (code >= 57417 && code <= 57427) {
        k = keypad_key(keypad[code - 57417], m);
        k.shift = false;  // Shift comes as a key of its own
        return true;
    }
    for (const special &s : specials)
        if (s.code == code) {
            k = key_press{s.ascii, s.make, s.make, s.grey, false};
            k.stores = s.stores;
            if (code == 9 && m.shift)
                k.ascii = 0;  // Shift+Tab
            return true;
        }
    if (code < 0x20 || code >= 0x7F)
        return false;  // no key of the US layout
    char base = static_cast<char>(code);
    if (m.alt) {
        k = alt_key(base);
        k.shift = false;
        return true;
    }
    k = key_for_character(static_cast<uint8_t>(base));
    k.shift = false;  // Shift comes as a key of its own
    if (m.ctrl && base >= 'a' && base <= 'z') {
        k.ascii = static_cast<uint8_t>(base - 'a' + 1);
    } else if (text > 0) {
        int c = cp437_from_unicode(static_cast<uint32_t>(text));
        k.ascii = c > 0 ? static_cast<uint8_t>(c) : 0;
    } else if (m.shift && base >= 'a' && base <= 'z') {
        k.ascii = static_cast<uint8_t>(base - 32);
    }
    return true;
}

void add_key(std::vector<input_event> &out, const key_press &k)
{
    input_event e;
    e.type = input_event::key;
    e.k = k;
    out.push_back(e);
}

// The key of a "CSI n ~" sequence, by n.
bool tilde_key(int n, modifiers m, key_press &k)
{
    switch (n) {
    // clang-format off
    case 1: case 7: k = grey_key(home, m); return true;
    case 2: k = grey_key(insert, m); return true;
    case 3: k = grey_key(del, m); return true;
    case 4: case 8: k = grey_key(end, m); return true;
    case 5: k = grey_key(page_up, m); return true;
    case 6: k = grey_key(page_down, m); return true;
    case 11: case 12: case 13: case 14: case 15: k = function_key(n - 10, m); return true;
    case 17: case 18: case 19: case 20: case 21: k = function_key(n - 11, m); return true;
    case 23: case 24: k = function_key(n - 12, m); return true;
    default: return false;
    }
    // clang-format on
}

// The key of a sequence ending in a letter (CSI or SS3).
bool letter_key(char final, modifiers m, key_press &k)
{
    switch (final) {
    // clang-format off
    case 'A': k = grey_key(up, m); return true;
    case 'B': k = grey_key(down, m); return true;
    case 'C': k = grey_key(right, m); return true;
    case 'D': k = grey_key(left, m); return true;
    case 'H': k = grey_key(home, m); return true;
    case 'F': k = grey_key(end, m); return true;
    case 'E': k = keypad_key(keypad_5, m); return true;
    case 'P': case 'Q': case 'R': case 'S': k = function_key(final - 'P' + 1, m); return true;
    case 'Z':  // Shift+Tab
        k = key_press{0, 15, 15, false, true};
        return true;
    default: return false;
    }
    // clang-format on
}

}  // namespace

key_press key_for_character(uint8_t c)
{
    key_press k;
    k.ascii = c;
    if (c >= 0x20 && c < 0x7F) {
        uint8_t key = ascii_keys[c - 0x20];
        k.make = key & 0x7F;
        k.shift = (key & needs_shift) != 0;
    } else if (c == 8 || c == 0x7F) {
        k.ascii = 8;
        k.make = 14;
    } else if (c == 9) {
        k.make = 15;
    } else if (c == 13) {
        k.make = 28;
    } else if (c == 27) {
        k.make = 1;
    } else if (c == 0) {  // Ctrl+2 (Ctrl+@)
        k.make = 3;
        k.code = 3;
        return k;
    } else if (c < 0x20) {  // Ctrl and the key of character c + 40h (a letter, \ ] ^ _)
        k.make = ascii_keys[c + 0x40 - 0x20] & 0x7F;
    }
    k.code = k.make;
    return k;
}

void input_decoder::feed(const char *data, size_t size, std::vector<input_event> &out)
{
    held_.append(data, size);
    decode(out, false);
}

void input_decoder::time_out(std::vector<input_event> &out) { decode(out, true); }

void input_decoder::decode(std::vector<input_event> &out, bool final)
{
    size_t at = 0;
    // The rest of a sequence too long to be a key: its parameters, then its final byte.
    while (dropping_ && at < held_.size()) {
        unsigned char c = static_cast<unsigned char>(held_[at]);
        if (c < 0x20 || c > 0x7E) {
            dropping_ = false;  // a stray byte ends it, and counts
            break;
        }
        ++at;
        if (c >= 0x40)
            dropping_ = false;
    }
    if (final)
        dropping_ = false;  // a pause ends it too
    while (at < held_.size()) {
        unsigned char c = static_cast<unsigned char>(held_[at]);
        size_t used;
        if (c == esc)
            used = decode_escape(at, out, final);
        else if (c >= 0x80)
            used = decode_utf8(at, out, final);
        else {
            add_key(out, key_for_character(c));
            used = 1;
        }
        if (used == 0)
            break;  // an unfinished sequence: wait for more
        at += used;
    }
    held_.erase(0, at);
}

// Bytes used from held_[at] (an Escape), 0 when the sequence is not complete yet.
size_t input_decoder::decode_escape(size_t at, std::vector<input_event> &out, bool final)
{
    const std::string &s = held_;
    size_t n = s.size() - at;
    if (n == 1) {
        if (!final)
            return 0;
        add_key(out, key_for_character(27));
        return 1;
    }
    char second = s[at + 1];
    if (second == '[' || second == 'O') {
        // Parameters, then one final byte 40h-7Eh.
        size_t end = at + 2;
        while (end < s.size() && static_cast<unsigned char>(s[end]) >= 0x20 &&
               static_cast<unsigned char>(s[end]) < 0x40)
            ++end;
        if (end >= s.size()) {
            if (end - at > longest_sequence) {
                dropping_ = !final;
                return end - at;  // no key is that long: what came of it is dropped
            }
            if (!final)
                return 0;
            // Cut short for good: an Escape, then the rest as typed characters.
            add_key(out, key_for_character(27));
            return 1;
        }
        char last = s[end];
        size_t used = end - at + 1;
        if (static_cast<unsigned char>(last) < 0x40 || static_cast<unsigned char>(last) > 0x7E)
            return end - at;  // a malformed sequence: dropped up to the stray byte
        if (used > longest_sequence)
            return used;  // dropped, as it would be when it came in pieces
        std::string params = s.substr(at + 2, end - at - 2);
        if (second == '[' && !params.empty() && params[0] == '<' && (last == 'M' || last == 'm')) {
            int b = 0, x = 0, y = 0;
            if (std::sscanf(params.c_str() + 1, "%d;%d;%d", &b, &x, &y) == 3 && x > 0 && y > 0) {
                input_event e;
                e.type = input_event::mouse;
                e.m.column = x;
                e.m.row = y;
                int which = b & 3;
                e.m.button = static_cast<uint8_t>(which == 1 ? 2 : which == 2 ? 1 : 0);
                if (b & 64) {
                    if (which > 1 || last != 'M')
                        return used;  // a wheel turned sideways: no such thing on this mouse
                    // A notch up or down, a press of X's buttons 4 and 5.
                    e.m.button = static_cast<uint8_t>(3 + which);
                    e.m.action = mouse_report::press;
                } else if (b & 32 || which == 3) {
                    e.m.action = mouse_report::motion;
                } else {
                    e.m.action = last == 'M' ? mouse_report::press : mouse_report::release;
                }
                out.push_back(e);
            }
            return used;
        }
        if (second == '[' && last == 'u' && !params.empty() && params[0] == '?') {
            input_event e;
            e.type = input_event::keyboard_protocol;
            out.push_back(e);
            return used;
        }
        if (second == '[' && last == 'c' && !params.empty() && params[0] == '?') {
            input_event e;
            e.type = input_event::device_attributes;
            for (const std::vector<int> &f : split_parameters(params.substr(1)))
                e.sixels = e.sixels || (!f.empty() && f[0] == 4);
            out.push_back(e);
            return used;
        }
        std::vector<std::vector<int>> fields = split_parameters(params);
        int first = field(fields, 0, 0, -1);
        // The modifier field may carry the kind of stroke: "CSI 1;1:3A" is Up released.
        int modifier = field(fields, 1, 0, second == 'O' && first > 0 ? first : 1);
        key_press k;
        bool known;
        if (last == 'u')
            known = first >= 0 && kitty_key(first, from_parameter(modifier), field(fields, 2, 0, -1), k);
        else if (last == '~')
            known = first >= 0 && tilde_key(first, from_parameter(modifier), k);
        else  // "CSI 1;5A", "CSI A", "SS3 5P"
            known = letter_key(last, from_parameter(modifier), k);
        if (known) {
            switch (field(fields, 1, 1, releases_reported_ ? 1 : -1)) {
            case 1: k.stroke = key_press::down; break;
            case 2: k.stroke = key_press::repeat; break;
            case 3: k.stroke = key_press::up; break;
            default: k.stroke = key_press::tap; break;
            }
            add_key(out, k);
        }
        return used;  // unknown sequences (focus reports and the like) are dropped
    }
    if (second == esc) {
        add_key(out, key_for_character(27));
        return 1;
    }
    unsigned char c = static_cast<unsigned char>(second);
    if (c >= 0x20 && c < 0x7F) {
        add_key(out, alt_key(second));
        return 2;
    }
    add_key(out, key_for_character(27));
    return 1;
}

// Bytes used from held_[at] (a lead byte), 0 when the character is not complete yet.
size_t input_decoder::decode_utf8(size_t at, std::vector<input_event> &out, bool final)
{
    unsigned char lead = static_cast<unsigned char>(held_[at]);
    size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
    if (length == 1)
        return 1;  // not a lead byte: dropped
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if (at + i >= held_.size())
            return final ? held_.size() - at : 0;
        unsigned char next = static_cast<unsigned char>(held_[at + i]);
        if ((next & 0xC0) != 0x80)
            return i;  // broken: what came so far is dropped
        code = code << 6 | (next & 0x3F);
    }
    // An overlong form (C0h and C1h never lead one at all) is no character.
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF)
        return length;
    int c = cp437_from_unicode(code);
    if (c > 0) {
        key_press k = key_for_character(static_cast<uint8_t>(c));
        if (c >= 0x80)
            k.make = k.code = 0;  // typed on no key of the US layout
        add_key(out, k);
    }
    return length;
}

}  // namespace pc::host
