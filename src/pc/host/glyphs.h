// How each code page 437 cell is written in the user's locale (LC_CTYPE): in
// UTF-8 where that is its codeset; elsewhere as the locale's own character, or
// from the terminal's line-drawing set, or as a plain ASCII stand-in.
#pragma once
#include "pc/host/terminfo.h"

#include <cstdint>
#include <locale.h>
#include <string>

namespace pc::glyphs {

struct glyph {
    char bytes[4];
    uint8_t size;
    bool line_drawing;  // written between the table's enter and leave
    char stand_in;      // for a line-drawing glyph, its ASCII form
};

struct table {
    glyph cells[256];
    std::string enter, leave, start;  // smacs, rmacs, enacs; empty without line drawing
};

// The UTF-8 forms, for a UTF-8 locale.
table utf8();
// For a locale of another codeset, on a terminal with these capabilities.
table for_locale(locale_t locale, const terminfo::capabilities &terminal);
// For the user's locale and TERM's entry, made once.
const table &chosen();

}  // namespace pc::glyphs
