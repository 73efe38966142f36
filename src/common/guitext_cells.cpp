/*
 * Reads and writes single cells of text memory, and hides the mouse pointer for as long as a
 * pointer_hidden object lives.
 */
#include "common/guitext_cells.h"

#include "common/mouse.h"
#include "common/screen.h"

namespace guitext {
namespace {
// Columns and rows count from 1 and a cell takes two bytes: column 3 of row 2 is at (80 + 2) * 2 =
// 164. Callers must check on_screen first.
uint8_t *cell(int column, int row) { return textvga_ptr + ((row - 1) * screen_columns + column - 1) * 2; }
}  // namespace

void put_cell(int column, int row, uint8_t character, uint8_t attribute)
{
    if (!on_screen(column, row))
        return;
    uint8_t *c = cell(column, row);
    c[0] = character;
    c[1] = attribute;
}

void put_char(int column, int row, uint8_t character)
{
    if (on_screen(column, row))
        cell(column, row)[0] = character;
}

uint8_t attribute_at(int column, int row) { return on_screen(column, row) ? cell(column, row)[1] : 0; }

pointer_hidden::pointer_hidden() { mouse.hide(); }
pointer_hidden::~pointer_hidden() { mouse.show(); }

}  // namespace guitext
