#include "common/keyboard.h"

#include "common/fileutil.h"
#include "pc/rtl/conio.h"

KEYBOARD_TYPE keyboard;

KEYBOARD_TYPE::KEYBOARD_TYPE() = default;

KEYBOARD_TYPE::~KEYBOARD_TYPE() { destroy(); }

void KEYBOARD_TYPE::destroy()
{
    key_char = 0;
    key_code = 0;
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
    if (key_char == 0) {
        get_key();
        int16_t e = key_char;
        key_char = 0;
        switch (e) {
        case 71: key_code = 199; break;
        case 73: key_code = 201; break;
        case 79: key_code = 207; break;
        case 81: key_code = 209; break;
        case 82: key_code = 210; break;
        case 83: key_code = 211; break;
        case 74: key_code = 0; key_char = 43; break;   // the keypad's "+"
        case 76: key_code = 0; key_char = 53; break;   // "5"
        default: key_code = e; break;
        }
        return;
    }
    // The Ctrl-Z given at every read after the end of the input answers as
    // Escape: a dialog open then would otherwise wait for ever.
    if (key_char == 26 && pc::input_ended())
        key_char = 27;
    switch (key_char) {
    case 8: key_code = 14; break;
    case 9: key_code = 15; break;
    case 13: key_code = 28; break;
    case 27: key_code = 1; break;
    default: key_code = 0; return;
    }
    key_char = 0;
}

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
    if (!old_handler)
        old_handler = pc::getvect(9);
    pc::setvect(9, routine);
    new_handler = routine;
    handler_installed = 1;
    return 1;
}

int KEYBOARD_TYPE::key_hit() { return pc::kbhit(); }

int KEYBOARD_TYPE::get_del_state() { return key_code == 83 || key_code == 211; }
int KEYBOARD_TYPE::get_bs_state() { return key_code == 14; }
int KEYBOARD_TYPE::get_enter_state() { return key_code == 28 || key_code == 156; }
int KEYBOARD_TYPE::get_up_state() { return key_code == 72; }
int KEYBOARD_TYPE::get_down_state() { return key_code == 80; }
int KEYBOARD_TYPE::get_left_state() { return key_code == 75; }
int KEYBOARD_TYPE::get_right_state() { return key_code == 77; }
int KEYBOARD_TYPE::get_home_state() { return key_code == 71 || key_code == 199; }
int KEYBOARD_TYPE::get_end_state() { return key_code == 79 || key_code == 207; }
int KEYBOARD_TYPE::get_pgup_state() { return key_code == 73 || key_code == 201; }
int KEYBOARD_TYPE::get_pgdn_state() { return key_code == 81 || key_code == 209; }
int KEYBOARD_TYPE::get_esc_state() { return key_code == 1; }
