// The colour text screen as the widgets address it: 80 x 25 cells of character
// and attribute at B800:0000, attribute schemes, box-drawing sets and styles.
#pragma once
#include <cstdint>

extern uint8_t *const screen_ptr;  // B800:0000
extern uint8_t *textvga_ptr;       // what the widgets write through; screen_ptr from start-up on
extern uint8_t *const textvga_fastptr;
extern int16_t screen_mode;

extern uint8_t gray_colors[6], blue_colors[6], cyan_colors[6], red_colors[6], inv_colors[6];
extern uint8_t mono_colors[6], err_colors[6], msg_colors[6], grph_colors[6], def_colors[6];

// Three sets of ten: top-left, bottom-left, top-right, bottom-right corners, right
// tee, left tee, bottom tee, top tee, horizontal, vertical. Set n starts at 10 n.
extern const uint8_t line_chars[30];

enum line_set : int16_t { line_blank = 0, line_single = 10, line_double = 20 };
enum line_part : int16_t {
    line_top_left,
    line_bottom_left,
    line_top_right,
    line_bottom_right,
    line_right_tee,
    line_left_tee,
    line_bottom_tee,
    line_top_tee,
    line_horizontal,
    line_vertical,
};

inline uint8_t line_char(line_set set, line_part part) { return line_chars[static_cast<int>(set) + part]; }

extern int16_t Window_Style;
extern int16_t Button_Style;
