/*
 * Holds the data shared by the text drawing code: pointers to text memory at B800:0000, the colour
 * sets, the frame characters and the starting styles. Each colour set is five attribute bytes,
 * foreground named first, followed by a 0. line_chars is three runs of ten, blank, single and
 * double, with the parts in the same order in each, so a part is found by adding 10 for each
 * style: the vertical line is at 19 and its double form at 29.
 */
#include "common/screen.h"

#include "common/cp437_glyphs.h"
#include "common/vga_colours.h"
#include "pc/hw/memory.h"

uint8_t *const screen_ptr = static_cast<uint8_t *>(pc::MK_FP(0xB800, 0x0000));
// Starts as a copy of screen_ptr and so must stay below it, as the variables of one source file
// are initialised in order. Unlike the two const pointers it can be aimed at another buffer.
uint8_t *textvga_ptr = screen_ptr;
uint8_t *const textvga_fastptr = static_cast<uint8_t *>(pc::MK_FP(0xB800, 0x0000));
int16_t screen_mode = 0;

using namespace vga;

uint8_t gray_colors[6] = {attribute(white, black),      attribute(white, light_grey), attribute(dark_grey, black),
                          attribute(light_grey, black), attribute(light_grey, black), 0};
uint8_t blue_colors[6] = {attribute(light_grey, blue), attribute(yellow, blue),     attribute(yellow, cyan),
                          attribute(yellow, magenta),  attribute(light_cyan, blue), 0};
uint8_t cyan_colors[6] = {attribute(blue, cyan),  attribute(black, cyan),       attribute(blue, cyan),
                          attribute(cyan, brown), attribute(black, light_grey), 0};
uint8_t red_colors[6] = {attribute(light_red, red),  attribute(black, red),  attribute(yellow, red),
                         attribute(red, light_grey), attribute(yellow, red), 0};
// All five entries are the same, so text looks alike whichever one is picked.
uint8_t inv_colors[6] = {attribute(black, light_grey), attribute(black, light_grey), attribute(black, light_grey),
                         attribute(black, light_grey), attribute(black, light_grey), 0};
// Uses only black, light grey and white, so the entries differ in brightness or by reversal and
// not in hue.
uint8_t mono_colors[6] = {attribute(light_grey, black), attribute(white, black),      attribute(white, black),
                          attribute(black, light_grey), attribute(black, light_grey), 0};
uint8_t err_colors[6] = {attribute(white, red), attribute(white, red), attribute(black, red),
                         attribute(red, black), attribute(black, red), 0};
uint8_t msg_colors[6] = {attribute(white, green),      attribute(white, green),         attribute(yellow, green),
                         attribute(black, light_grey), attribute(light_magenta, green), 0};
// Differs from cyan_colors only in the first entry. Its bright background needs the top bit of the
// attribute byte, which text mode shows as blinking unless blinking is switched off.
uint8_t grph_colors[6] = {attribute(dark_grey, light_cyan), attribute(black, cyan),       attribute(blue, cyan),
                          attribute(cyan, brown),           attribute(black, light_grey), 0};
uint8_t def_colors[6] = {attribute(white, blue),       attribute(yellow, blue),      attribute(light_green, blue),
                         attribute(light_grey, black), attribute(light_grey, black), 0};

using namespace cp437;

// clang-format off
const uint8_t line_chars[30] = {
    space, space, space, space, space, space, space, space, space, space,
    top_left, bottom_left, top_right, bottom_right, right_tee, left_tee, bottom_tee, top_tee, horizontal, vertical,
    double_top_left, double_bottom_left, double_top_right, double_bottom_right, double_right_tee, double_left_tee,
    double_bottom_tee, double_top_tee, double_horizontal, double_vertical,
};
// clang-format on

int16_t Window_Style = 63;
// Only a starting value: the styles are plain variables and can change at run time, while
// line_chars is const.
int16_t Button_Style = 10;
