// The 80 x 25 text screen drawn in a terminal by a diffing writer: only cells
// that changed since the last frame are sent, with the exact VGA colours in true
// colour (or the nearest of the 256-colour cube, or the 16 basic colours), the
// glyphs of code page 437 as the locale shows them, and the hardware cursor as
// the terminal's own cursor.
#pragma once
#include "pc/host/glyphs.h"
#include "pc/host/terminfo.h"

#include <cstdint>
#include <string>

namespace pc::text_view {

struct frame {
    uint8_t cells[80 * 25 * 2];             // character, attribute
    int cursor_column = 0, cursor_row = 0;  // from 0
    bool cursor_visible = false;
    bool cursor_block = false;  // else an underline
};

class screen_writer {
public:
    explicit screen_writer(bool truecolor)
        : screen_writer(truecolor ? terminfo::palette::direct : terminfo::palette::cube)
    {
    }
    // The glyphs must outlive the writer; none: UTF-8.
    explicit screen_writer(terminfo::palette colours, const glyphs::table *glyphs = nullptr);
    // The bytes that take the terminal from the last frame to this one.
    std::string update(const frame &next);
    // The terminal shows something else now: the next update draws everything.
    void invalidate() { valid_ = false; }

private:
    void set_colours(std::string &out, uint8_t attribute);
    void move_to(std::string &out, int column, int row);
    terminfo::palette palette_;
    const glyphs::table *glyphs_;
    bool valid_ = false;
    frame shown_{};
    int at_column_ = -1, at_row_ = -1;  // the terminal's cursor, -1 when unknown
    int colours_ = -1;                  // the attribute the terminal draws with, -1 when unknown
};

// The frame the emulated PC shows now: text memory, the BIOS cursor, and the
// mouse driver's cursor (the cell's colours inverted).
frame current_frame();

// Draws the text screen if it changed (everything with force). A terminal smaller
// than 80 x 25 gets a one-line notice instead.
void show(bool force);
void forget();

// The screen's lines down to the cursor's row, as plain text, for the normal
// screen after the program ends (the last screen stays visible, as under DOS).
std::string final_lines();

}  // namespace pc::text_view
