#include "pc/host/text_view.h"

#include "pc/host/cp437.h"
#include "support/vga_palette.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <regex>
#include <vterm.h>

using pc::text_view::frame;
using pc::text_view::screen_writer;

namespace {

using testing_support::vga_palette;

// A terminal that the writer's bytes go to, read back cell by cell.
class virtual_terminal {
public:
    virtual_terminal() : vt_(vterm_new(25, 80))
    {
        // The writer sends its glyphs as UTF-8, so this must be set before any input arrives.
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
        state_ = vterm_obtain_state(vt_);
    }
    // The screen and the state belong to vt_ and go with it, so they are not freed separately.
    ~virtual_terminal() { vterm_free(vt_); }
    void write(const std::string &bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    VTermScreenCell cell(int row, int column) const
    {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
        // Brings a colour to RGB in whichever form it was sent, so that it can be compared with
        // the VGA palette.
        vterm_screen_convert_color_to_rgb(screen_, &c.fg);
        vterm_screen_convert_color_to_rgb(screen_, &c.bg);
        return c;
    }
    VTermPos cursor() const
    {
        // The position comes from the state and not the screen, and counts from 0 like the frame's
        // own cursor.
        VTermPos p;
        vterm_state_get_cursorpos(state_, &p);
        return p;
    }

private:
    VTerm *vt_;
    VTermScreen *screen_;
    VTermState *state_;
};

// Builds a typical screen in the layout of VGA text memory, two bytes a cell: the character at
// (row * 80 + column) * 2 and its attribute right after it.
frame windowed_screen()
{
    frame f{};
    for (int i = 0; i < 2000; ++i) {
        f.cells[i * 2] = static_cast<uint8_t>(0xB0);
        f.cells[i * 2 + 1] = 0x17;
    }
    // A window with a double frame, a title and a button.
    for (int row = 5; row < 15; ++row)
        for (int column = 10; column < 60; ++column) {
            bool edge = row == 5 || row == 14 || column == 10 || column == 59;
            // The row is tested first, so the corners get the horizontal line CDh as well; the
            // sides get BAh.
            uint8_t c = !edge ? ' ' : row == 5 || row == 14 ? 0xCD : 0xBA;
            f.cells[(row * 80 + column) * 2] = c;
            f.cells[(row * 80 + column) * 2 + 1] = edge ? 0x1F : 0x70;
        }
    // Its 14 characters replace the top line from column 28 to 41 and keep the edge's attribute,
    // 1Fh.
    const char *title = " Zorvanis RAW ";
    for (int i = 0; title[i]; ++i)
        f.cells[(5 * 80 + 28 + i) * 2] = static_cast<uint8_t>(title[i]);
    // Only attributes change here: eight blank cells in another colour make the button.
    for (int i = 0; i < 8; ++i)
        f.cells[(10 * 80 + 20 + i) * 2 + 1] = 0x2F;
    return f;
}

// Compares all 2000 cells. ASSERT leaves at the first wrong one, so one misplaced byte does not
// bring thousands of messages.
void expect_shown(const virtual_terminal &term, const frame &f)
{
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            VTermScreenCell c = term.cell(row, column);
            uint8_t ch = f.cells[(row * 80 + column) * 2], attribute = f.cells[(row * 80 + column) * 2 + 1];
            ASSERT_EQ(c.chars[0], static_cast<uint32_t>(pc::host::cp437_glyphs[ch])) << row << "," << column;
            // The low four bits are the foreground and the high four the background: 4Eh is colour
            // 14 on colour 4.
            const testing_support::rgb &fg = vga_palette[attribute & 15], &bg = vga_palette[attribute >> 4];
            ASSERT_EQ(c.fg.rgb.red, fg.red) << row << "," << column;
            ASSERT_EQ(c.fg.rgb.green, fg.green) << row << "," << column;
            ASSERT_EQ(c.fg.rgb.blue, fg.blue) << row << "," << column;
            ASSERT_EQ(c.bg.rgb.red, bg.red) << row << "," << column;
            ASSERT_EQ(c.bg.rgb.green, bg.green) << row << "," << column;
            ASSERT_EQ(c.bg.rgb.blue, bg.blue) << row << "," << column;
        }
}

TEST(TextView, FramesAppearExactlyInTheTerminal)
{
    virtual_terminal term;
    screen_writer writer(true);
    frame f = windowed_screen();
    term.write(writer.update(f));
    expect_shown(term, f);

    // Every character and every colour pair, blink bit included (a bright background).
    for (int i = 0; i < 2000; ++i) {
        // 2000 cells go through the 256 characters more than seven times, and as 7 is odd, i * 7
        // also takes all 256 attribute values.
        f.cells[i * 2] = static_cast<uint8_t>(i);
        f.cells[i * 2 + 1] = static_cast<uint8_t>(i * 7);
    }
    term.write(writer.update(f));
    expect_shown(term, f);
    EXPECT_EQ(term.cell(0, 1).chars[0], 0x263Au);  // 01h: the smiling face, not a control code
    // Character 7Fh is in cell 127, which is row 1, column 127 - 80 = 47. It has a glyph in code
    // page 437 although it is a control code in ASCII.
    EXPECT_EQ(term.cell(1, 0x7F - 80).chars[0], 0x2302u);
}

TEST(TextView, OnlyChangesAreSent)
{
    screen_writer writer(true);
    frame f = windowed_screen();
    std::string full = writer.update(f);
    // That is about 6 bytes a cell. Glyphs such as B0h take 3 in UTF-8, so the limit holds only if
    // colours are sent when they change and not for each cell.
    EXPECT_LT(full.size(), 12000u);
    EXPECT_EQ(writer.update(f), "");  // nothing changed, nothing sent

    virtual_terminal term;
    // The small updates below build on this first frame; a terminal without it would show only the
    // changed cells.
    term.write(full);
    // A character typed into a field costs a move and the glyph; new colours add
    // their sequence, at most two true colours.
    struct {
        // The order matters, as each change follows on from the one before. Column 31 comes just
        // after column 30 in the same colours, so 12 bytes do; column 78 after column 79 needs a
        // move but no new colours.
        int column, row;
        uint8_t c, attribute;
        size_t most;
    } changes[] = {{30, 10, 'x', 0x70, 40},
                   {31, 10, 0xDB, 0x70, 12},
                   {0, 0, 'y', 0x4E, 40},
                   {79, 24, 'z', 0x1F, 45},
                   {78, 24, 'w', 0x1F, 12}};
    for (const auto &c : changes) {
        f.cells[(c.row * 80 + c.column) * 2] = c.c;
        f.cells[(c.row * 80 + c.column) * 2 + 1] = c.attribute;
        std::string bytes = writer.update(f);
        EXPECT_LE(bytes.size(), c.most) << c.column << "," << c.row;
        term.write(bytes);
        // The whole screen is compared again, since a short update must also leave the other cells
        // alone.
        expect_shown(term, f);
    }
    writer.invalidate();
    // More than 2 bytes a cell shows that the full screen was sent, although the frame has not
    // changed since the last update.
    EXPECT_GT(writer.update(f).size(), 4000u);  // after invalidate, everything again
}

TEST(TextView, HardwareCursorBecomesTheTerminalCursor)
{
    virtual_terminal term;
    screen_writer writer(true);
    frame f = windowed_screen();
    f.cursor_visible = true;
    f.cursor_column = 12;
    f.cursor_row = 7;
    std::string bytes = writer.update(f);
    term.write(bytes);
    EXPECT_EQ(term.cursor().row, 7);
    EXPECT_EQ(term.cursor().col, 12);
    EXPECT_NE(bytes.find("\x1b[3 q\x1b[?25h"), std::string::npos);  // underline
    f.cursor_block = true;
    EXPECT_NE(writer.update(f).find("\x1b[1 q"), std::string::npos);
    f.cursor_visible = false;
    // The exact match shows that hiding the cursor sends neither a move nor a shape.
    EXPECT_EQ(writer.update(f), "\x1b[?25l");

    // In the last column, with that cell drawn in the same frame: autowrap is off,
    // so the terminal's cursor stays there.
    f.cursor_visible = true;
    // Row 24 is the last one, where a wrap after the last column would also scroll the screen; row
    // 3 has lines below it.
    for (int row : {24, 3}) {
        f.cursor_column = 79;
        f.cursor_row = row;
        f.cells[(row * 80 + 79) * 2] = 'x';
        term.write(writer.update(f));
        EXPECT_EQ(term.cursor().row, row);
        EXPECT_EQ(term.cursor().col, 79);
        f.cells[(row * 80 + 78) * 2] = 'w';
        term.write(writer.update(f));
        EXPECT_EQ(term.cursor().col, 79);
        // Drawing in column 78 leaves the cursor in 79, so the cell is read as well, to show that
        // the character did not land one column off.
        EXPECT_EQ(term.cell(row, 78).chars[0], static_cast<uint32_t>('w'));
    }
}

TEST(TextView, Without256ColoursTheThemedSixteenAreAvoided)
{
    // Each VGA colour as its nearest of the cube and the grey ramp.
    const int nearest[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
    for (int colour = 0; colour < 16; ++colour) {
        screen_writer writer(false);
        frame f{};
        // Each cell has the colour as background and its counterpart as foreground. Colour 1 gives
        // attribute 1Eh, 14 on 1, and so the sequence 38;5;227;48;5;19.
        for (int i = 0; i < 2000; ++i)
            f.cells[i * 2 + 1] = static_cast<uint8_t>(colour << 4 | (15 - colour));
        std::string n = std::to_string(nearest[colour]), m = std::to_string(nearest[15 - colour]);
        EXPECT_NE(writer.update(f).find("\x1b[38;5;" + m + ";48;5;" + n + "m"), std::string::npos) << colour;
    }

    screen_writer writer(false);
    frame f{};
    // The first 256 cells take each attribute once, so all pairs of colours come up in one update.
    for (int i = 0; i < 256; ++i)
        f.cells[i * 2 + 1] = static_cast<uint8_t>(i);
    std::string bytes = writer.update(f);
    std::regex colour("[34]8;5;(\\d+)");
    int seen = 0;
    // Numbers 0 to 15 are the ones that a terminal's theme may redefine, so neither a foreground
    // (38) nor a background (48) may use them.
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), colour); it != std::sregex_iterator(); ++it, ++seen)
        EXPECT_GE(std::stoi((*it)[1]), 16);
    // Had the pattern matched nothing, the loop above would have passed without checking anything.
    EXPECT_GT(seen, 16);
    // A 2 in place of the 5 would announce a true colour, which this writer was told not to send.
    EXPECT_EQ(bytes.find(";2;"), std::string::npos);
}

// Where the terminal has 8 or 16 colours (the Linux console, whose palette is
// the VGA one), each VGA colour gets its basic code: 30-37 and 90-97 before,
// 40-47 and 100-107 behind, red, green and blue counted from bit 0.
TEST(TextView, OnSixteenColoursEachVgaColourHasItsBasicCode)
{
    const int basic[16] = {0, 4, 2, 6, 1, 5, 3, 7, 60, 64, 62, 66, 61, 65, 63, 67};
    for (int colour = 0; colour < 16; ++colour) {
        screen_writer writer(pc::terminfo::palette::sixteen);
        frame f{};
        for (int i = 0; i < 2000; ++i)
            f.cells[i * 2 + 1] = static_cast<uint8_t>(colour << 4 | (15 - colour));
        std::string bytes = writer.update(f);
        std::string fg = std::to_string(30 + basic[15 - colour]), bg = std::to_string(40 + basic[colour]);
        EXPECT_NE(bytes.find("\x1b[" + fg + ";" + bg + "m"), std::string::npos) << colour;
        EXPECT_EQ(bytes.find(";5;"), std::string::npos);
        EXPECT_EQ(bytes.find(";2;"), std::string::npos);
    }
}

// The palette each kind of terminal gets: COLORTERM's true colour first, then
// the entry's count of colours; none, as a VT100 has, counts as the basic ones.
TEST(TextView, TheTerminalsEntryChoosesThePalette)
{
    using pc::terminfo::palette;
    struct {
        const char *type;
        bool truecolor;
        palette expected;
    } cases[] = {
        {"xterm-256color", false, palette::cube}, {"xterm-256color", true, palette::direct},
        {"linux", false, palette::sixteen},       {"xterm", false, palette::sixteen},
        {"vt100", false, palette::sixteen},       {"tmux-256color", false, palette::cube},
    };
    for (const auto &c : cases) {
        pc::terminfo::capabilities found = pc::terminfo::read(c.type);
        EXPECT_TRUE(found.addressable) << c.type;
        EXPECT_EQ(pc::terminfo::colours_for(found, c.truecolor), c.expected) << c.type;
        EXPECT_EQ(pc::terminfo::unfit_reason(found, c.type), "") << c.type;
    }
    pc::terminfo::capabilities dumb = pc::terminfo::read("dumb");
    EXPECT_FALSE(dumb.addressable);
    EXPECT_EQ(pc::terminfo::unfit_reason(dumb, "dumb"), "TERM=dumb cannot place the cursor");
    pc::terminfo::capabilities unknown = pc::terminfo::read("no-such-terminal");
    EXPECT_FALSE(unknown.known);
    EXPECT_EQ(pc::terminfo::unfit_reason(unknown, "no-such-terminal"),
              "TERM=no-such-terminal is a terminal type unknown here (no terminfo entry)");
    EXPECT_EQ(pc::terminfo::unfit_reason(unknown, nullptr), "TERM is not set");
}

// In a locale that is not UTF-8 the frames come from the terminal's line-drawing
// set, the double lines as single ones, and what it lacks as plain ASCII: no
// byte of the output is outside ASCII, and the terminal shows the lines.
TEST(TextView, OutsideUtf8TheFramesUseTheLineDrawingSet)
{
    locale_t c_locale = ::newlocale(LC_CTYPE_MASK, "C", nullptr);
    ASSERT_NE(c_locale, nullptr);
    frame f{};
    const uint8_t row[] = {0xC9, 0xCD, 0xBB, 0xDA, 0xC4, 0xBF, 0xB3, 0xBA, 0xB1, 0xDB, 'A', 0x82, 0x1E};
    for (size_t i = 0; i < sizeof row; ++i)
        f.cells[i * 2] = row[i];
    for (int i = 0; i < 2000; ++i)
        f.cells[i * 2 + 1] = 0x1F;

    pc::glyphs::table xterm = pc::glyphs::for_locale(c_locale, pc::terminfo::read("xterm-256color"));
    screen_writer writer(pc::terminfo::palette::cube, &xterm);
    std::string bytes = writer.update(f);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }));
    EXPECT_NE(bytes.find("\x1b(0lqklqkxxa"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\x1b(B#A?^"), std::string::npos) << bytes;  // xterm has no full block, no arrow
    virtual_terminal term;
    term.write(bytes);
    const char32_t shown[] = {0x250C, 0x2500, 0x2510, 0x250C, 0x2500, 0x2510, 0x2502,
                              0x2502, 0x2592, '#',    'A',    '?',    '^'};
    for (size_t i = 0; i < std::size(shown); ++i)
        EXPECT_EQ(term.cell(0, static_cast<int>(i)).chars[0], static_cast<uint32_t>(shown[i])) << i;

    // A terminal with no line-drawing set gets ASCII alone.
    pc::glyphs::table dumb = pc::glyphs::for_locale(c_locale, pc::terminfo::read("dumb"));
    screen_writer plain(pc::terminfo::palette::cube, &dumb);
    bytes = plain.update(f);
    EXPECT_NE(bytes.find("+-++-+||##A?^"), std::string::npos) << bytes;
    // The Linux console readies its set first.
    pc::glyphs::table linux_console = pc::glyphs::for_locale(c_locale, pc::terminfo::read("linux"));
    screen_writer console(pc::terminfo::palette::sixteen, &linux_console);
    bytes = console.update(f);
    EXPECT_EQ(bytes.find("\x1b)0"), 0u);
    EXPECT_NE(bytes.find("\x0elqklqkxxa0\x0f"
                         "A?\x0e-\x0f"),
              std::string::npos)
        << bytes;
    ::freelocale(c_locale);
}

// A UTF-8 locale keeps the UTF-8 glyphs byte for byte.
TEST(TextView, InUtf8TheGlyphsAreUtf8)
{
    pc::glyphs::table utf8 = pc::glyphs::utf8();
    for (int c = 0; c < 256; ++c) {
        char expected[4];
        size_t size = static_cast<size_t>(pc::host::put_cp437_utf8(static_cast<uint8_t>(c), expected) - expected);
        EXPECT_EQ(std::string(utf8.cells[c].bytes, utf8.cells[c].size), std::string(expected, size)) << c;
        EXPECT_FALSE(utf8.cells[c].line_drawing);
    }
}

}  // namespace
