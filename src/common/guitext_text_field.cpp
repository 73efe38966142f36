/*
 * Draws a one-line input field with its title to the left, and shows the hardware cursor while the
 * field has the focus. draw paints the title before the text, so where the two overlap the text
 * wins. Both parts go straight to screen cells with the mouse pointer hidden.
 */
#include "common/guitext.h"

#include "common/guitext_cells.h"
#include "common/vga_colours.h"
#include "pc/rtl/conio.h"

#include <algorithm>
#include <cstring>

using namespace guitext;

TEXT_FIELD_TEXT::TEXT_FIELD_TEXT()
{
    title_fore = vga::yellow;
    title_back = vga::cyan;
    text_fore = vga::light_grey;
    text_back = vga::black;
}

TEXT_FIELD_TEXT::TEXT_FIELD_TEXT(const int x, const int y, const int width, const char *title, const int title_fore,
                                 const int title_back, const int text_fore, const int text_back)
{
    init(x, y, width, title, title_fore, title_back, text_fore, text_back);
}

void TEXT_FIELD_TEXT::init(const int new_x, const int new_y, const int new_width, const char *new_title,
                           const int new_title_fore, const int new_title_back, const int new_text_fore,
                           const int new_text_back)
{
    x = static_cast<int16_t>(new_x);
    y = static_cast<int16_t>(new_y);
    change_title(new_title);
    change_width(new_width);
    title_fore = static_cast<int16_t>(new_title_fore);
    title_back = static_cast<int16_t>(new_title_back);
    text_fore = static_cast<int16_t>(new_text_fore);
    text_back = static_cast<int16_t>(new_text_back);
}

void TEXT_FIELD_TEXT::draw()
{
    // Without a text buffer draw shows nothing at all, although draw_title called by itself would
    // still show the title.
    if (!text || !visible)
        return;
    draw_title();
    draw_text();
}

void TEXT_FIELD_TEXT::draw_title()
{
    if (!title || !visible)
        return;
    pointer_hidden hidden;
    int length = static_cast<int>(std::strlen(title));
    // With x = 20 and a title of 5 characters the title takes columns 13 to 17; column 18 is left
    // alone and draw_text blanks column 19. A title too long for the space starts at column 1, and
    // draw_text then covers its tail.
    int column = std::max(x - length - 2, 1);
    for (int i = 0; i < length; ++i)
        put_cell(column + i, y, static_cast<uint8_t>(title[i]), attribute(title_fore, title_back));
}

void TEXT_FIELD_TEXT::draw_text()
{
    if (!text || !visible)
        return;
    pointer_hidden hidden;
    uint8_t a = attribute(text_fore, text_back);
    put_cell(x - 1, y, ' ', a);
    bool ended = false;
    for (int i = 0; i < width; ++i) {
        // Once the terminator is met the flag stays set, so the bytes behind it are not read. The
        // remaining cells get blanks, which wipes what a longer text left there.
        ended = ended || !text[i];
        put_cell(x + i, y, ended ? ' ' : static_cast<uint8_t>(text[i]), a);
    }
    place_cursor();
}

void TEXT_FIELD_TEXT::got_focus()
{
    pc::set_cursor_type(pc::NORMALCURSOR);
    // The console's own colours are set to those of the field, so that output through conio
    // matches the cells drawn here.
    pc::textcolor(text_fore);
    pc::textbackground(text_back);
    if (text)
        place_cursor();
    else
        pc::gotoxy(x, y);
}

void TEXT_FIELD_TEXT::lost_focus() { pc::set_cursor_type(pc::NOCURSOR); }
