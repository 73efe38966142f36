// The keyboard object: one key per poll from the console, as a character or a
// key code, and the state getters the widgets test.
#pragma once
#include "common/genutil.h"
#include "pc/bios/interrupts.h"

#include <cstdint>

// What check() leaves in key_code. The arrows and the keys of one byte keep
// their scan codes; the keys the grey block repeats take the scan code plus
// key_grey, the key number the replacement routine gives the grey key.
constexpr int16_t key_grey = 128;
constexpr int16_t key_escape = 1;
constexpr int16_t key_backspace = 14;
constexpr int16_t key_tab = 15;
constexpr int16_t key_enter = 28;
constexpr int16_t key_alt_d = 32;
constexpr int16_t key_alt_l = 38;
constexpr int16_t key_scan_left_shift = 42;
constexpr int16_t key_alt_x = 45;
constexpr int16_t key_alt_c = 46;
constexpr int16_t key_scan_right_shift = 54;
constexpr int16_t key_scan_home = 71;
constexpr int16_t key_up = 72;
constexpr int16_t key_scan_pgup = 73;
constexpr int16_t key_scan_pad_minus = 74;
constexpr int16_t key_left = 75;
constexpr int16_t key_scan_pad_5 = 76;
constexpr int16_t key_right = 77;
constexpr int16_t key_scan_end = 79;
constexpr int16_t key_down = 80;
constexpr int16_t key_scan_pgdn = 81;
constexpr int16_t key_scan_insert = 82;
constexpr int16_t key_scan_delete = 83;
constexpr int16_t key_pad_enter = key_enter + key_grey;     // 156
constexpr int16_t key_home = key_scan_home + key_grey;      // 199
constexpr int16_t key_pgup = key_scan_pgup + key_grey;      // 201
constexpr int16_t key_end = key_scan_end + key_grey;        // 207
constexpr int16_t key_pgdn = key_scan_pgdn + key_grey;      // 209
constexpr int16_t key_insert = key_scan_insert + key_grey;  // 210
constexpr int16_t key_delete = key_scan_delete + key_grey;  // 211

class KEYBOARD_TYPE {
public:
    KEYBOARD_TYPE();
    ~KEYBOARD_TYPE();  // not virtual: destroy() is
    KEYBOARD_TYPE(const KEYBOARD_TYPE &) = delete;
    KEYBOARD_TYPE &operator=(const KEYBOARD_TYPE &) = delete;

    virtual void destroy();
    virtual void check();
    virtual int get_key();
    virtual int install(pc::interrupt_routine routine);
    virtual int key_hit();
    virtual int get_del_state();
    virtual int get_bs_state();
    virtual int get_enter_state();
    virtual int get_up_state();
    virtual int get_down_state();
    virtual int get_left_state();
    virtual int get_right_state();
    virtual int get_home_state();
    virtual int get_end_state();
    virtual int get_pgup_state();
    virtual int get_pgdn_state();
    virtual int get_esc_state();

    int16_t key_char = 0;
    int16_t key_code = 0;
    int16_t handler_installed = 0;
    pc::interrupt_routine old_handler = nullptr;
    pc::interrupt_routine new_handler = nullptr;
};

extern KEYBOARD_TYPE keyboard;
