#include "pc/host/glyphs.h"

#include "pc/host/cp437.h"

#include <climits>
#include <cwchar>
#include <langinfo.h>
#include <string_view>

namespace pc::glyphs {
namespace {

// The box-drawing cells B3h-DAh by the lines they join, in the VT100
// line-drawing set, which has single lines only: j k l m are the corners, t u v
// w the tees, n the cross, q and x the lines.
constexpr std::string_view boxes = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";

// The VT100 line-drawing characters that can stand for a cell, best first.
std::string_view line_drawing_for(uint8_t c)
{
    if (c >= 0xB3 && c <= 0xDA)
        return boxes.substr(c - 0xB3, 1);
    switch (c) {
    case 0x04: return "`";  // diamond
    case 0x10: return "+";  // right arrow for the pointer right
    case 0x11: return ",";  // and left
    case 0x18:
    case 0x1E: return "-";  // up
    case 0x19:
    case 0x1F: return ".";  // down
    case 0x1A: return "+";
    case 0x1B: return ",";
    case 0x9C: return "}";   // pound
    case 0xB0: return "ha";  // light shade, else the checkerboard
    case 0xB1:
    case 0xB2: return "a";
    case 0xDB: return "0";  // full block
    case 0xE3: return "{";  // pi
    case 0xF1: return "g";  // plus-minus
    case 0xF2: return "z";  // greater or equal
    case 0xF3: return "y";  // less or equal
    case 0xF8: return "f";  // degree
    case 0xF9:
    case 0xFA: return "~";  // dot
    default: return "";
    }
}

char ascii_for(uint8_t c)
{
    if (c >= 0xB3 && c <= 0xDA) {
        char line = boxes[c - 0xB3];
        return line == 'q' ? '-' : line == 'x' ? '|' : '+';
    }
    switch (c) {
    case 0x10:
    case 0x1A: return '>';
    case 0x11:
    case 0x1B: return '<';
    case 0x18:
    case 0x1E: return '^';
    case 0x19:
    case 0x1F: return 'v';
    case 0x07:
    case 0xF9:
    case 0xFA: return '.';
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE: return '#';
    case 0xFF: return ' ';
    default: return '?';
    }
}

glyph plain(char c) { return glyph{{c}, 1, false, c}; }

}  // namespace

table utf8()
{
    table t;
    for (int c = 0; c < 256; ++c) {
        glyph &g = t.cells[c];
        g.size = static_cast<uint8_t>(host::put_cp437_utf8(static_cast<uint8_t>(c), g.bytes) - g.bytes);
        g.line_drawing = false;
        g.stand_in = 0;
    }
    return t;
}

table for_locale(locale_t locale, const terminfo::capabilities &terminal)
{
    table t;
    bool line_drawing = !terminal.line_drawing.empty();
    if (line_drawing) {
        t.enter = terminal.enter_line_drawing;
        t.leave = terminal.leave_line_drawing;
        t.start = terminal.start_line_drawing;
    }
    locale_t before = ::uselocale(locale);
    for (int c = 0; c < 256; ++c) {
        glyph &g = t.cells[c];
        char16_t u = host::cp437_glyphs[c];
        if (u < 0x80) {
            g = plain(static_cast<char>(u));
            continue;
        }
        std::mbstate_t state{};
        char bytes[MB_LEN_MAX];
        size_t size = std::wcrtomb(bytes, static_cast<wchar_t>(u), &state);
        if (size != static_cast<size_t>(-1) && size <= sizeof g.bytes) {
            g = glyph{{}, static_cast<uint8_t>(size), false, 0};
            for (size_t i = 0; i < size; ++i)
                g.bytes[i] = bytes[i];
            continue;
        }
        char stand_in = ascii_for(static_cast<uint8_t>(c));
        g = plain(stand_in);
        if (!line_drawing)
            continue;
        // acsc pairs what the VT100 set has with what this terminal takes for it.
        for (char wanted : line_drawing_for(static_cast<uint8_t>(c))) {
            const std::string &pairs = terminal.line_drawing;
            for (size_t i = 0; i + 1 < pairs.size(); i += 2)
                if (pairs[i] == wanted) {
                    g = glyph{{pairs[i + 1]}, 1, true, stand_in};
                    break;
                }
            if (g.line_drawing)
                break;
        }
    }
    ::uselocale(before);
    return t;
}

const table &chosen()
{
    static const table glyphs = [] {
        locale_t user = ::newlocale(LC_CTYPE_MASK, "", nullptr);
        if (!user)
            user = ::newlocale(LC_CTYPE_MASK, "C", nullptr);
        std::string_view codeset = user ? ::nl_langinfo_l(CODESET, user) : "";
        table t = codeset == "UTF-8" || !user ? utf8() : for_locale(user, terminfo::found());
        if (user)
            ::freelocale(user);
        return t;
    }();
    return glyphs;
}

}  // namespace pc::glyphs
