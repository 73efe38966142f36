// The console input of a built program, with standard input from a pipe or
// /dev/null: the end of the input ends a line and answers a question as Escape.
#include "support/run_process.h"

#include <gtest/gtest.h>
#include <string>

using testing_support::run_process;

namespace {

// Through a shell, for the pipe; timeout stops a program that would wait for ever.
testing_support::process_result run_with_input(const std::string &input)
{
    return run_process("/bin/sh", {"-c", "printf '" + input + "' | timeout 20 " CONSOLE_INPUT_EXE});
}

TEST(ConsoleInput, TheEndOfStandardInputEndsTheLineAndAnswersAsEscape)
{
    struct {
        std::string input;
        std::string tail;
    } cases[] = {
        {"", "\nline 0 ''\nanswer 2\n"},
        {"ab\\033[Ac", "\nline 0 'abc'\nanswer 2\n"},         // Up types nothing
        {"ab\\032c\\rN", "\nline 1 'abc'\nanswer 1\n"},       // a Ctrl-Z in the text is no end
        {"x\\by\\rq", "\nline 1 'y'\nanswer 2\n"},
    };
    for (const auto &c : cases) {
        auto result = run_with_input(c.input);
        EXPECT_EQ(result.status, 0) << c.input;
        ASSERT_GE(result.out.size(), c.tail.size()) << c.input;
        EXPECT_EQ(result.out.substr(result.out.size() - c.tail.size()), c.tail) << c.input << ": " << result.out;
    }
    // Standard input from /dev/null, as run_process gives it.
    auto result = run_process(CONSOLE_INPUT_EXE, {});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, " \nline 0 ''\nanswer 2\n");
}

}  // namespace
