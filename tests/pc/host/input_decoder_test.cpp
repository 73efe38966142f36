/*
 * Feeds terminal input bytes to an input_decoder and compares the key, mouse and terminal-answer
 * events that come out with hand-written lists. Small builders make the expected events. Bytes go
 * in through feed(), and time_out() then settles whatever is still unfinished; report_releases()
 * is set before feeding where presses and releases are wanted apart. Each case gets a decoder of
 * its own, so nothing left over from one can change the next. Two tables check exact results, and
 * the tests after them check the held state, endless input and random bytes.
 */
#include "pc/host/input_decoder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>

using pc::host::input_decoder;
using pc::host::input_event;
using pc::host::key_press;
using pc::host::mouse_report;

namespace {

// Code and make are given apart because they can differ: 'a' has 30 for both, but Ctrl+F1 has code
// 94 with make 59. An ascii of 0 stands for a key that gives no character.
input_event key(uint8_t ascii, uint8_t code, uint8_t make, bool grey = false, bool shift = false)
{
    // The type is left at its default, so a match with a decoded key relies on that default being
    // the key kind.
    input_event e;
    e.k = key_press{ascii, code, make, grey, shift};
    return e;
}
input_event grey(uint8_t code, uint8_t make, bool shift = false) { return key(0, code, make, true, shift); }
// Buttons are numbered 0 left, 1 right, 2 middle, which is not the order on the wire: a report
// with button 2 is expected here as 1, and one with 1 as 2. Column and row count from 1, just as
// they are sent.
input_event mouse(mouse_report::action_type action, uint8_t button, int column, int row)
{
    input_event e;
    e.type = input_event::mouse;
    e.m = mouse_report{action, button, column, row};
    return e;
}

// Feeds the chunks one after another, then lets the time-out pass.
input_event attributes(bool sixels)
{
    // True is expected only when 4 stands as a parameter of its own: 62;4;22 has it, while 64;14
    // does not, though the digit 4 occurs in it twice.
    input_event e;
    e.type = input_event::device_attributes;
    e.sixels = sixels;
    return e;
}

std::vector<input_event> decode(std::initializer_list<std::string> chunks, bool time_out = true)
{
    input_decoder d;
    std::vector<input_event> out;
    // Chunk borders stand for separate reads. The decoder keeps an unfinished sequence from one
    // call to the next, so "\x1b", "[", "1;5", "A" must give the single key that the joined bytes
    // give.
    for (const std::string &c : chunks)
        d.feed(c.data(), c.size(), out);
    // Without this step a lone Escape would give no event, since it may still be the start of a
    // sequence. It also turns a short unfinished sequence into plain keys: "\x1b[" becomes Escape
    // and '['.
    if (time_out)
        d.time_out(out);
    return out;
}

TEST(InputDecoder, BytesBecomeKeysAndMouseReports)
{
    // clang-format off
    struct {
        const char *name;
        // The strings behind each list live as long as the table because the struct is an
        // aggregate; a constructor taking the list would leave it pointing at destroyed strings. A
        // literal is split where a hex escape meets a hex digit, as in "\x1b" "1": written
        // together, the 1 would become part of the escape.
        std::initializer_list<std::string> chunks;
        // Order counts, and an empty list means that the bytes must give nothing. Input that is to
        // be dropped is mostly followed by an ordinary letter, which shows that decoding picks up
        // again at the right byte. Modifiers in a sequence are 1 plus Shift 1, Alt 2, Ctrl 4: in
        // "\x1b[1;5D" the 5 is Ctrl, so Left comes with code 115 and keeps make 75.
        std::vector<input_event> events;
    } cases[] = {
        {"letter", {"a"}, {key('a', 30, 30)}},
        {"capital needs Shift", {"A"}, {key('A', 30, 30, false, true)}},
        {"digit and symbol", {"1!"}, {key('1', 2, 2), key('!', 2, 2, false, true)}},
        {"space", {" "}, {key(' ', 57, 57)}},
        {"Enter", {"\r"}, {key(13, 28, 28)}},
        {"Tab", {"\t"}, {key(9, 15, 15)}},
        {"Backspace as DEL", {"\x7f"}, {key(8, 14, 14)}},
        {"Backspace as Ctrl-H", {"\x08"}, {key(8, 14, 14)}},
        {"Ctrl-A", {"\x01"}, {key(1, 30, 30)}},
        // With the terminal's own Ctrl-C and Ctrl-Z off, they come as these bytes:
        // keys like any other Ctrl+letter (Ctrl-Z is no Escape, 1Bh).
        {"Ctrl-C, Ctrl-Z", {"\x03\x1a"}, {key(3, 46, 46), key(0x1A, 44, 44)}},
        {"Ctrl-backslash, Ctrl-underscore", {"\x1c\x1f"}, {key(0x1C, 43, 43), key(0x1F, 12, 12)}},
        {"lone Escape after the time-out", {"\x1b"}, {key(27, 1, 1)}},
        {"two Escapes", {"\x1b\x1b"}, {key(27, 1, 1), key(27, 1, 1)}},
        {"Up", {"\x1b[A"}, {grey(72, 72)}},
        {"Down, SS3 form", {"\x1bOB"}, {grey(80, 80)}},
        {"Right, Left", {"\x1b[C\x1b[D"}, {grey(77, 77), grey(75, 75)}},
        {"Home, End", {"\x1b[H\x1b[F"}, {grey(71, 71), grey(79, 79)}},
        {"Home, End as tilde keys", {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}, {grey(71, 71), grey(79, 79), grey(71, 71), grey(79, 79)}},
        {"Insert, Delete", {"\x1b[2~\x1b[3~"}, {grey(82, 82), grey(83, 83)}},
        {"Page Up, Page Down", {"\x1b[5~\x1b[6~"}, {grey(73, 73), grey(81, 81)}},
        {"Ctrl+Left, Ctrl+Right", {"\x1b[1;5D\x1b[1;5C"}, {grey(115, 75), grey(116, 77)}},
        {"Shift+Up keeps the code", {"\x1b[1;2A"}, {grey(72, 72, true)}},
        {"Alt+Page Down", {"\x1b[6;3~"}, {grey(161, 81)}},
        // Alt with the grey cursor block: the BIOS extended codes 97h-A3h.
        {"Alt+Up, Alt+Down", {"\x1b[1;3A\x1b[1;3B"}, {grey(0x98, 72), grey(0xA0, 80)}},
        {"Alt+Left, Alt+Right", {"\x1b[1;3D\x1b[1;3C"}, {grey(0x9B, 75), grey(0x9D, 77)}},
        {"Alt+Home, Alt+End, also as tilde keys", {"\x1b[1;3H\x1b[1;3F\x1b[1;3~\x1b[4;3~"},
         {grey(0x97, 71), grey(0x9F, 79), grey(0x97, 71), grey(0x9F, 79)}},
        {"Alt+Page Up", {"\x1b[5;3~"}, {grey(0x99, 73)}},
        {"Alt+Insert, Alt+Delete", {"\x1b[2;3~\x1b[3;3~"}, {grey(0xA2, 82), grey(0xA3, 83)}},
        {"F1 to F4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {key(0, 59, 59), key(0, 60, 60), key(0, 61, 61), key(0, 62, 62)}},
        {"F5, F10, F11, F12", {"\x1b[15~\x1b[21~\x1b[23~\x1b[24~"}, {key(0, 63, 63), key(0, 68, 68), key(0, 133, 87), key(0, 134, 88)}},
        {"Shift+F1, Ctrl+F2", {"\x1b[1;2P\x1b[1;5Q"}, {key(0, 84, 59, false, true), key(0, 95, 60)}},
        {"Ctrl+F1, SS3 form", {"\x1bO5P"}, {key(0, 94, 59)}},
        // F11 and F12 have codes of their own, apart from F1-F10's: 85h-8Ch.
        {"Ctrl+F11, Ctrl+F12", {"\x1b[23;5~\x1b[24;5~"}, {key(0, 0x89, 87), key(0, 0x8A, 88)}},
        {"Shift+F11, Alt+F12", {"\x1b[23;2~\x1b[24;3~"}, {key(0, 0x87, 87, false, true), key(0, 0x8C, 88)}},
        {"keypad 5, CSI and SS3 forms", {"\x1b[E\x1bOE"}, {key(0, 76, 76), key(0, 76, 76)}},
        {"Ctrl+keypad 5", {"\x1b[1;5E"}, {key(0, 143, 76)}},
        // Alt alone composes on the keypad, so the key keeps its code; with Ctrl
        // as well, the Ctrl code. The keypad's arrows come as the grey ones.
        {"Alt+keypad 5", {"\x1b[1;3E"}, {key(0, 76, 76)}},
        {"Ctrl+Alt+keypad 5, Ctrl+Alt+Up", {"\x1b[1;7E\x1b[1;7A"}, {key(0, 0x8F, 76), grey(0x8D, 72)}},
        {"Shift+Tab", {"\x1b[Z"}, {key(0, 15, 15, false, true)}},
        {"Alt+x, Alt+1", {"\x1bx\x1b" "1"}, {key(0, 45, 45), key(0, 120, 2)}},
        {"UTF-8 into code page 437", {"\xc3\xa9\xe2\x96\x91"}, {key(0x82, 0, 0), key(0xB0, 0, 0)}},
        {"UTF-8 with no place in code page 437", {"\xe2\x82\xac" "b"}, {key('b', 48, 48)}},
        {"sequence split over reads", {"\x1b", "[", "1;5", "A"}, {grey(141, 72)}},
        {"UTF-8 split over reads", {"\xc3", "\xa9"}, {key(0x82, 0, 0)}},
        // An overlong form (an A in two, three or four bytes) would slip a
        // character past a filter of the bytes: none gives a key.
        {"overlong UTF-8 gives no key", {"\xc1\x81", "\xe0\x81\x81", "\xf0\x80\x81\x81", "b"}, {key('b', 48, 48)}},
        {"unknown sequence dropped", {"\x1b[I\x1b[99~z"}, {key('z', 44, 44)}},
        {"malformed sequence dropped at the stray byte", {"\x1b[12\x01q"}, {key(1, 30, 30), key('q', 16, 16)}},
        {"cut-short sequence after the time-out", {"\x1b["}, {key(27, 1, 1), key('[', 26, 26)}},
        {"overlong sequence dropped through its final byte", {"\x1b[" + std::string(300, '1') + "Ax"}, {key('x', 45, 45)}},
        {"overlong sequence in pieces", {"\x1b[", std::string(200, '1'), std::string(200, ';'), "1Ax"}, {key('x', 45, 45)}},
        {"mouse press and release", {"\x1b[<0;10;5M\x1b[<0;12;6m"},
         {mouse(mouse_report::press, 0, 10, 5), mouse(mouse_report::release, 0, 12, 6)}},
        {"right and middle buttons", {"\x1b[<2;1;1M\x1b[<1;80;25M"},
         {mouse(mouse_report::press, 1, 1, 1), mouse(mouse_report::press, 2, 80, 25)}},
        {"motion, with and without a button", {"\x1b[<35;30;8M\x1b[<32;31;8M"},
         {mouse(mouse_report::motion, 0, 30, 8), mouse(mouse_report::motion, 0, 31, 8)}},
        // The wheel as X's buttons 4 and 5, 3 and 4 from 0: a press alone, with Shift (4) too.
        {"wheel up and down", {"\x1b[<64;5;5M\x1b[<65;6;7M\x1b[<69;1;1M"},
         {mouse(mouse_report::press, 3, 5, 5), mouse(mouse_report::press, 4, 6, 7), mouse(mouse_report::press, 4, 1, 1)}},
        {"wheel sideways ignored", {"\x1b[<66;5;5M\x1b[<67;5;5M\x1b[<64;5;5m"}, {}},
        {"device attributes, with and without sixels", {"\x1b[?62;4;22c\x1b[?1;2c\x1b[?64;14c"},
         {attributes(true), attributes(false), attributes(false)}},
        {"mouse report split", {"\x1b[<0;1", "0;5M"}, {mouse(mouse_report::press, 0, 10, 5)}},
    };
    // clang-format on
    for (const auto &c : cases)
        EXPECT_EQ(decode(c.chunks), c.events) << c.name;
}

// Works on a copy of the event, so the plain builders can be wrapped in place. The tables pass
// false for stores only with Shift and Ctrl pressed or released as keys themselves.
input_event stroke(input_event e, key_press::stroke_kind kind, bool stores = true)
{
    e.k.stroke = kind;
    e.k.stores = stores;
    return e;
}

TEST(InputDecoder, KittyKeyboardProtocolGivesPressesAndReleases)
{
    // The flags in this answer are 0, yet an event is still expected: it tells that the terminal
    // answered, not which flags are on.
    input_event answer;
    answer.type = input_event::keyboard_protocol;
    EXPECT_EQ(decode({"\x1b[?0u"}), std::vector<input_event>{answer});

    // clang-format off
    struct {
        const char *name;
        // The form is key;modifiers:event;text, where event 2 is a repeat, 3 a release, and none a
        // press. In "\x1b[97;2;65u" the key is 97 ('a'), 2 is Shift and the text is 65, so 'A' is
        // expected with make 30. Its shift flag stays false, unlike that of a plain "A" byte, as
        // Shift comes as an event of its own.
        const char *bytes;
        std::vector<input_event> events;
    } cases[] = {
        {"press and release", "\x1b[97u\x1b[97;1:3u", {stroke(key('a', 30, 30), key_press::down), stroke(key('a', 30, 30), key_press::up)}},
        {"repeat", "\x1b[97;1:2u", {stroke(key('a', 30, 30), key_press::repeat)}},
        {"Shift is a key of its own", "\x1b[57441;2u\x1b[97;2;65u",
         {stroke(key(0, 0x2A, 0x2A), key_press::down, false), stroke(key('A', 30, 30), key_press::down)}},
        {"right Ctrl is grey", "\x1b[57448;5:3u", {stroke(key(0, 0x1D, 0x1D, true), key_press::up, false)}},
        // The same keys as the bytes 03h and 1Ah.
        {"Ctrl-C", "\x1b[99;5u", {stroke(key(3, 46, 46), key_press::down)}},
        {"Ctrl-Z", "\x1b[122;5u", {stroke(key(0x1A, 44, 44), key_press::down)}},
        {"Alt+x", "\x1b[120;3u", {stroke(key(0, 45, 45), key_press::down)}},
        {"Escape, Enter, Backspace", "\x1b[27u\x1b[13u\x1b[127u",
         {stroke(key(27, 1, 1), key_press::down), stroke(key(13, 28, 28), key_press::down), stroke(key(8, 14, 14), key_press::down)}},
        {"Up released", "\x1b[1;1:3A", {stroke(grey(72, 72), key_press::up)}},
        {"Delete pressed", "\x1b[3~", {stroke(grey(83, 83), key_press::down)}},
        {"keypad 5", "\x1b[57404u", {stroke(key('5', 76, 76), key_press::down)}},
        {"keypad Home, Ctrl+Left, Begin with Num Lock off", "\x1b[57423u\x1b[57417;5u\x1b[57427u",
         {stroke(key(0, 71, 71), key_press::down), stroke(key(0, 115, 75), key_press::down),
          stroke(key(0, 76, 76), key_press::down)}},
        // KP_LEFT to KP_BEGIN with Ctrl+Alt (modifiers 7): the keypad's Ctrl codes, no prefix.
        {"keypad arrows with Ctrl+Alt", "\x1b[57417;7u\x1b[57418;7u\x1b[57419;7u\x1b[57420;7u",
         {stroke(key(0, 0x73, 75), key_press::down), stroke(key(0, 0x74, 77), key_press::down),
          stroke(key(0, 0x8D, 72), key_press::down), stroke(key(0, 0x91, 80), key_press::down)}},
        {"keypad Page Up, Page Down, Home, End with Ctrl+Alt", "\x1b[57421;7u\x1b[57422;7u\x1b[57423;7u\x1b[57424;7u",
         {stroke(key(0, 0x84, 73), key_press::down), stroke(key(0, 0x76, 81), key_press::down),
          stroke(key(0, 0x77, 71), key_press::down), stroke(key(0, 0x75, 79), key_press::down)}},
        {"keypad Insert, Delete, Begin with Ctrl+Alt", "\x1b[57425;7u\x1b[57426;7u\x1b[57427;7u",
         {stroke(key(0, 0x92, 82), key_press::down), stroke(key(0, 0x93, 83), key_press::down),
          stroke(key(0, 0x8F, 76), key_press::down)}},
        {"keypad Up with Alt keeps its code", "\x1b[57419;3u", {stroke(key(0, 72, 72), key_press::down)}},
        {"a key with no place", "\x1b[57376u", {}},
    };
    // clang-format on
    for (const auto &c : cases) {
        input_decoder d;
        // Must come before the bytes. With it, "\x1b[3~" is expected as a Delete marked down,
        // where the table of the plain test expects the same bytes with the stroke left at its
        // default.
        d.report_releases(true);
        std::vector<input_event> out;
        // No time-out follows, so each sequence has to give its events from feed() alone.
        // Measuring with strlen needs bytes without a NUL, which holds for the whole table.
        d.feed(c.bytes, std::strlen(c.bytes), out);
        EXPECT_EQ(out, c.events) << c.name;
    }
}

TEST(InputDecoder, EscapeWaitsForTheTimeOut)
{
    input_decoder d;
    std::vector<input_event> out;
    d.feed("\x1b", 1, out);
    EXPECT_TRUE(out.empty());
    // The empty list alone could also mean that the Escape was lost; pending() shows that it is
    // held and that a time-out is still due.
    EXPECT_TRUE(d.pending());
    d.feed("[B", 2, out);  // it was the start of a sequence after all
    // Only Down may appear: once the held Escape turns out to begin a sequence, it must not come
    // as a key too.
    EXPECT_EQ(out, std::vector<input_event>{grey(80, 80)});
    EXPECT_FALSE(d.pending());
}

// A sequence that never ends, as a broken or hostile sender gives it: only a
// bounded part of it is ever kept, so a time-out gives no flood of keys, and
// what follows its end is read as usual.
TEST(InputDecoder, EndlessSequenceIsDroppedAsItComes)
{
    // A semicolon separates parameters and cannot end a sequence, so however many arrive, the
    // decoder is still inside the same one.
    const std::string parameters(4096, ';');
    // Both ways out are tried: a time-out in mid-sequence, and the final byte arriving at last.
    for (bool pause : {false, true}) {
        input_decoder d;
        std::vector<input_event> out;
        d.feed("\x1b[", 2, out);
        for (int i = 0; i < 1024; ++i)  // 4 MiB
            d.feed(parameters.data(), parameters.size(), out);
        EXPECT_TRUE(d.pending()) << pause;  // the time-out still ends it
        // A time-out here must give no keys at all, unlike the one after a bare "\x1b[", which
        // gives Escape and '['. The 'A' of the other branch must vanish with its sequence and not
        // come as a letter.
        if (pause)
            d.time_out(out);
        else
            d.feed("A", 1, out);  // its final byte
        EXPECT_FALSE(d.pending()) << pause;
        d.feed("b\x1b[B", 4, out);
        // The letter and the arrow show that neither the dropped text nor a half-read state is
        // left behind. The outer parentheses keep the comma inside the braces from splitting the
        // macro's arguments.
        EXPECT_EQ(out, (std::vector<input_event>{key('b', 48, 48), grey(80, 80)})) << pause;
    }
}

TEST(InputDecoder, RandomBytesNeverBreakIt)
{
    // The seed is fixed, so a failing round comes back with the same bytes on the next run.
    std::mt19937 random(2026);
    for (int round = 0; round < 2000; ++round) {
        input_decoder d;
        std::vector<input_event> out;
        // Lengths run from 0 to 63. An empty string skips the feeding loop and tests a time-out on
        // an untouched decoder.
        std::string bytes(static_cast<size_t>(random() % 64), '\0');
        // Three bytes in four may have any value; the fourth is drawn from 19 characters that
        // build sequences, as evenly random bytes would seldom form one. The modulus equals the
        // number of those characters, which leaves out the literal's closing NUL.
        for (char &b : bytes)
            b = static_cast<char>(random() % 4 ? random() % 256 : "\x1b[<;0123456789~MmAO"[random() % 19]);
        for (size_t at = 0; at < bytes.size();) {
            // Pieces of 1 to 8 bytes, cut to what remains, put read borders at random places
            // inside sequences. As n is at least 1, the loop ends exactly at the string's end.
            size_t n = std::min<size_t>(bytes.size() - at, 1 + random() % 8);
            d.feed(bytes.data() + at, n, out);
            at += n;
        }
        // Whatever the bytes were, one time-out has to leave nothing pending.
        d.time_out(out);
        EXPECT_FALSE(d.pending());
        for (const input_event &e : out)
            if (e.type == input_event::mouse) {
                // Random digits can spell a 0 for the column or row. No event may carry it, since
                // positions count from 1 and code that subtracts 1 would get a negative cell.
                EXPECT_GE(e.m.column, 1);
                EXPECT_GE(e.m.row, 1);
            }
    }
}

}  // namespace
