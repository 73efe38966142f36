// What the terminal named by TERM can do, from its terminfo entry: whether it
// places the cursor at all, its colours, and its line-drawing set.
#pragma once
#include <string>

namespace pc::terminfo {

struct capabilities {
    bool known = false;        // TERM is set and has an entry
    bool addressable = false;  // the cursor can be placed (cup)
    int colours = 0;           // 0 when the entry gives none
    // The line-drawing set: pairs of a VT100 line-drawing character and what
    // the terminal takes for it (acsc), between enter and leave (smacs, rmacs),
    // once start (enacs) has readied it. Empty where the terminal has none.
    std::string line_drawing, enter_line_drawing, leave_line_drawing, start_line_drawing;
};

// The entry of this terminal type (none: TERM's own).
capabilities read(const char *type);
// TERM's, read once.
const capabilities &found();

// How colours are written: the 16 basic codes (exact where the palette is the
// VGA one, as on the Linux console), the 256-colour cube, or 24-bit.
enum class palette { sixteen, cube, direct };
palette colours_for(const capabilities &terminal, bool truecolor);

// Why nothing can be drawn on this terminal, for a line on standard error (""
// when it can be): TERM unset, no entry, or no cursor placing.
std::string unfit_reason(const capabilities &terminal, const char *type);

}  // namespace pc::terminfo
