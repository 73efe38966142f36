// The keyboard object: one key per poll from the console, as a character or a
// key code, and the state getters the widgets test.
#pragma once
#include "common/genutil.h"
#include "pc/bios/interrupts.h"

#include <cstdint>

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
