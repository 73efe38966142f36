/*
 * Turns the emulated PC's 80 x 25 text screen into escape sequences for the user's terminal.
 * show() checks the window size, takes a snapshot with current_frame() and hands it to one shared
 * screen_writer, whose update() returns the bytes for the cells that differ from the last frame.
 * The writer trusts its record of what the terminal shows, so anything drawn past it must be
 * followed by invalidate(), as show() and forget() do. final_lines() stands apart: it reads the
 * cells directly and returns plain text without colours.
 */
#include "pc/host/text_view.h"

#include "pc/bios/mouse_driver.h"
#include "pc/host/terminal.h"
#include "pc/hw/text_screen.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace pc::text_view {
namespace {

struct rgb {
    uint8_t r, g, b;
};
// Indexed by an attribute's four colour bits: blue, green, red, then bright. Entry 6 has its green
// halved, which makes it brown instead of dark yellow.
constexpr rgb vga_palette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The nearest entry of the 256-colour cube and grey ramp (16-255): 0-15 follow
// the user's theme, so they cannot stand for the VGA colours.
int nearest_256(const rgb &c)
{
    // The cube's entry is 16 + 36r + 6g + b, each a place in this list. Brown (170, 85, 0) lands
    // on 175, 95, 0, so 16 + 108 + 6 = 130.
    static const int levels[6] = {0, 95, 135, 175, 215, 255};
    int best = 16;
    long best_distance = -1;
    for (int i = 16; i < 256; ++i) {
        int r, g, b;
        if (i < 232) {
            r = levels[(i - 16) / 36], g = levels[(i - 16) / 6 % 6], b = levels[(i - 16) % 6];
        } else {
            // The ramp runs from 8 to 238 in steps of 10. Dark grey, 85, gets 240 (value 88),
            // closer than the cube's 95.
            r = g = b = 8 + (i - 232) * 10;
        }
        long d = (r - c.r) * (r - c.r) + (g - c.g) * (g - c.g) + (b - c.b) * (b - c.b);
        if (best_distance < 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

int foreground(uint8_t attribute) { return attribute & 0x0F; }
// The blink bit shows as a bright background, as with blinking switched off.
int background(uint8_t attribute) { return attribute >> 4; }

// Writes n, from 0 to 999, in decimal with no terminator and returns the place after it. The tens
// are tested against n itself, so 105 keeps its middle zero.
char *put_number(char *out, int n)
{
    if (n >= 100)
        *out++ = static_cast<char>('0' + n / 100);
    if (n >= 10)
        *out++ = static_cast<char>('0' + n / 10 % 10);
    *out++ = static_cast<char>('0' + n % 10);
    return out;
}

// The 16 basic colours number red, green, blue from bit 0; the VGA's, blue first.
int basic_colour(int index) { return (index & 1) << 2 | (index & 2) | (index & 4) >> 2; }

const glyphs::table &utf8_glyphs()
{
    static const glyphs::table table = glyphs::utf8();
    return table;
}

}  // namespace

// The table is kept by pointer, so it must outlive the writer; null selects the UTF-8 one.
screen_writer::screen_writer(terminfo::palette colours, const glyphs::table *glyphs)
    : palette_(colours), glyphs_(glyphs ? glyphs : &utf8_glyphs())
{
}

// Sends just the half of the attribute that changed: going from 0x17 to 0x1F sets the foreground
// alone. A negative colours_ means the terminal's colours are unknown, and both halves are sent.
void screen_writer::set_colours(std::string &out, uint8_t attribute)
{
    int fg = foreground(attribute), bg = background(attribute);
    int old_fg = colours_ < 0 ? -1 : foreground(static_cast<uint8_t>(colours_));
    int old_bg = colours_ < 0 ? -1 : background(static_cast<uint8_t>(colours_));
    if (fg == old_fg && bg == old_bg)
        return;
    // The longest case, both colours in 24-bit form, takes 36 bytes.
    char buffer[64], *p = buffer;
    *p++ = '\x1b';
    *p++ = '[';
    auto colour = [&](int selector, int index) {
        // VGA yellow, 14, has basic colour 3 and the bright bit, so as a foreground it gives 38 +
        // 52 + 3 = 93. Blue, 1, as a background gives 48 - 8 + 4 = 44.
        if (palette_ == terminfo::palette::sixteen) {
            // 30-37 and 40-47, the bright ones 90-97 and 100-107.
            p = put_number(p, (index & 8 ? selector + 52 : selector - 8) + basic_colour(index));
            return;
        }
        p = put_number(p, selector);
        if (palette_ == terminfo::palette::direct) {
            const rgb &c = vga_palette[index];
            std::memcpy(p, ";2;", 3), p += 3;
            p = put_number(p, c.r), *p++ = ';';
            p = put_number(p, c.g), *p++ = ';';
            p = put_number(p, c.b);
        } else {
            // The search over 240 entries runs once per VGA colour, at the first use of this
            // palette.
            static const std::array<int, 16> cube = [] {
                std::array<int, 16> m{};
                for (int i = 0; i < 16; ++i)
                    m[i] = nearest_256(vga_palette[i]);
                return m;
            }();
            std::memcpy(p, ";5;", 3), p += 3;
            p = put_number(p, cube[index]);
        }
    };
    if (fg != old_fg)
        colour(38, fg);
    if (bg != old_bg) {
        if (fg != old_fg)
            *p++ = ';';
        colour(48, bg);
    }
    *p++ = 'm';
    out.append(buffer, static_cast<size_t>(p - buffer));
    colours_ = attribute;
}

void screen_writer::move_to(std::string &out, int column, int row)
{
    // Drawing a cell advances the tracked position, so a run of changed neighbours needs one move
    // at its start.
    if (column == at_column_ && row == at_row_)
        return;
    char buffer[16], *p = buffer;
    *p++ = '\x1b';
    *p++ = '[';
    // Terminals count from 1 and take a missing number as 1: row 4, column 0 becomes "5H", and the
    // top left corner plain "H".
    if (row != 0 || column != 0) {
        p = put_number(p, row + 1);
        if (column != 0) {
            *p++ = ';';
            p = put_number(p, column + 1);
        }
    }
    *p++ = 'H';
    out.append(buffer, static_cast<size_t>(p - buffer));
    at_column_ = column;
    at_row_ = row;
}

// The new frame is recorded as shown before the caller has written anything, so the returned bytes
// must go out whole and in order.
std::string screen_writer::update(const frame &next)
{
    std::string out;
    // No real position or attribute equals -1, so the first cell is sure to send both its place
    // and its colours.
    if (!valid_) {
        at_column_ = at_row_ = -1;
        colours_ = -1;
        out += glyphs_->start;
    }
    // Every update ends in the normal set, so whatever else is written meanwhile
    // (a notice, the last lines at the end) comes out as written.
    bool line_drawing = false;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            int i = (row * 80 + column) * 2;
            // A cell is a character byte followed by its attribute byte; a change in either
            // redraws it.
            if (valid_ && next.cells[i] == shown_.cells[i] && next.cells[i + 1] == shown_.cells[i + 1])
                continue;
            move_to(out, column, row);
            set_colours(out, next.cells[i + 1]);
            const glyphs::glyph &glyph = glyphs_->cells[next.cells[i]];
            if (glyph.line_drawing != line_drawing) {
                out += glyph.line_drawing ? glyphs_->enter : glyphs_->leave;
                line_drawing = glyph.line_drawing;
            }
            out.append(glyph.bytes, glyph.size);
            // Autowrap is off: at the last column the cursor stays put.
            at_column_ = column < 79 ? column + 1 : -1;
        }
    if (line_drawing)
        out += glyphs_->leave;
    bool cursor_changed = !valid_ || next.cursor_visible != shown_.cursor_visible ||
                          next.cursor_block != shown_.cursor_block;
    // Drawing cells drags the terminal's cursor along, so it is brought back to the PC's place
    // last. With nothing changed, move_to() adds nothing and the result is empty.
    if (next.cursor_visible) {
        move_to(out, next.cursor_column, next.cursor_row);
        if (cursor_changed)
            out += next.cursor_block ? "\x1b[1 q\x1b[?25h" : "\x1b[3 q\x1b[?25h";
    } else if (cursor_changed) {
        out += "\x1b[?25l";
    }
    shown_ = next;
    valid_ = true;
    return out;
}

frame current_frame()
{
    frame f;
    std::memcpy(f.cells, text::cells(), sizeof f.cells);
    const text::cursor_state &c = text::cursor();
    f.cursor_column = c.column;
    f.cursor_row = c.row;
    f.cursor_visible = !c.hidden();
    // The shape comes from the scan lines: 6 to 7 is an underline, 0 to 7 a block.
    f.cursor_block = c.end - c.start >= 4;
    int column, row;
    // The mouse pointer inverts colours in the copy only, leaving the PC's memory alone. The mask
    // spares the bright and blink bits: 0x1F becomes 0x68.
    if (mouse_driver::cursor_shown(column, row) && column < 80 && row < 25)
        f.cells[(row * 80 + column) * 2 + 1] ^= 0x77;
    return f;
}

namespace {

screen_writer &writer()
{
    static screen_writer w(terminfo::colours_for(terminfo::found(), terminal::truecolor()), &glyphs::chosen());
    return w;
}

bool notice_shown = false;
bool size_known = false;
terminal::size last_size;

// The text in lines of at most width cells, broken between words; a word wider
// than the line is cut.
std::vector<std::string> broken_between_words(const std::string &text, int width)
{
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // The 1 is the joining space. At width 20, "This needs a" (12) and "terminal" (8) would
        // need 21, so the word starts a new line.
        if (!line.empty() && line.size() + 1 + word.size() > static_cast<size_t>(width)) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty())
            line += ' ';
        line += word;
        // What is left of a cut word stays in line, and the next word may join it.
        while (line.size() > static_cast<size_t>(width)) {
            lines.push_back(line.substr(0, static_cast<size_t>(width)));
            line.erase(0, static_cast<size_t>(width));
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

}  // namespace

void show(bool force)
{
    // The size changes only with a resize, which comes as force.
    if (force || !size_known) {
        last_size = terminal::window_size();
        size_known = true;
    }
    const terminal::size &size = last_size;
    if (size.columns < 80 || size.rows < 25) {
        // The notice is drawn once and then left alone until a forced call, which may bring a new
        // size.
        if (!notice_shown || force) {
            char notice[96];
            std::snprintf(notice, sizeof notice, "This needs a terminal of 80 x 25 or more; this one is %d x %d.",
                          size.columns, size.rows);
            // Colours are reset before clearing, since many terminals fill cleared cells with the
            // current background.
            std::string out = "\x1b[0m\x1b[2J";
            int row = 1;
            for (const std::string &line : broken_between_words(notice, size.columns)) {
                if (row > size.rows)
                    break;
                out += "\x1b[" + std::to_string(row++) + "H" + line;
            }
            terminal::write_out(out.data(), out.size());
            notice_shown = true;
            writer().invalidate();
        }
        return;
    }
    // Clearing removes the notice or whatever a resize left, and the writer must then forget its
    // record or unchanged cells would stay blank.
    if (notice_shown || force) {
        terminal::write_out("\x1b[0m\x1b[2J", 8);
        notice_shown = false;
        writer().invalidate();
    }
    std::string bytes = writer().update(current_frame());
    if (!bytes.empty())
        terminal::write_out(bytes.data(), bytes.size());
}

void forget()
{
    writer().invalidate();
    size_known = false;  // it may have changed while something else was shown
    terminal::write_out("\x1b[0m\x1b[2J", 8);
}

// Rows below the cursor's are left out; the cursor's own row is included.
std::string final_lines()
{
    const uint8_t *cells = text::cells();
    int last = text::cursor().row;
    std::string text;
    for (int row = 0; row <= last; ++row) {
        std::string line;
        for (int column = 0; column < 80; ++column) {
            // The normal screen: no line drawing, its stand-in instead.
            const glyphs::glyph &glyph = glyphs::chosen().cells[cells[(row * 80 + column) * 2]];
            if (glyph.line_drawing)
                line += glyph.stand_in;
            else
                line.append(glyph.bytes, glyph.size);
        }
        // On a blank line the search gives npos, and npos + 1 wraps to 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    // Blank lines at the top say nothing.
    size_t first = text.find_first_not_of('\n');
    return first == std::string::npos ? "" : text.substr(first);
}

}  // namespace pc::text_view
