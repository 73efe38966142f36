// zorrawm stopped and ended by signals, as a shell and a desktop do it: the
// terminal is always handed back, and an ended run still closes its log.
#include "support/pty_terminal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using testing_support::pty_terminal;
using testing_support::read_text;
using testing_support::temp_dir;

namespace {

const testing_support::environment xterm = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};

bool shows_window(const pty_terminal &term) { return term.row_text(0).find("ZorRAWM v0.10") != std::string::npos; }

TEST(ZorrawmSignals, EndingSignalsCloseTheLogAndHandBackTheTerminal)
{
    struct {
        const char *name;
        int signal_number;  // sent to the process, or 0 for Ctrl-C typed
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"Ctrl-C", 0}};
    for (const auto &c : cases) {
        temp_dir dir;
        pty_terminal term(25, 80);
        term.start(ZORRAWM_EXE, {}, xterm);
        ASSERT_TRUE(term.wait_for([&] { return shows_window(term); })) << c.name;
        if (c.signal_number)
            term.signal(c.signal_number);
        else
            term.send("\x03");
        EXPECT_EQ(term.wait_exit(), 128 + (c.signal_number ? c.signal_number : SIGINT)) << c.name;
        EXPECT_FALSE(term.alternate_screen()) << c.name;
        EXPECT_TRUE(term.cursor_visible()) << c.name;
        std::string log = read_text("zorrawm.log");
        EXPECT_NE(log.find("Closing log file...\r\n"), std::string::npos) << c.name << ":\n" << log;
    }
}

// Under a job-control shell, as a person runs it: Ctrl-Z stops it with the shell's
// screen back, and fg brings the window back whole.
TEST(ZorrawmSignals, SuspendAndResume)
{
    temp_dir dir;
    pty_terminal term(25, 80);
    std::string script = std::string("set -m; '") + ZORRAWM_EXE + "'; echo stopped-now; read line; fg; echo ended=$?";
    term.start("/bin/bash", {"-c", script}, xterm);
    ASSERT_TRUE(term.wait_for([&] { return shows_window(term); })) << term.screen_text();
    term.send("\x1a");
    ASSERT_TRUE(term.wait_for([&] { return term.screen_text().find("stopped-now") != std::string::npos; }))
        << term.screen_text();
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());
    term.send("\r");  // the shell reads a line with the terminal as it left it: cooked, echoing
    // Whole again: down to the buttons' captions.
    EXPECT_TRUE(term.wait_for([&] {
        return shows_window(term) && term.alternate_screen() && term.row_text(21).find("Load") != std::string::npos;
    })) << term.screen_text();
    EXPECT_FALSE(term.cursor_visible());
    term.send("q");
    ASSERT_TRUE(term.wait_for([&] { return term.screen_text().find("ended=1") != std::string::npos; }))
        << term.screen_text();
}

}  // namespace
