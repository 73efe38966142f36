// The programs on the terminals and locales people have: a terminal that cannot
// place the cursor gets a line on standard error and no escape codes, the Linux
// console its 16 basic colours, and a locale that is not UTF-8 no UTF-8.
#include "support/pty_terminal.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

using namespace testing_support;

// Standard error goes to a file of its own, so a test can tell it from the screen.
std::function<void()> errors_to(const std::string &path, bool unset_term = false)
{
    return [path, unset_term] {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDERR_FILENO);
        if (unset_term)
            ::unsetenv("TERM");
    };
}

class TerminalKinds : public ::testing::Test {
protected:
    void SetUp() override { write_bytes("PIC001.RAW", std::vector<unsigned char>(921600, 0x80)); }
    std::string errors() const { return read_text((dir.path() / "errors").string()); }
    std::string errors_path() const { return (dir.path() / "errors").string(); }
    temp_dir dir;
    pty_terminal term{25, 80};
};

// zorrawm cannot run there: it says why in one line and ends with status 0, a
// failure, having written nothing to the terminal but its closing banner.
TEST_F(TerminalKinds, WithoutCursorPlacingZorrawmSaysWhyAndFails)
{
    struct {
        const char *term;  // null: not set
        std::string line;
    } cases[] = {
        {"dumb", "zorrawm: TERM=dumb cannot place the cursor: it needs a terminal that can (xterm, linux, tmux)\n"},
        {"no-such-terminal",
         "zorrawm: TERM=no-such-terminal is a terminal type unknown here (no terminfo entry): it "
         "needs a terminal that can (xterm, linux, tmux)\n"},
        {nullptr, "zorrawm: TERM is not set: it needs a terminal that can (xterm, linux, tmux)\n"},
    };
    for (const auto &c : cases) {
        pty_terminal t{25, 80};
        environment env;
        if (c.term)
            env.push_back({"TERM", c.term});
        t.start(ZORRAWM_EXE, {}, env, errors_to(errors_path(), !c.term));
        EXPECT_EQ(t.wait_exit(10000), 0) << (c.term ? c.term : "unset");
        EXPECT_EQ(errors(), c.line);
        EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << t.output();
        EXPECT_TRUE(t.cooked());
    }
}

// zorraw /d shows nothing there, says so, and goes on as without a terminal: the
// conversion asked for still runs, and the run succeeds.
TEST_F(TerminalKinds, WithoutCursorPlacingZorrawShowsNoPicture)
{
    term.start(ZORRAW_EXE, {"pic001", "/d", "/c"}, {{"TERM", "dumb"}}, errors_to(errors_path()));
    term.send("x");
    EXPECT_EQ(term.wait_exit(10000), 1) << term.output();
    EXPECT_EQ(errors(), "zorraw: TERM=dumb cannot place the cursor: the picture is not shown\n");
    EXPECT_EQ(term.output().find('\x1b'), std::string::npos) << term.output();
    EXPECT_NE(term.output().find("Conversion Successful"), std::string::npos) << term.output();
    EXPECT_TRUE(std::filesystem::exists("pic001.pcx"));
}

// The Linux console's palette is the VGA one: each colour is a basic code, and
// the window's blue and white come out exact there.
TEST_F(TerminalKinds, OnTheLinuxConsoleTheBasicColours)
{
    term.start(ZORRAWM_EXE, {}, {{"TERM", "linux"}, {"COLORTERM", ""}, {"LC_ALL", "C.UTF-8"}});
    ASSERT_TRUE(term.wait_for([&] { return term.row_text(0).find("ZorRAWM v0.10") != std::string::npos; }, 10000))
        << term.screen_text();
    EXPECT_EQ(term.output().find(";5;"), std::string::npos);
    EXPECT_EQ(term.output().find(";2;"), std::string::npos);
    EXPECT_NE(term.output().find("\x1b[97;44m"), std::string::npos);  // white on blue: the frame
    EXPECT_EQ(term.row_text(0).substr(0, 3), "\u2554");
    term.send("q");
    EXPECT_EQ(term.wait_exit(10000), 1);
}

// In the C locale nothing outside ASCII is written: the frames come from the
// terminal's line-drawing set (single lines, as it has no double ones).
TEST_F(TerminalKinds, InTheCLocaleTheFramesUseTheLineDrawingSet)
{
    for (const char *locale : {"C", "POSIX"}) {
        pty_terminal t{25, 80};
        t.start(ZORRAWM_EXE, {}, {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"LC_ALL", locale}});
        ASSERT_TRUE(t.wait_for([&] { return t.row_text(0).find("ZorRAWM v0.10") != std::string::npos; }, 10000))
            << t.screen_text();
        const std::string &out = t.output();
        EXPECT_TRUE(std::none_of(out.begin(), out.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; }));
        EXPECT_NE(out.find("\x1b(0"), std::string::npos);
        EXPECT_EQ(t.row_text(0).substr(0, 6), "\u250C\u2500");
        EXPECT_EQ(t.row_text(1).substr(0, 3), "\u2502");
        t.send("q");
        EXPECT_EQ(t.wait_exit(10000), 1);
    }
}

}  // namespace
