// The console input of a built program: in a terminal, where what it prints
// lands on the text screen; with standard input from a pipe or /dev/null, where
// the end of the input ends a line and answers a question as Escape.
#include "support/pty_terminal.h"
#include "support/run_process.h"
#include "support/scripted_input.h"

#include <gtest/gtest.h>
#include <string>

using testing_support::pty_terminal;
using testing_support::run_process;
using testing_support::type;
namespace key = testing_support::key;

namespace {

// Through a shell, for the pipe; timeout stops a program that would wait for ever.
testing_support::process_result run_with_input(const std::string &input)
{
    return run_process("/bin/sh", {"-c", "printf '" + input + "' | timeout 20 " CONSOLE_INPUT_EXE});
}

TEST(ConsoleInput, TheEndOfStandardInputEndsTheLineAndAnswersAsEscape)
{
    // clang-format off
    struct {
        std::string input;
        std::string tail;
    } cases[] = {
        {"", "\nline 0 ''\nanswer 2\n"},
        {"ab\\033[Ac", "\nline 0 'abc'\nanswer 2\n"},         // Up types nothing
        {"ab\\032c\\rN", "\nline 1 'abc'\nanswer 1\n"},       // a Ctrl-Z in the text is no end
        {"x\\by\\rq", "\nline 1 'y'\nanswer 2\n"},
        // More keys than the keyboard buffer holds wait in turn instead of being lost.
        {"abcdefghijklmnopqrstuvwxyz0123\\ry", "\nline 1 'abcdefghijklmnopqrstuvwxyz0123'\nanswer 0\n"},
    };
    // clang-format on
    for (const auto &c : cases) {
        auto result = run_with_input(c.input);
        EXPECT_EQ(result.status, 0) << c.input;
        ASSERT_GE(result.out.size(), c.tail.size()) << c.input;
        EXPECT_EQ(result.out.substr(result.out.size() - c.tail.size()), c.tail) << c.input << ": " << result.out;
    }
    // Standard input from /dev/null, as run_process gives it.
    auto result = run_process(CONSOLE_INPUT_EXE, {});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "name:  \nline 0 ''\nanswer 2\n");
}

TEST(ConsoleInput, TheLineIsEchoedAndTheAnswersCentredOnTheTextScreen)
{
    pty_terminal term{25, 80};
    term.start(CONSOLE_INPUT_EXE, {}, {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}});
    // Typed only once the program has the terminal, or the terminal would echo them itself.
    ASSERT_TRUE(term.wait_for([&] { return term.row_text(0) == std::string(33, ' ') + "console input"; }))
        << term.screen_text();
    // The prompt, printed before the program first waited, is there, and the
    // echo follows it.
    ASSERT_TRUE(term.wait_for([&] { return term.row_text(2) == "name:"; })) << term.screen_text();
    term.send(type("abc"));
    ASSERT_TRUE(term.wait_for([&] { return term.row_text(2) == "name: abc"; })) << term.screen_text();
    term.send(key::backspace);
    ASSERT_TRUE(term.wait_for([&] { return term.row_text(2) == "name: ab"; })) << term.screen_text();
    EXPECT_EQ(term.cursor(), (std::pair{9, 3}));
    term.send(key::up + type("d") + key::enter);
    EXPECT_TRUE(term.wait_for([&] { return term.row_text(3) == std::string(34, ' ') + "line 1 'abd'"; }))
        << term.screen_text();
    EXPECT_TRUE(term.wait_for([&] { return term.row_text(12) == std::string(35, ' ') + "yes or no?"; }))
        << term.screen_text();
    term.send(type("Y"));
    EXPECT_EQ(term.wait_exit(), 0);
    // The last text screen stays on the normal screen, the prompt once: what went
    // there before the text screen took over was taken back.
    std::string screen = term.screen_text();
    EXPECT_NE(screen.find("\nanswer 0\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("name: abd"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("name:"), screen.rfind("name:")) << screen;
}

}  // namespace
