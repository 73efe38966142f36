// The VESA drawing and report in a real (pseudo-)terminal: a 256-colour picture
// in the card's colours until a key, then the VBE report on the text screen.
#include "support/pty_terminal.h"
#include "support/scripted_input.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using testing_support::picture_extent;
using testing_support::pty_terminal;
using testing_support::read_text;
using testing_support::temp_dir;
using testing_support::type;

namespace {

const std::vector<std::pair<std::string, std::string>> xterm = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};

class VesaDemoTerminal : public ::testing::Test {
protected:
    temp_dir dir;
    pty_terminal term{25, 80};
};

TEST_F(VesaDemoTerminal, PictureUntilAKeyThenTheReport)
{
    term.start(VESA_DEMO_EXE, {}, xterm);
    ASSERT_TRUE(term.wait_for([&] { return term.coloured_cells() > 80 * 20; })) << term.screen_text();
    EXPECT_TRUE(term.alternate_screen());
    auto [first, width] = picture_extent(term, 10);
    EXPECT_NEAR(width, 25 * 2 * 4 / 3, 2);
    // Colours 4 and 1 of the VGA palette: dark red on the left, dark blue on the right.
    auto left = term.at(10, first + width / 4), right = term.at(10, first + width * 3 / 4);
    EXPECT_NEAR(left.bg_red, 170, 20);
    EXPECT_LT(left.bg_blue, 40);
    EXPECT_NEAR(right.bg_blue, 170, 20);
    EXPECT_LT(right.bg_red, 40);

    term.send(type("x"));
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());
    std::string screen = term.screen_text();
    for (const char *line : {"VESA Information:", "   VESA String = 'VESA'", "   VESA Version = 1.2",
                             "   OEM String = 'Zorvanis Labs VGA/VBE 1.2'", "   DAC is Fixed Width (6-bits / color)",
                             "   Number of Supported Video Modes = 12", "   Number of 64kb Pages = 16 (1024 kb)",
                             "Supported VESA Video Modes:", "  Mode 256: (640x400x8)", "  Mode 257: (640x480x8)",
                             "  Mode 278: (1024x768x15)"})
        EXPECT_NE(screen.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << screen;
    std::string log = read_text("vesademo.log");
    EXPECT_NE(log.find(" - Attempting to Init VESA Mode 257\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" -    Mode 257: (640x480x8) WinSize=64\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" - Closing log file...\r\n"), std::string::npos) << log;
}

// The picture's library renders in threads of its own; a continue after a stop
// (and any signal that wakes a wait) must still reach the wait for the key, which
// here, with nothing ever due, nothing else would end.
TEST_F(VesaDemoTerminal, AContinueAfterAStopWakesTheWaitBehindThePicture)
{
    term.start(VESA_DEMO_EXE, {"untimed"}, xterm);
    ASSERT_TRUE(term.wait_for([&] { return term.coloured_cells() > 80 * 20; })) << term.screen_text();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        term.signal(SIGSTOP);
        term.written_elsewhere("\x1b[0m\x1b[2J\x1b[H[1]+  Stopped");
        ASSERT_EQ(term.coloured_cells(), 0);
        term.signal(SIGCONT);
        ASSERT_TRUE(term.wait_for([&] { return term.coloured_cells() > 80 * 20; })) << term.screen_text();
    }
    term.send(type("x"));
    EXPECT_EQ(term.wait_exit(), 0);
}

TEST_F(VesaDemoTerminal, WithoutVbeOnlyTheReportShows)
{
    auto env = xterm;
    env.push_back({"ZORPC_VIDEO", "vga"});
    term.start(VESA_DEMO_EXE, {}, env);
    EXPECT_EQ(term.wait_exit(), 1);
    EXPECT_FALSE(term.alternate_screen());
    std::string screen = term.screen_text();
    for (const char *line : {"ERROR: Failed to Init VESA Mode", "   Error Code Returned = 'VESA Not Found!'",
                             "VESA Information:", "   Error: No VESA found!",
                             "Supported VESA Video Modes:", "   No Video Mode Information Found!"})
        EXPECT_NE(screen.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << screen;
    EXPECT_EQ(screen.find("VESA Version"), std::string::npos) << screen;
}

}  // namespace
