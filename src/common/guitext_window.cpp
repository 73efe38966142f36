/*
 * Draws a framed, titled window straight into the text screen and keeps the cells that lie under
 * it. get_back copies the screen into a heap block, put_back writes the block to the screen, and
 * swap_back exchanges the two. get_back therefore has to run before draw_window covers the
 * background. The block carries no position or size of its own: each copy works from the current
 * x, y, width and height, so these must still describe the rectangle that was saved.
 */
#include "common/guitext.h"

#include "common/guitext_cells.h"
#include "common/guitxasm.h"
#include "common/screen.h"
#include "common/vga_colours.h"
#include "pc/rtl/farheap.h"

#include <algorithm>
#include <cstring>

using namespace guitext;

WINDOW_TEXT::WINDOW_TEXT()
{
    text_color = vga::yellow;
    back_color = vga::blue;
    frame_color = vga::white;
}

WINDOW_TEXT::WINDOW_TEXT(const int x, const int y, const int width, const int height, const char *title,
                         const boolean movable, const boolean save_back, const int back_color, const int text_color,
                         const int frame_color, const int title_color)
    : WINDOW_TEXT()
{
    init(x, y, width, height, title, movable, save_back, back_color, text_color, frame_color, title_color);
}

void WINDOW_TEXT::init(const int new_x, const int new_y, const int new_width, const int new_height,
                       const char *new_title, const boolean new_movable, const boolean new_save_back,
                       const int new_back_color, const int new_text_color, const int new_frame_color,
                       const int new_title_color)
{
    // Cells saved for another size would be put back wrongly, or read past their block.
    if (new_width != width || new_height != height)
        release_back();
    x = static_cast<int16_t>(new_x);
    y = static_cast<int16_t>(new_y);
    width = static_cast<int16_t>(new_width);
    height = static_cast<int16_t>(new_height);
    change_title(new_title);
    movable = new_movable ? 1 : 0;
    save_back = new_save_back ? 1 : 0;
    back_color = static_cast<int16_t>(new_back_color);
    text_color = static_cast<int16_t>(new_text_color);
    frame_color = static_cast<int16_t>(new_frame_color);
    title_color = static_cast<int16_t>(new_title_color);
}

void WINDOW_TEXT::draw_window()
{
    pointer_hidden hidden;
    uint8_t a = attribute(frame_color, back_color);
    int right = x + width - 1, bottom = y + height - 1;
    for (int row = y; row <= bottom; ++row) {
        bool edge = row == y || row == bottom;
        line_part left = row == y ? line_top_left : row == bottom ? line_bottom_left : line_vertical;
        line_part right_part = row == y ? line_top_right : row == bottom ? line_bottom_right : line_vertical;
        put_cell(x, row, line_char(line_double, left), a);
        for (int column = x + 1; column < right; ++column)
            put_cell(column, row, edge ? line_char(line_double, line_horizontal) : ' ', a);
        // In a window one column wide the right edge is the left edge, and the cell already drawn
        // stays.
        if (right > x)
            put_cell(right, row, line_char(line_double, right_part), a);
    }
    if (!title)
        return;
    // A title as wide as the window or wider is cut to the top row, so that
    // nothing is written outside what the window saves.
    int length = static_cast<int>(std::min(std::strlen(title), static_cast<size_t>(width)));
    // The column of the blank before the title. With x = 10, width 20 and 6 characters it is 9 + 7
    // = 16, so the title takes 17 to 22 and the second blank 23. A title as wide as the window
    // puts both blanks outside the frame, where inside() drops them.
    int column = x - 1 + (width - length) / 2;
    // Column 0 comes up when x is 1 and the title leaves at most one spare cell. On the top row
    // the title then moves one column right; if it is as long as the window is wide, its last
    // character falls outside and is dropped.
    if (column == 0 && y == 1)
        column = 1;
    auto inside = [&](int c) { return c >= x && c <= right; };
    if (inside(column))
        put_char(column, y, ' ');
    uint8_t title_attribute = attribute(title_color, back_color);
    for (int i = 0; i < length; ++i)
        if (inside(column + 1 + i))
            put_cell(column + 1 + i, y, static_cast<uint8_t>(title[i]), title_attribute);
    if (inside(column + 1 + length))
        put_char(column + 1 + length, y, ' ');
}

// Moves the wanted position, in place, so that the window stays on the screen, and tells whether
// the result differs from the present rectangle. On 80 columns a window 20 wide asked for at 70
// goes to 81 - 20 = 61 and covers 61 to 80. A result of 0 means that there is nothing to move or
// resize.
int WINDOW_TEXT::fits(int &new_x, int &new_y, const int new_width, const int new_height)
{
    int columns = get_screenwidth(), rows = get_screenheight();
    if (new_x < 1)
        new_x = 1;
    else if (new_x + new_width > columns + 1)
        new_x = columns + 1 - new_width;
    if (new_y < 1)
        new_y = 1;
    else if (new_y + new_height > rows + 1)
        new_y = rows + 1 - new_height;
    return !(new_x == x && new_y == y && new_width == width && new_height == height);
}

namespace {

// The part of a window's rectangle that lies on the screen, copied row by row
// between the screen and the block, which keeps the layout of the whole rectangle.
template <typename Copy>
void copy_on_screen(int x, int y, int width, int height, Copy copy)
{
    // Window coordinates may run off the screen, but get_asmtext and put_asmtext do no clipping,
    // so the rectangle is cut here.
    int left = std::max(x, 1), right = std::min(x + width - 1, screen_columns);
    int top = std::max(y, 1), bottom = std::min(y + height - 1, screen_rows);
    if (left > right || top > bottom)
        return;
    // The offset counts from the window's own corner, not from the visible part. A window 20 wide
    // at x = -3 starts copying at column 1 with offset 4 * 2 = 8 and takes 16 cells a row.
    for (int row = top; row <= bottom; ++row)
        copy(left, row, right - left + 1, ((row - y) * width + (left - x)) * 2);
}

}  // namespace

// The block is width x height x 2 + 1 bytes, within what one allocation holds.
static size_t back_size(int width, int height)
{
    size_t size = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * 2 + 1;
    // The size is passed to create_farptr as 16 bits, so it is capped at 65535 instead of wrapping
    // round to a small block.
    return std::min<size_t>(size, 0xFFFF);
}

void WINDOW_TEXT::get_back()
{
    size_t size = back_size(width, height);
    back = static_cast<uint8_t *>(create_farptr(static_cast<uint16_t>(size), back));
    // Cells off the screen are never copied, so they stay zero in the block.
    std::memset(back, 0, size);
    pointer_hidden hidden;
    copy_on_screen(x, y, width, height, [&](int column, int row, int cells, int offset) {
        // The extra byte in the size lets the last row pass this strict test: 10 x 2 cells make 41
        // bytes, and the last row ends at 40. In a capped block the rows that do not fit are
        // skipped.
        if (static_cast<size_t>(offset + cells * 2) < size)
            get_asmtext(static_cast<int16_t>(column), static_cast<int16_t>(row), static_cast<int16_t>(cells), 1,
                        back + offset);
    });
}

// Leaves the block allocated, so the same cells can be put back again. The size test must match
// the one in get_back, or rows would be read that were not saved.
void WINDOW_TEXT::put_back()
{
    if (!back)
        return;
    size_t size = back_size(width, height);
    pointer_hidden hidden;
    copy_on_screen(x, y, width, height, [&](int column, int row, int cells, int offset) {
        if (static_cast<size_t>(offset + cells * 2) < size)
            put_asmtext(static_cast<int16_t>(column), static_cast<int16_t>(row), static_cast<int16_t>(cells), 1,
                        back + offset);
    });
}

// Exchanges the screen contents with the saved cells, so two calls in a row restore the first
// picture. With nothing saved yet it only saves.
void WINDOW_TEXT::swap_back()
{
    if (!back) {
        get_back();
        return;
    }
    uint8_t *old = back;
    // Clearing the pointer keeps the old block out of get_back, which passes back on to
    // create_farptr. The screen must be captured before put_back overwrites it.
    back = nullptr;
    get_back();
    uint8_t *saved = back;
    back = old;
    put_back();
    back = saved;
    pc::farfree(old);
}
