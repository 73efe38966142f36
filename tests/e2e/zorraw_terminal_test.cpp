// zorraw in a real (pseudo-)terminal: the picture is drawn, a key ends it, and
// the terminal is handed back as it was.
#include "support/pty_terminal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using bytes = std::vector<unsigned char>;
using testing_support::pty_terminal;
using testing_support::temp_dir;
using testing_support::write_bytes;

namespace {

const std::vector<std::pair<std::string, std::string>> xterm = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};

// Left half pure red, right half pure blue.
bytes halves()
{
    bytes raw(921600);
    for (size_t p = 0; p < 307200; ++p)
        raw[p * 3 + (p % 640 < 320 ? 0 : 2)] = 0xFF;
    return raw;
}

class ZorrawTerminal : public ::testing::Test {
protected:
    void SetUp() override { write_bytes("PIC001.RAW", halves()); }
    temp_dir dir;
    pty_terminal term{25, 80};
};

TEST_F(ZorrawTerminal, PictureShowsUntilAKeyThenTheConversionRuns)
{
    term.start(ZORRAW_EXE, {"pic001", "/d", "/c"}, xterm);
    ASSERT_TRUE(term.wait_for([&] { return term.coloured_cells() > 80 * 20; })) << term.screen_text();
    EXPECT_TRUE(term.alternate_screen());
    EXPECT_FALSE(term.cursor_visible());
    // The picture keeps its shape and its colours: red on the left, blue on the right.
    int width = 0;
    while (width < term.columns() && !term.at(10, width).default_background)
        ++width;
    EXPECT_NEAR(width, 25 * 2 * 4 / 3, 2);  // 25 rows of cells twice as high as wide, at 4:3
    auto left = term.at(10, width / 4), right = term.at(10, width * 3 / 4);
    EXPECT_GT(left.bg_red, 200);
    EXPECT_LT(left.bg_blue, 60);
    EXPECT_GT(right.bg_blue, 200);
    EXPECT_LT(right.bg_red, 60);
    EXPECT_FALSE(fs::exists("pic001.pcx"));  // not before the key

    term.send("x");
    EXPECT_EQ(term.wait_exit(), 1);
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());
    std::string screen = term.screen_text();
    EXPECT_NE(screen.find("Converting file 'pic001.raw' to PCX file 'pic001.pcx'"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Conversion Successful"), std::string::npos) << screen;
    EXPECT_TRUE(fs::exists("pic001.pcx"));
}

TEST_F(ZorrawTerminal, TheKeyIsLeftForWhatRunsNext)
{
    term.start("/bin/sh", {"-c", std::string(ZORRAW_EXE) + " pic001 /d; read -r key; echo \"key [$key]\""}, xterm);
    ASSERT_TRUE(term.wait_for([&] { return term.coloured_cells() > 80 * 20; }));
    term.send("q\r");
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_NE(term.screen_text().find("key [q]"), std::string::npos) << term.screen_text();
}

TEST_F(ZorrawTerminal, TerminalIsRestoredWhenTerminated)
{
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        pty_terminal t(25, 80);
        t.start(ZORRAW_EXE, {"pic001", "/d", "/c"}, xterm);
        ASSERT_TRUE(t.wait_for([&] { return t.coloured_cells() > 80 * 20; })) << signal_number;
        t.signal(signal_number);
        t.wait_exit();
        EXPECT_TRUE(t.killed_by(signal_number)) << signal_number;
        EXPECT_FALSE(t.alternate_screen()) << signal_number;
        EXPECT_TRUE(t.cursor_visible()) << signal_number;
        EXPECT_FALSE(fs::exists("pic001.pcx")) << signal_number;
    }
}

TEST_F(ZorrawTerminal, MissingPictureLeavesTheTerminalAsItWas)
{
    term.start(ZORRAW_EXE, {"missing", "/d", "/c"}, xterm);
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());
    std::string screen = term.screen_text();
    EXPECT_NE(screen.find("Error: Could not display image 'missing.raw' (Could not open file)!"), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("Converting"), std::string::npos) << screen;
}

}  // namespace
