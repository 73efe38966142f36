/*
 * Draws a vertical scroll bar in text cells: an arrow at each end, a shaded track between them and
 * one thumb cell whose row stands for the value. find_y turns a value into a row and find_value
 * turns a row back into a value. draw paints the arrows and the track first and leaves the thumb
 * to update_button, which must come last or the track would cover it.
 */
#include "common/guitext.h"

#include "common/cp437_glyphs.h"
#include "common/guitext_cells.h"
#include "common/vga_colours.h"

using namespace guitext;

namespace {
constexpr uint8_t up_arrow = cp437::arrow_up, down_arrow = cp437::arrow_down, track = cp437::medium_shade,
                  thumb = cp437::small_square;
}

SCROLL_TEXT::SCROLL_TEXT() { back_color = vga::cyan; }

SCROLL_TEXT::SCROLL_TEXT(const int x, const int y, const int height, const int min, const int max)
    : SCROLL_TYPE(x, y, height, min, max)
{
    back_color = vga::cyan;
}

// The thumb moves over rows y + 1 to y + height - 2, which is height - 3 steps. With height 10 and
// a range of 0 to 100, value 50 gives 50 * 7 / 100 = 3.5, cut to 3, so row y + 4. The early return
// also keeps an empty range from dividing by zero.
int SCROLL_TEXT::find_y(const int v)
{
    int h = height;
    if (h <= 3 || v < min_value || max_value == min_value)
        return y + 1;
    if (v > max_value)
        return y + h - 2;
    return y + 1 + static_cast<int>(static_cast<double>(v - min_value) * (h - 3) / (max_value - min_value));
}

int SCROLL_TEXT::find_value(const int row)
{
    int h = height;
    if (row >= y + h)
        return max_value;
    if (row <= y)
        return min_value;
    if (max_value < min_value || h <= 3)
        return min_value;
    // Without this addition the cut in find_y would pull values down. With height 10 and 0 to 100
    // it is 5, so row y + 4 gives 42.8 + 5, cut to 47, which find_y puts on row y + 4 again.
    int half_step = (max_value - min_value) / h / 2;
    return static_cast<int>(static_cast<double>(row - y - 1) * (max_value - min_value) / (h - 3) + min_value +
                            half_step);
}

void SCROLL_TEXT::draw()
{
    if (!visible)
        return;
    pointer_hidden hidden;
    uint8_t normal = attribute(fore_color, back_color);
    put_cell(x, y, up_arrow, normal);
    for (int row = y + 1; row <= y + height - 2; ++row)
        put_cell(x, row, track, normal);
    put_cell(x, y + height - 1, down_arrow, normal);
    update_button();
}

void SCROLL_TEXT::update_button()
{
    if (!visible || height <= 2)
        return;
    int row = y + 1;
    // With an empty range the thumb rests on the first track row and button_y keeps its old value.
    if (max_value != min_value)
        row = button_y = static_cast<int16_t>(find_y(value));
    pointer_hidden hidden;
    put_cell(x, row, thumb, attribute(button_lit ? vga::white : fore_color, back_color));
}

void SCROLL_TEXT::clear_button()
{
    if (height <= 2 || !visible)
        return;
    pointer_hidden hidden;
    put_cell(x, thumb_row(), track, attribute(fore_color, back_color));
}

void SCROLL_TEXT::update_uarrow()
{
    pointer_hidden hidden;
    put_cell(x, y, up_arrow, attribute(uarrow_lit ? vga::white : fore_color, back_color));
}

void SCROLL_TEXT::update_darrow()
{
    pointer_hidden hidden;
    put_cell(x, y + height - 1, down_arrow, attribute(darrow_lit ? vga::white : fore_color, back_color));
}
