// The text screen, the keyboard and the mouse in a real (pseudo-)terminal, through
// a small program that paints the screen and echoes what it reads.
#include "support/pty_terminal.h"
#include "support/vga_palette.h"

#include <gtest/gtest.h>

using testing_support::pty_terminal;
using testing_support::rgb;
using testing_support::vga_palette;

namespace {

const std::vector<std::pair<std::string, std::string>> xterm = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};

bool row_is(const pty_terminal &t, int row, const std::string &text) { return t.row_text(row) == text; }

class TerminalIo : public ::testing::Test {
protected:
    void start(std::vector<std::string> args = {})
    {
        term.start(TERMECHO_EXE, args, xterm);
        ASSERT_TRUE(term.wait_for([&] { return term.row_text(0).find("termecho:") != std::string::npos; }))
            << term.screen_text();
    }
    pty_terminal term{25, 80};
};

TEST_F(TerminalIo, CellsAppearWithTheirGlyphsAndColours)
{
    start();
    EXPECT_TRUE(term.alternate_screen());
    EXPECT_NE(term.row_text(2).find("\u2592   \u2554\u2550\u2550\u2557 box \u263A \u2665 \u2591\u2592\u2593\u2588"),
              std::string::npos)
        << term.row_text(2);
    auto title = term.at(0, 1);
    EXPECT_EQ(title.text, "t");
    EXPECT_EQ((rgb{title.fg_red, title.fg_green, title.fg_blue}), vga_palette[15]);  // white on blue
    EXPECT_EQ((rgb{title.bg_red, title.bg_green, title.bg_blue}), vga_palette[1]);
    // Row 3 + background b, column foreground f: the exact VGA colours.
    auto brown_on_cyan = term.at(2 + 3, 6);
    EXPECT_EQ((rgb{brown_on_cyan.fg_red, brown_on_cyan.fg_green, brown_on_cyan.fg_blue}), vga_palette[6]);
    EXPECT_EQ((rgb{brown_on_cyan.bg_red, brown_on_cyan.bg_green, brown_on_cyan.bg_blue}), vga_palette[3]);
    auto bright = term.at(4, 20);  // attribute 9Fh: the blink bit shows as a bright background
    EXPECT_EQ((rgb{bright.bg_red, bright.bg_green, bright.bg_blue}), vga_palette[9]);
}

TEST_F(TerminalIo, KeysAreDecodedAndEchoed)
{
    start();
    // clang-format off
    struct {
        const char *typed;
        const char *echo;
    } cases[] = {
        {"a", "key char=97 code=0"},     {"\x1b[A", "key char=0 code=72"},  {"\x1b[H", "key char=0 code=199"},
        {"\x1b[3~", "key char=0 code=211"}, {"\x1bOP", "key char=0 code=59"}, {"\r", "key char=0 code=28"},
        {"\x7f", "key char=0 code=14"},  {"\xc3\xa9", "key char=130 code=0"}, {"\x1b", "key char=0 code=1"},
    };
    // clang-format on
    for (const auto &c : cases) {
        term.send(c.typed);
        EXPECT_TRUE(term.wait_for([&] { return row_is(term, 9, c.echo); })) << c.echo << "\n" << term.row_text(9);
        term.send("z");  // something else in between, so the next echo is new
        ASSERT_TRUE(term.wait_for([&] { return row_is(term, 9, "key char=122 code=0"); }));
    }
}

TEST_F(TerminalIo, MouseReportsReachTheDriver)
{
    start();
    term.send("\x1b[<35;30;8M");
    EXPECT_TRUE(term.wait_for([&] { return row_is(term, 11, "pointer 30,8 buttons=0"); })) << term.row_text(11);
    auto pointer = term.at(7, 29);  // the driver's cursor: the cell's colours inverted (17h to 60h)
    EXPECT_EQ((rgb{pointer.bg_red, pointer.bg_green, pointer.bg_blue}), vga_palette[6]);
    term.send("\x1b[<0;10;5M");
    EXPECT_TRUE(term.wait_for([&] { return row_is(term, 10, "mouse event=1 at 10,5"); })) << term.row_text(10);
    EXPECT_TRUE(term.wait_for([&] { return row_is(term, 11, "pointer 10,5 buttons=1"); })) << term.row_text(11);
    term.send("\x1b[<0;12;6m");
    EXPECT_TRUE(term.wait_for([&] { return row_is(term, 10, "mouse event=2 at 12,6"); })) << term.row_text(10);
}

TEST_F(TerminalIo, ScanCodesReachTheReplacementKeyboardRoutine)
{
    start({"keybrda"});
    term.send("a");
    EXPECT_TRUE(term.wait_for([&] { return row_is(term, 9, "getkey char=97 scan=30 held=0"); })) << term.row_text(9);
    term.send("\x1b[B");  // grey Down: E0 50
    EXPECT_TRUE(term.wait_for([&] { return row_is(term, 9, "getkey char=19 scan=208 held=0"); })) << term.row_text(9);
}

TEST_F(TerminalIo, KittyTerminalsReportReleases)
{
    term.answer("\x1b[?u", "\x1b[?0u");  // a terminal with the kitty keyboard protocol
    start({"keybrda"});
    ASSERT_TRUE(term.wait_for([&] { return term.output().find("\x1b[>27u") != std::string::npos; }));
    term.send("\x1b[57441;2u\x1b[97;2;65u");  // Shift down, then a, both held
    EXPECT_TRUE(term.wait_for([&] { return row_is(term, 12, "keys held 2, shift 1"); })) << term.row_text(12);
    EXPECT_TRUE(term.wait_for([&] { return row_is(term, 9, "getkey char=65 scan=158 held=2"); })) << term.row_text(9);
    term.send("\x1b[97;2:3u\x1b[57441;1:3u");  // both released
    EXPECT_TRUE(term.wait_for([&] { return row_is(term, 12, "keys held 0, shift 0"); })) << term.row_text(12);
    term.send("\x1b[113u");  // q
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_NE(term.output().find("\x1b[<u"), std::string::npos);  // the terminal's keyboard put back
}

TEST_F(TerminalIo, NormalExitLeavesTheLastScreen)
{
    start();
    term.send("q");
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_EQ(term.row_text(0), "termecho ended");
    term.send("x");  // the terminal echoes again: cooked mode is back
}

TEST_F(TerminalIo, TerminationRestoresTheTerminal)
{
    start();
    term.signal(SIGTERM);
    // It ends through its own exit, so its exit handlers run, with the shell's status for the signal.
    EXPECT_EQ(term.wait_exit(), 128 + SIGTERM);
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());
}

// What the shell printed before (a line with tabs, one wider than the terminal,
// its last row half full) is all there again when the program ends, and what
// the program printed itself before its text screen took over ("name: ") only
// once, in the last text screen left below.
TEST(TerminalScreen, WhatWasPrintedBeforeComesBackWhole)
{
    pty_terminal term(25, 80);
    term.start("/bin/bash", {"-c", "printf 'one\\ttwo\\tthree\\n%0120d\\n' 7; '" CONSOLE_INPUT_EXE "'; echo status=$?"},
               xterm);
    ASSERT_TRUE(term.wait_for([&] { return term.alternate_screen() && term.row_text(2) == "name:"; }))
        << term.screen_text();
    term.send("abc\r");
    ASSERT_TRUE(term.wait_for([&] { return term.row_text(12).find("yes or no?") != std::string::npos; }))
        << term.screen_text();
    term.send("Y");
    ASSERT_TRUE(term.wait_for([&] { return term.screen_text().find("status=0") != std::string::npos; }))
        << term.screen_text();
    EXPECT_EQ(term.row_text(0), "one     two     three");
    EXPECT_EQ(term.row_text(1), std::string(80, '0'));
    EXPECT_EQ(term.row_text(2), std::string(39, '0') + "7");
    EXPECT_EQ(term.row_text(3), std::string(33, ' ') + "console input") << term.screen_text();
    std::string screen = term.screen_text();
    EXPECT_EQ(screen.find("name:"), screen.rfind("name:")) << screen;
}

TEST(TerminalSize, SmallTerminalGetsANoticeUntilResized)
{
    pty_terminal term(20, 40);  // too narrow for the notice on one line: it breaks between words
    term.start(TERMECHO_EXE, {}, xterm);
    auto shows = [&](const std::vector<std::string> &lines) {
        return term.wait_for([&] {
            for (size_t row = 0; row < lines.size(); ++row)
                if (term.row_text(static_cast<int>(row)) != lines[row])
                    return false;
            return true;
        });
    };
    EXPECT_TRUE(shows({"This needs a terminal of 80 x 25 or", "more; this one is 40 x 20."})) << term.screen_text();
    term.resize(10, 16);
    EXPECT_TRUE(shows({"This needs a", "terminal of 80 x", "25 or more; this", "one is 16 x 10."}))
        << term.screen_text();
    term.resize(3, 6);  // what does not fit is cut
    EXPECT_TRUE(shows({"This", "needs", "a"})) << term.screen_text();
    term.resize(25, 80);
    EXPECT_TRUE(term.wait_for([&] { return term.row_text(0).find("termecho:") != std::string::npos; }))
        << term.screen_text();
    term.resize(30, 100);  // larger is fine: drawn again at the top left
    EXPECT_TRUE(term.wait_for([&] { return term.row_text(0).find("termecho:") != std::string::npos; }))
        << term.screen_text();
    term.send("q");
    EXPECT_EQ(term.wait_exit(), 0);
}

}  // namespace
