/*
 * Tests the keyboard by two routes that share one keyboard object and interrupt vector 9. With the
 * BIOS routine on the vector, a key waits in the BIOS until keyboard.check() takes it and puts it
 * in either key_char or key_code. With KeyBoard installed, each scan code byte goes to that
 * handler, which updates the press tables and a ring that GetKey empties through TOASCII. The
 * state outlives a test, so SetUp clears it and TearDown puts the vector back.
 */
#include "common/keyboard.h"

#include "common/fileutil.h"
#include "common/keybrda.h"
#include "pc/bios/bios_keyboard.h"
#include "pc/bios/keyboard_controller.h"
#include "pc/bios/ports.h"
#include "pc/host/host.h"
#include "support/scripted_input.h"
#include "support/temp_dir.h"

#include <cstring>
#include <gtest/gtest.h>

namespace key = testing_support::key;
using testing_support::read_text;
using testing_support::temp_dir;

namespace {

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::test::force_headless_host();
        pc::bios_keyboard::clear();
    }
    // Keybrda inherits this, so the handler its SetUp installs is removed even after a failed
    // test.
    void TearDown() override { keyboard.destroy(); }
    void extended(uint8_t code) { pc::keyboard_controller::press({0, code, code, false, false}); }
};

TEST_F(Keyboard, CheckGivesCharactersAndKeyCodes)
{
    using getter = int (KEYBOARD_TYPE::*)();
    // Exactly one of key_char and key_code is set in each row. Home, End, Page Up, Page Down,
    // Insert and Delete report their scan code plus 128 (Home 71 + 128 = 199), while the arrows
    // keep the bare code. The UTF-8 pair C3 A9 becomes the single code page 437 byte 0x82, stored
    // as 130 and not sign-extended.
    struct {
        const char *name;
        const char *typed;
        int16_t key_char, key_code;
        getter true_getter;  // the one getter that answers yes, if any
    } cases[] = {
        {"a", "a", 97, 0, nullptr},
        {"Escape", "\x1b", 0, 1, &KEYBOARD_TYPE::get_esc_state},
        {"Backspace", "\x7f", 0, 14, &KEYBOARD_TYPE::get_bs_state},
        {"Tab", "\t", 0, 15, nullptr},
        {"Enter", "\r", 0, 28, &KEYBOARD_TYPE::get_enter_state},
        {"Home", "\x1b[H", 0, 199, &KEYBOARD_TYPE::get_home_state},
        {"Up", "\x1b[A", 0, 72, &KEYBOARD_TYPE::get_up_state},
        {"Page Up", "\x1b[5~", 0, 201, &KEYBOARD_TYPE::get_pgup_state},
        {"Left", "\x1b[D", 0, 75, &KEYBOARD_TYPE::get_left_state},
        {"Right", "\x1b[C", 0, 77, &KEYBOARD_TYPE::get_right_state},
        {"End", "\x1b[F", 0, 207, &KEYBOARD_TYPE::get_end_state},
        {"Down", "\x1b[B", 0, 80, &KEYBOARD_TYPE::get_down_state},
        {"Page Down", "\x1b[6~", 0, 209, &KEYBOARD_TYPE::get_pgdn_state},
        {"Insert", "\x1b[2~", 0, 210, nullptr},
        {"Delete", "\x1b[3~", 0, 211, &KEYBOARD_TYPE::get_del_state},
        {"F1", "\x1bOP", 0, 59, nullptr},
        {"Alt+x", "\x1bx", 0, 45, nullptr},
        {"code page 437 letter", "\xc3\xa9", 0x82, 0, nullptr},
    };
    const getter all[] = {
        &KEYBOARD_TYPE::get_del_state,   &KEYBOARD_TYPE::get_bs_state,   &KEYBOARD_TYPE::get_enter_state,
        &KEYBOARD_TYPE::get_up_state,    &KEYBOARD_TYPE::get_down_state, &KEYBOARD_TYPE::get_left_state,
        &KEYBOARD_TYPE::get_right_state, &KEYBOARD_TYPE::get_home_state, &KEYBOARD_TYPE::get_end_state,
        &KEYBOARD_TYPE::get_pgup_state,  &KEYBOARD_TYPE::get_pgdn_state, &KEYBOARD_TYPE::get_esc_state};
    for (const auto &c : cases) {
        pc::test::terminal_input(c.typed);
        keyboard.check();
        EXPECT_EQ(keyboard.key_char, c.key_char) << c.name;
        EXPECT_EQ(keyboard.key_code, c.key_code) << c.name;
        // Every getter is asked for every key, so one that also answers for a neighbour's key
        // fails. A row with nullptr expects 0 from all of them.
        for (getter g : all)
            EXPECT_EQ((keyboard.*g)(), g == c.true_getter ? 1 : 0) << c.name;
    }
    // The last row left key_char at 0x82, so the zero below shows that an empty poll clears the
    // old key.
    keyboard.check();  // nothing waiting
    EXPECT_EQ(keyboard.key_char, 0);
    EXPECT_EQ(keyboard.key_code, 0);
}

TEST_F(Keyboard, ExtendedCodesWithTheirExceptions)
{
    // 74 and 76 become the characters '+' and '5' instead of key codes; 71 and 82 get 128 added,
    // and 59 and 156 pass unchanged.
    struct {
        uint8_t code;
        int16_t key_char, key_code;
    } cases[] = {{74, 43, 0}, {76, 53, 0}, {59, 0, 59}, {71, 0, 199}, {82, 0, 210}, {156, 0, 156}};
    for (const auto &c : cases) {
        extended(c.code);
        keyboard.check();
        EXPECT_EQ(keyboard.key_char, c.key_char) << int(c.code);
        EXPECT_EQ(keyboard.key_code, c.key_code) << int(c.code);
    }
    // Reads the key_code left by the last row, so 156 has to stay last in the table.
    EXPECT_EQ(keyboard.get_enter_state(), 1);  // 156: the keypad's Enter
}

TEST_F(Keyboard, KeysComeOneAPoll)
{
    pc::test::terminal_input((key::down + "x").c_str());
    keyboard.check();
    EXPECT_EQ(keyboard.key_code, 80);
    EXPECT_EQ(keyboard.key_char, 0);
    keyboard.check();
    EXPECT_EQ(keyboard.key_char, 120);
    EXPECT_EQ(keyboard.key_code, 0);
}

TEST_F(Keyboard, InstallReplacesTheVectorOnceAndDestroyPutsItBack)
{
    temp_dir dir;
    open_log_file("keys.log");
    pc::interrupt_routine bios = pc::getvect(9);
    EXPECT_EQ(keyboard.install(nullptr), 0);
    EXPECT_EQ(keyboard.install(KeyBoard), 1);
    EXPECT_EQ(pc::getvect(9), KeyBoard);
    EXPECT_EQ(keyboard.install(KeyBoard), 1);
    // Had the second install saved the vector again, this would be KeyBoard itself and destroy
    // could not bring the BIOS routine back.
    EXPECT_EQ(keyboard.old_handler, bios);  // the first vector stays saved
    keyboard.destroy();
    EXPECT_EQ(pc::getvect(9), bios);
    EXPECT_EQ(keyboard.handler_installed, 0);
    keyboard.destroy();  // a second time: nothing more to put back
    close_log_file();
    std::string log = read_text("keys.log");
    auto count = [&log](const std::string &entry) {
        int n = 0;
        for (size_t at = log.find(entry); at != std::string::npos; at = log.find(entry, at + 1))
            ++n;
        return n;
    };
    // The line end is part of the search text; without it the "with Original Routine" entry would
    // be counted here too. Three install calls leave two entries.
    EXPECT_EQ(count(" - Replacing Keyboard Interrupt\r\n"), 2) << log;
    EXPECT_EQ(count(" - Replacing Keyboard Interrupt with Original Routine\r\n"), 1) << log;
}

class Keybrda : public Keyboard {
protected:
    void SetUp() override
    {
        Keyboard::SetUp();
        // A key an earlier test left held would still be down here.
        std::memset(key_press, 0, sizeof key_press);
        std::memset(key_release, 0, sizeof key_release);
        std::memset(KEYREPEAT, 0, sizeof KEYREPEAT);
        keynumpress = 0;
        E0FLAG = 0;
        ClearKeys();
        // Comes last, so the handler starts from the cleared tables and ring.
        keyboard.install(KeyBoard);
    }
    // Feeds raw scan codes and runs the handler before returning, so a test can look at the tables
    // straight away. A release is the press code with 0x80 added: 0x1E down, 0x9E up.
    void bytes(std::initializer_list<uint8_t> scan_codes)
    {
        pc::test::keyboard_bytes(scan_codes.begin(), static_cast<int>(scan_codes.size()));
        pc::service_interrupts();
    }
    // Empties the ring into a string. The loop compares the ring's ends because a 0 from GetKey
    // can also be a key without a character, with more keys behind it.
    std::string taken()
    {
        pc::service_interrupts();
        std::string out;
        while (KEYTAIL != KEYHEAD)  // Shift's own code gives no character
            if (int c = GetKey())
                out += static_cast<char>(c);
        return out;
    }
};

TEST_F(Keybrda, ShiftGreyKeysAndCapsLock)
{
    // The count is compared with its starting value: "a" takes 2 bytes, and "B" takes 4 with
    // Shift's press and release.
    unsigned eoi = pc::test::end_of_interrupts();
    pc::test::terminal_input("aB");  // B comes with Shift around it
    EXPECT_EQ(taken(), "aB");
    EXPECT_FALSE(pc::bios_keyboard::available());             // the BIOS saw nothing
    EXPECT_EQ(pc::test::end_of_interrupts() - eoi, 2u + 4u);  // every byte acknowledged

    bytes({0x3A, 0xBA, 0x1E, 0x9E});  // Caps Lock does nothing here
    EXPECT_EQ(taken(), "a");
    bytes({0x36, 0x1E, 0x9E, 0xB6});  // the right Shift shifts as the left one does
    EXPECT_EQ(taken(), "A");

    pc::test::terminal_input(key::up.c_str());  // grey Up: E0 48
    pc::service_interrupts();
    EXPECT_EQ(GetKey(), TOASCII[72]);
    EXPECT_EQ(scan_key, 72 + 128);
    EXPECT_EQ(keylast, 25);
    pc::test::terminal_input("/");
    // 0x35 is 53, and the E0 prefix makes it 53 + 128 = 181, where TOASCII holds '?'.
    bytes({0xE0, 0x35, 0xE0, 0xB5});  // the grey "/" reads from the shifted half
    EXPECT_EQ(taken(), "/?");
    EXPECT_EQ(keynumpress, 0);
}

TEST_F(Keybrda, PressTablesFollowTheKeys)
{
    bytes({0x2A, 0x10});  // Shift down, q down
    EXPECT_EQ(key_press[42], 1);
    EXPECT_EQ(key_press[16], 1);
    EXPECT_EQ(keynumpress, 2);
    bytes({0x90, 0xAA});
    EXPECT_EQ(key_press[16], 0);
    EXPECT_EQ(key_release[16], 1);
    EXPECT_EQ(keynumpress, 0);
    // Both keys are already up when the ring is read, yet q comes out shifted: TOASCII[16 + 128]
    // is 'Q'.
    EXPECT_EQ(taken(), "Q");
    bytes({0xE0, 0x48});  // grey Up: key number 200
    EXPECT_EQ(key_press[200], 1);
    EXPECT_EQ(key_press[72], 0);  // not its keypad twin
    // The release needs its own E0 prefix to clear entry 200 rather than 72.
    bytes({0xE0, 0xC8});
    EXPECT_EQ(key_press[200], 0);
    EXPECT_EQ(key_release[200], 1);
    EXPECT_EQ(keynumpress, 0);
}

TEST_F(Keybrda, FullRingDropsNewCodes)
{
    for (int i = 0; i < 300; ++i)
        bytes({0x1E, 0x9E});
    // The cast keeps the distance right after the 8-bit positions wrap. A ring of 256 holds 255
    // codes, since a full one must differ from an empty one; 45 of the 300 presses are lost.
    EXPECT_EQ(static_cast<uint8_t>(KEYHEAD - KEYTAIL), 255);
    EXPECT_EQ(taken(), std::string(255, 'a'));
}

TEST_F(Keybrda, HeldEscapeGivesOneEscape)
{
    bytes({0x01});
    EXPECT_EQ(GetKey(), 27);
    // Three repeats are followed by three GetKey calls, so none can be left over to be mistaken
    // for the new press.
    bytes({0x01, 0x01, 0x01});  // the keyboard repeats while the key is held
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(scan_key, 0);
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(GetKey(), 0);
    bytes({0x81, 0x01});  // released, then pressed anew: an Escape again
    EXPECT_EQ(GetKey(), 27);
    EXPECT_EQ(GetKey(), 0);  // the ring is empty
    EXPECT_EQ(scan_key, 0);
}

TEST(ToAscii, TableRows)
{
    // Codes from 128 up are the shifted half: 16 gives 'q' and 144 gives 'Q'. A value of 0 means
    // no character.
    struct {
        int code;
        uint8_t value;
    } cases[] = {{1, 27},    {2, '1'},   {11, '0'},  {12, '-'},  {14, 14},   {16, 'q'},  {28, 13},   {29, 0},
                 {30, 'a'},  {41, '`'},  {42, 0},    {43, '\\'}, {53, '/'},  {55, 0},    {57, 32},   {59, 1},
                 {68, 10},   {71, 24},   {74, '-'},  {75, 21},   {78, 0},    {79, 18},   {82, 16},   {83, 17},
                 {87, 11},   {88, 12},   {127, 0},   {130, '!'}, {131, '@'}, {140, '_'}, {141, '+'}, {144, 'Q'},
                 {168, '"'}, {169, '~'}, {171, '|'}, {181, '?'}, {185, 32},  {200, 25},  {216, 12},  {255, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(TOASCII[c.code], c.value) << c.code;
}

}  // namespace
