/*
 * Keeps the text page in emulated memory and the cursor in one shared state that callers change
 * through the reference. teletype writes at that cursor and calls scroll_up when it runs off the
 * bottom row.
 */
#include "pc/hw/text_screen.h"

#include "pc/hw/memory.h"

#include <cstring>

namespace pc::text {

uint8_t *cells() { return static_cast<uint8_t *>(MK_FP(segment, 0)); }

cursor_state &cursor()
{
    static cursor_state c;
    return c;
}

void scroll_up(int count, uint8_t attr, int left, int top, int right, int bottom)
{
    uint8_t *screen = cells();
    int height = bottom - top + 1, width = right - left + 1;
    if (width <= 0 || height <= 0)
        return;
    if (count <= 0 || count > height)
        count = height;
    // Going from the top down, each row is read before it is overwritten. When count equals the
    // height nothing moves and the next loop blanks the whole window.
    for (int y = top; y <= bottom - count; ++y)
        std::memmove(screen + (y * columns + left) * 2, screen + ((y + count) * columns + left) * 2, width * 2);
    for (int y = bottom - count + 1; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            screen[(y * columns + x) * 2] = ' ';
            screen[(y * columns + x) * 2 + 1] = attr;
        }
}

void teletype(uint8_t c)
{
    cursor_state &at = cursor();
    switch (c) {
    case '\r': at.column = 0; return;
    case '\n': break;
    case '\b':
        if (at.column > 0)
            --at.column;
        return;
    case '\a': return;
    default:
        cells()[(at.row * columns + at.column) * 2] = c;
        if (++at.column < columns)
            return;
        at.column = 0;
        break;
    }
    if (++at.row >= rows) {
        at.row = rows - 1;
        // The incoming row takes its attribute from the cell under the cursor, read before the
        // scroll moves it.
        scroll_up(1, cells()[(at.row * columns + at.column) * 2 + 1], 0, 0, columns - 1, rows - 1);
    }
}

}  // namespace pc::text
