// The text screen as a terminal shows it, read back cell by cell in VGA colour
// indexes (in true colour the terminal gets the exact palette), for end-to-end
// tests that compare what a person sees with a picture written in the test.
// Columns and rows count from 1, as in the toolkit and in the mouse reports.
#pragma once
#include "support/pty_terminal.h"
#include "support/vga_palette.h"

#include <string>
#include <vector>

namespace testing_support {

const environment xterm_truecolor = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};

inline int vga_index(int red, int green, int blue)
{
    for (int i = 0; i < 16; ++i)
        if (vga_palette[i] == rgb{red, green, blue})
            return i;
    return -1;
}

struct shown {
    std::string glyph;
    int fg, bg;
    bool operator==(const shown &) const = default;
};

inline std::string describe(const shown &s)
{
    return "'" + s.glyph + "' " + std::to_string(s.fg) + "/" + std::to_string(s.bg);
}

inline shown shown_at(const pty_terminal &term, int column, int row)
{
    cell c = term.at(row - 1, column - 1);
    return {c.text.empty() ? " " : c.text, vga_index(c.fg_red, c.fg_green, c.fg_blue),
            vga_index(c.bg_red, c.bg_green, c.bg_blue)};
}

// One cell's glyph per element.
inline std::vector<std::string> glyphs(const std::string &text)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        size_t n = (text[i] & 0x80) == 0 ? 1 : (text[i] & 0xE0) == 0xC0 ? 2 : (text[i] & 0xF0) == 0xE0 ? 3 : 4;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

inline std::string times(const std::string &glyph, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += glyph;
    return out;
}

inline std::string trimmed(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }

using screen = std::vector<shown>;  // 25 rows of 80, row by row
inline shown &cell_of(screen &s, int column, int row) { return s[(row - 1) * 80 + column - 1]; }
inline const shown &cell_of(const screen &s, int column, int row) { return s[(row - 1) * 80 + column - 1]; }

inline void put(screen &s, int column, int row, const std::string &text, int fg, int bg)
{
    for (const std::string &g : glyphs(text))
        cell_of(s, column++, row) = {g, fg, bg};
}

// The mouse pointer shows as its cell with the colours inverted.
inline screen with_pointer(screen s, int column, int row)
{
    shown &c = cell_of(s, column, row);
    c.fg ^= 7;
    c.bg ^= 7;
    return s;
}

inline screen grab(const pty_terminal &term)
{
    screen s;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            s.push_back(shown_at(term, column, row));
    return s;
}

// The first dozen cells that differ, for a failure message.
inline std::string differences(const screen &want, const screen &got, int last_row = 25)
{
    std::string out;
    int count = 0;
    for (int row = 1; row <= last_row; ++row)
        for (int column = 1; column <= 80; ++column)
            if (!(cell_of(want, column, row) == cell_of(got, column, row)) && ++count <= 12)
                out += "  (" + std::to_string(column) + "," + std::to_string(row) + ") want " +
                       describe(cell_of(want, column, row)) + ", got " + describe(cell_of(got, column, row)) + "\n";
    return std::to_string(count) + " cells differ\n" + out;
}

// A run of cells of one colour pair: fg -1 for blanks whose foreground does not show.
struct run {
    int column, row;
    std::string text;
    int fg, bg;
};

}  // namespace testing_support
