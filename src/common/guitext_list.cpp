/*
 * Draws a scrolling list as rows of text cells with a scroll bar in its last column. Rows start at
 * entry top, and the bar is painted after them because they fill its column too.
 */
#include "common/guitext.h"

#include "common/guitext_cells.h"
#include "common/mouse.h"
#include "common/vga_colours.h"

#include <new>

using namespace guitext;

LIST_TEXT::LIST_TEXT()
{
    item_fore = vga::light_grey;
    select_back = vga::light_grey;
    make_bar();
}

LIST_TEXT::LIST_TEXT(const int x, const int y, const int width, const int height, const int rows)
{
    item_fore = vga::light_grey;
    select_back = vga::light_grey;
    // Must come before make_bar, which places the bar from these fields.
    init(x, y, width, height, rows);
    make_bar();
}

void LIST_TEXT::make_bar()
{
    SCROLL_TEXT *made = new (std::nothrow) SCROLL_TEXT;
    if (!made)
        bug("Could not allocate memory for pointer!", "LIST_TEXT() - *bar (%d)", static_cast<int>(sizeof(SCROLL_TEXT)));
    made->move(x + width - 1, y);
    made->height = height;
    bar = made;
}

void LIST_TEXT::init(const int new_x, const int new_y, const int new_width, const int new_height, const int new_rows)
{
    x = static_cast<int16_t>(new_x);
    y = static_cast<int16_t>(new_y);
    width = static_cast<int16_t>(new_width);
    height = static_cast<int16_t>(new_height);
    rows = static_cast<int16_t>(new_rows);
}

void LIST_TEXT::draw()
{
    if (bar) {
        // Position and size may have changed since the bar was made, so it follows the list at
        // every draw.
        bar->move(x + width - 1, y);
        bar->height = height;
    }
    uint8_t normal = attribute(item_fore, item_back), highlight = attribute(select_fore, select_back);
    {
        pointer_hidden hidden;
        DBLENTRY *entry = items.head;
        for (int i = 0; entry && i < top; ++i)
            entry = entry->next;
        for (int i = 0; i < rows; ++i, entry = entry ? entry->next : nullptr) {
            int row = y + i;
            // Rows past the last entry, or all rows while top is negative, are blanked to remove
            // old text.
            if (!entry || top < 0) {
                for (int column = x; column < x + width; ++column)
                    put_cell(column, row, ' ', normal);
                continue;
            }
            // The selected entry stands out only while the list has the focus.
            uint8_t a = top + i == select && has_focus ? highlight : normal;
            const char *text = reinterpret_cast<const char *>(entry->body);
            bool ended = false;
            put_cell(x, row, ' ', a);
            // A width of 15 shows 13 characters between two blank columns. Once the terminator is
            // met, ended stops any further reading and the rest is padded.
            for (int c = 0; c < width - 2; ++c) {
                ended = ended || !text[c];
                put_cell(x + 1 + c, row, ended ? ' ' : static_cast<uint8_t>(text[c]), a);
            }
            put_cell(x + width - 1, row, ' ', a);
        }
    }
    if (bar)
        bar->draw();
}
