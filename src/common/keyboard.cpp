/*
 * Polls the console for one key and reports it either as a character in key_char or as a code in
 * key_code, with the other set to 0. The state getters only compare key_code, so they answer for
 * the last check and change nothing. Apart from the polling, install puts a routine on interrupt 9
 * and destroy puts the saved one back.
 */
#include "common/keyboard.h"

#include "common/fileutil.h"
#include "pc/rtl/conio.h"

KEYBOARD_TYPE keyboard;

namespace {

constexpr int16_t char_ctrl_z = 26;
constexpr int16_t char_escape = 27;

}  // namespace

KEYBOARD_TYPE::KEYBOARD_TYPE() = default;

KEYBOARD_TYPE::~KEYBOARD_TYPE() { destroy(); }

void KEYBOARD_TYPE::destroy()
{
    key_char = 0;
    key_code = 0;
    // The flag is cleared so that a second call, such as the destructor's after an explicit
    // destroy, does not set the vector again.
    if (handler_installed && old_handler) {
        handler_installed = 0;
        write_log_entry("Replacing Keyboard Interrupt with Original Routine");
        pc::setvect(9, old_handler);
    }
}

void KEYBOARD_TYPE::check()
{
    if (!key_hit()) {
        key_char = 0;
        key_code = 0;
        return;
    }
    get_key();
    // The console announces an extended key with a zero byte and gives its scan code on the next
    // read. Up arrives as 0, 72 and stays 72; Home arrives as 0, 71 and becomes 199.
    if (key_char == 0) {
        get_key();
        int16_t e = key_char;
        key_char = 0;
        // clang-format off
        switch (e) {
        case key_scan_home: key_code = key_home; break;
        case key_scan_pgup: key_code = key_pgup; break;
        case key_scan_end: key_code = key_end; break;
        case key_scan_pgdn: key_code = key_pgdn; break;
        case key_scan_insert: key_code = key_insert; break;
        case key_scan_delete: key_code = key_delete; break;
        case key_scan_pad_minus: key_code = 0; key_char = '+'; break;  // "+", not "-"
        case key_scan_pad_5: key_code = 0; key_char = '5'; break;
        default: key_code = e; break;
        }
        // clang-format on
        return;
    }
    // The Ctrl-Z given at every read after the end of the input answers as
    // Escape: a dialog open then would otherwise wait for ever.
    if (key_char == char_ctrl_z && pc::input_ended())
        key_char = char_escape;
    switch (key_char) {
    case '\b': key_code = key_backspace; break;
    case '\t': key_code = key_tab; break;
    case '\r': key_code = key_enter; break;
    case char_escape: key_code = key_escape; break;
    // An ordinary character returns here and so keeps key_char; the keys above fall through and
    // are reported by code alone.
    default: key_code = 0; return;
    }
    key_char = 0;
}

// getch waits when no key is ready, which is why check asks key_hit first.
int KEYBOARD_TYPE::get_key()
{
    key_char = static_cast<int16_t>(pc::getch());
    return key_char;
}

int KEYBOARD_TYPE::install(pc::interrupt_routine routine)
{
    if (!routine)
        return 0;
    write_log_entry("Replacing Keyboard Interrupt");
    // Only the first install saves the vector. A later one would read back the routine installed
    // before, and destroy would restore that instead of the original.
    if (!old_handler)
        old_handler = pc::getvect(9);
    pc::setvect(9, routine);
    new_handler = routine;
    handler_installed = 1;
    return 1;
}

int KEYBOARD_TYPE::key_hit() { return pc::kbhit(); }

// check turns scan code 83 into 211; the getter accepts both numbers.
int KEYBOARD_TYPE::get_del_state() { return key_code == key_scan_delete || key_code == key_delete; }
int KEYBOARD_TYPE::get_bs_state() { return key_code == key_backspace; }
int KEYBOARD_TYPE::get_enter_state() { return key_code == key_enter || key_code == key_pad_enter; }
int KEYBOARD_TYPE::get_up_state() { return key_code == key_up; }
int KEYBOARD_TYPE::get_down_state() { return key_code == key_down; }
int KEYBOARD_TYPE::get_left_state() { return key_code == key_left; }
int KEYBOARD_TYPE::get_right_state() { return key_code == key_right; }
int KEYBOARD_TYPE::get_home_state() { return key_code == key_scan_home || key_code == key_home; }
int KEYBOARD_TYPE::get_end_state() { return key_code == key_scan_end || key_code == key_end; }
int KEYBOARD_TYPE::get_pgup_state() { return key_code == key_scan_pgup || key_code == key_pgup; }
int KEYBOARD_TYPE::get_pgdn_state() { return key_code == key_scan_pgdn || key_code == key_pgdn; }
int KEYBOARD_TYPE::get_esc_state() { return key_code == key_escape; }
