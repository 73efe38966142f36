/*
 * Stores a label's position, text and colours and draws the text in screen cells, one row for each
 * line.
 */
#include "common/guitext.h"

#include "common/guitext_cells.h"
#include "common/vga_colours.h"

using namespace guitext;

LABEL_TEXT::LABEL_TEXT()
{
    fore_color = vga::white;
    back_color = vga::blue;
}

LABEL_TEXT::LABEL_TEXT(const int x, const int y, const char *text, const int fore_color, const int back_color)
{
    init(x, y, text, fore_color, back_color);
}

void LABEL_TEXT::init(const int new_x, const int new_y, const char *new_text, const int new_fore_color,
                      const int new_back_color)
{
    x = static_cast<int16_t>(new_x);
    y = static_cast<int16_t>(new_y);
    change_text(new_text);
    fore_color = static_cast<int16_t>(new_fore_color);
    back_color = static_cast<int16_t>(new_back_color);
}

// Cells beyond the screen's edges are left out rather than wrapped.
void LABEL_TEXT::draw()
{
    if (!text)
        return;
    pointer_hidden hidden;
    uint8_t a = attribute(fore_color, back_color);
    int column = x, row = y;
    for (const char *c = text; *c; ++c) {
        // A newline fills no cell: at x = 5, y = 3 the text "ab\nc" puts c at column 5 of row 4.
        // Lines are not padded, so cells left by an earlier, longer text stay on the screen.
        if (*c == '\n') {
            ++row;
            column = x;
            continue;
        }
        put_cell(column++, row, static_cast<uint8_t>(*c), a);
    }
}
