/*
 * Paints a push button in text cells and creates such buttons in the free elements of a
 * ten-element array. draw works in layers: border, face, caption, then the shadow that makes the
 * button look raised, or blanks in its place while it is pressed.
 */
#include "common/guitext.h"

#include "common/cp437_glyphs.h"
#include "common/guitext_cells.h"
#include "common/screen.h"
#include "common/vga_colours.h"
#include "pc/rtl/conio.h"

#include <cstring>
#include <new>

using namespace guitext;

BUTTON_TEXT::BUTTON_TEXT()
{
    fore_color = vga::black;
    text_color = vga::red;
    back_color = vga::cyan;
}

BUTTON_TEXT::BUTTON_TEXT(const int x, const int y, const int width, const int height, const boolean border,
                         const char *text, int (*callback)(), const int fore_color, const int text_color,
                         const int back_color)
    : BUTTON_TEXT()
{
    init(x, y, width, height, border, text, callback, fore_color, text_color, back_color);
}

void BUTTON_TEXT::draw()
{
    if (!visible)
        return;
    pointer_hidden hidden;
    // A pressed button is painted one column to the right. x itself is changed because draw_border
    // reads it too, so home must be put back before the function ends.
    int16_t home = x;
    if (pressed)
        ++x;
    uint8_t face = attribute(fore_color, back_color);
    // The shadow needs the background colour behind the button, taken from the high four bits of
    // the cell below: 0x1F gives 1. Shadow cells keep that background, so a redraw reads the same
    // colour again.
    uint8_t parent = static_cast<uint8_t>(attribute_at(x, y + height) >> 4);
    draw_border();
    int b = border ? 1 : 0;
    for (int row = y + b; row <= y + height - 1 - b; ++row)
        for (int column = x + b; column <= x + width - 1 - b; ++column)
            put_cell(column, row, ' ', face);
    if (text) {
        int length = static_cast<int>(std::strlen(text));
        // A caption of 2 in a width of 8 starts at x + 3. One longer than the width would start
        // left of the button, as put_cell only guards the screen's edges.
        int column = x + (width - length) / 2, row = y + height / 2;
        for (int i = 0; i < length; ++i)
            put_cell(column + i, row, static_cast<uint8_t>(text[i]), attribute(text_color, back_color));
    }
    uint8_t shadow = attribute(vga::black, parent);
    if (!pressed) {
        put_cell(x + width, y, cp437::lower_half_block, shadow);
        for (int row = y + 1; row <= y + height - 1; ++row)
            put_cell(x + width, row, cp437::full_block, shadow);
        for (int column = x + 1; column <= x + width; ++column)
            put_cell(column, y + height, cp437::upper_half_block, shadow);
    } else {
        // With x shifted, x - 1 is the column the face has just left, and the row below covers
        // exactly the cells of the raised shadow. The shifted face itself covers the shadow on the
        // right.
        for (int row = y; row <= y + height - 1; ++row)
            put_cell(x - 1, row, ' ', shadow);
        for (int column = x; column <= x + width - 1; ++column)
            put_cell(column, y + height, ' ', shadow);
    }
    x = home;
}

void BUTTON_TEXT::draw_border()
{
    if (!border)
        return;
    pointer_hidden hidden;
    uint8_t a = attribute(hot ? vga::white : fore_color, back_color);
    int right = x + width - 1, bottom = y + height - 1;
    for (int column = x + 1; column < right; ++column) {
        put_cell(column, y, line_char(line_single, line_horizontal), a);
        put_cell(column, bottom, line_char(line_single, line_horizontal), a);
    }
    for (int row = y + 1; row < bottom; ++row) {
        put_cell(x, row, line_char(line_single, line_vertical), a);
        put_cell(right, row, line_char(line_single, line_vertical), a);
    }
    put_cell(x, y, line_char(line_single, line_top_left), a);
    put_cell(right, y, line_char(line_single, line_top_right), a);
    put_cell(x, bottom, line_char(line_single, line_bottom_left), a);
    put_cell(right, bottom, line_char(line_single, line_bottom_right), a);
}

void BUTTON_TEXT::got_focus() { pc::set_cursor_type(pc::NOCURSOR); }

int BUTTON_TEXT_ARRAY::new_button(const int x, const int y, const int width, const int height, const boolean border,
                                  const char *text, int (*callback)(), const int fore_color, const int text_color,
                                  const int back_color)
{
    int free_slot = 0;
    // A null element marks a free slot, so unused elements must be null.
    while (free_slot < 10 && buttons[free_slot])
        ++free_slot;
    if (free_slot == 10)
        return 0;
    BUTTON_TEXT *button = new (std::nothrow) BUTTON_TEXT;
    if (!button)
        bug("Could not allocate memory for pointer!", "new_button() - *buttons[] (%d)",
            static_cast<int>(sizeof(BUTTON_TEXT)));
    buttons[free_slot] = button;
    // A frame needs at least three cells each way to leave room for a face, so a smaller button
    // loses its border.
    bool bordered = border && height >= 3 && width >= 3;
    button->init(x, y, width, height, bordered, text, callback, fore_color, text_color, back_color);
    return 1;
}
