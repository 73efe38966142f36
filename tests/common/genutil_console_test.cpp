// Console input from scripted keys, command dispatch, number printing and
// centred printing on the emulated text screen.
#include "common/genutil.h"

#include "pc/bios/bios_keyboard.h"
#include "pc/host/host.h"
#include "pc/hw/text_screen.h"
#include "pc/rtl/conio.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Keys = std::vector<std::string>;

std::string row_text(int row)  // from 1
{
    std::string text;
    for (int column = 0; column < 80; ++column)
        text += static_cast<char>(pc::text::cells()[((row - 1) * 80 + column) * 2]);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

uint8_t attribute_at(int column, int row) { return pc::text::cells()[((row - 1) * 80 + column - 1) * 2 + 1]; }

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::test::force_headless_host();
        pc::bios_keyboard::clear();
        pc::textmode(pc::C80);
        pc::clrscr();
    }
    // Each piece comes at one wait of the program, as a person types; after the
    // last one the input has ended.
    static void type(const Keys &keys)
    {
        for (const std::string &k : keys)
            pc::test::queue_input(k.c_str());
    }
    // Takes what a case left unread, so that it cannot reach the next one.
    static void drain()
    {
        while (pc::getch() != 0x1A || !pc::input_ended()) {
        }
    }
};

using GetLine = ConsoleTest;

TEST_F(GetLine, KeysEditTheLineUntilEnterEscapeTheLimitOrTheEnd)
{
    // clang-format off
    struct {
        Keys keys;
        int16_t max_len;
        const char *line;
        int16_t result;
        const char *last_echo;  // what the line shows before its last key
    } cases[] = {
        {{"a", "b", "c", "\r"}, 10, "abc", 1, "abc "},
        {{"a", "b", "\x7f", "c", "\r"}, 10, "ac", 1, "ac "},      // the blank covers the b taken back
        {{"\b", "a", "\r"}, 10, "a", 1, "a "},                     // Backspace on nothing
        {{"a", "b", "\x1b"}, 10, "ab", 0, "ab "},
        {{"\r"}, 10, "", 1, " "},
        {{"a", "b", "c"}, 3, "abc", 0, "ab "},                     // the third character ends it
        {{"a"}, 1, "a", 0, " "},
        {{"a", "\x1b[A", "\x1b[B", "\x1b[H", "b", "\r"}, 10, "ab", 1, "ab "},  // Up, Down, Home: no H, P or G
        {{"a", "\t", "\xc3\xa9", "b", "\r"}, 10, "ab", 1, "ab "},  // Tab and an accented letter are no text
        {{"a", "\x1a", "b", "\r"}, 10, "ab", 1, "ab "},            // a typed Ctrl-Z is no end
        {{"a", "b"}, 10, "ab", 0, "ab "},                          // the input ends
        {{}, 10, "", 0, " "},
        {{"a"}, 0, "", 0, " "},                                    // no room: nothing is stored
    };
    // clang-format on
    for (const auto &c : cases) {
        // Exactly max_len + 1 bytes, so a byte written past them shows under ASan.
        auto buf = std::make_unique<char[]>(static_cast<size_t>(c.max_len) + 1);
        pc::bios_keyboard::clear();
        type(c.keys);
        pc::gotoxy(5, 7);
        testing::internal::CaptureStdout();
        int16_t result = get_line(buf.get(), c.max_len);
        std::string echo = testing::internal::GetCapturedStdout();
        std::string keys;
        for (const std::string &k : c.keys)
            keys += k;
        EXPECT_STREQ(buf.get(), c.line) << testing::PrintToString(keys);
        EXPECT_EQ(result, c.result) << testing::PrintToString(keys);
        EXPECT_GE(echo.size(), std::strlen(c.last_echo));
        EXPECT_EQ(echo.substr(echo.size() - std::strlen(c.last_echo)), c.last_echo) << testing::PrintToString(keys);
        // The cursor waits after the text, on the row the line began on.
        EXPECT_EQ(pc::wherex(), 5 + static_cast<int>(std::strlen(c.last_echo)) - 1);
        EXPECT_EQ(pc::wherey(), 7);
        drain();
    }
}

TEST_F(GetLine, EveryReadAfterTheEndEndsTheLine)
{
    char buf[8];
    type({"x"});
    testing::internal::CaptureStdout();
    EXPECT_EQ(get_line(buf, 7), 0);
    EXPECT_EQ(get_line(buf, 7), 0);
    EXPECT_EQ(get_yesno(), 2);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(buf, "");
}

using YesNo = ConsoleTest;

TEST_F(YesNo, AnswersInEitherCaseAndNothingElse)
{
    // clang-format off
    struct {
        Keys keys;
        bool all;
        int16_t answer;
    } cases[] = {
        {{"y"}, false, 0},
        {{"Y"}, false, 0},
        {{"n"}, false, 1},
        {{"N"}, false, 1},
        {{"\x1b"}, false, 2},
        {{"x", "\r", " ", "n"}, false, 1},
        {{"a", "y"}, false, 0},              // no "all" to this question
        {{"a"}, false, 2},                   // and then the input ends
        {{}, false, 2},
        {{"\x1a", "y"}, false, 0},           // a typed Ctrl-Z is no end
        {{"a"}, true, 3},
        {{"A"}, true, 3},
        {{"y"}, true, 0},
        {{"N"}, true, 1},
        {{"\x1b"}, true, 2},
        {{}, true, 2},
        // Extended keys whose codes are answer letters: F7 (41h, A), Shift+F6
        // (59h, Y), Alt+F7 (6Eh, n), Alt+2 (79h, y), Ctrl+F4 (61h, a).
        {{"\x1b[18~", "n"}, true, 1},
        {{"\x1b[17;2~", "n"}, false, 1},
        {{"\x1b[18;3~", "y"}, false, 0},
        {{"\x1b" "2", "n"}, true, 1},
        {{"\x1b[1;5S"}, true, 2},
    };
    // clang-format on
    for (const auto &c : cases) {
        pc::bios_keyboard::clear();
        type(c.keys);
        testing::internal::CaptureStdout();
        int16_t answer = c.all ? get_yesnoall() : get_yesno();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // nothing is echoed
        std::string keys;
        for (const std::string &k : c.keys)
            keys += k + " ";
        EXPECT_EQ(answer, c.answer) << testing::PrintToString(keys) << (c.all ? " (all)" : "");
        drain();
    }
    EXPECT_EQ(row_text(1), "");
}

std::vector<std::string> handled;
void load(char *argument) { handled.push_back(std::string("load:") + (argument ? argument : "(null)")); }
void quit(char *argument) { handled.push_back(std::string("quit:") + (argument ? argument : "(null)")); }

TEST(ParseCommand, LinesAgainstATable)
{
    const COMMAND_TYPE table[] = {{"load", load}, {"quit", quit}, {nullptr, nullptr}};
    const std::string listing = "\n   Possible commands are...\n      load\n      quit";
    // clang-format off
    struct {
        const char *line;
        int16_t result;
        const char *call;  // or null
        std::string output;
    } cases[] = {
        {"  Quit now  ", 1, "quit:now", ""},
        {"xyz", 0, nullptr, listing},
        {"LOAD pic001.raw", 1, "load:pic001.raw", ""},
        {"lo", 1, "load:(null)", ""},        // the line the beginning of the command
        {"loadx", 1, "load:(null)", ""},     // the command the beginning of the line
        {"q", 1, "quit:(null)", ""},
        {"load \t\t pic001.raw", 1, "load:pic001.raw", ""},
        {"\t load  a b \t", 1, "load:a b", ""},
        {"load\tpic001.raw", 1, "load:(null)", ""},  // only a blank opens the argument
        {"lo pic001.raw", 0, nullptr, listing},       // neither begins the other
        {"", 0, nullptr, ""},
        {"  \t ", 0, nullptr, ""},            // a blank line runs nothing
        {nullptr, 0, nullptr, ""},
    };
    // clang-format on
    for (const auto &c : cases) {
        handled.clear();
        std::string line = c.line ? c.line : "";
        testing::internal::CaptureStdout();
        int16_t result = parse_command(c.line ? line.data() : nullptr, table);
        std::string output = testing::internal::GetCapturedStdout();
        const char *shown = c.line ? c.line : "(null)";
        EXPECT_EQ(result, c.result) << shown;
        EXPECT_EQ(handled, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << shown;
        EXPECT_EQ(output, c.output) << shown;
    }
}

TEST(ParseCommand, TheTableEndsAtANullEntryAndTheLineLosesItsTrailingBlanks)
{
    const COMMAND_TYPE table[] = {{"load", load}, {"stop", nullptr}, {"quit", quit}, {nullptr, nullptr}};
    handled.clear();
    char line[] = " quit  ";
    testing::internal::CaptureStdout();
    EXPECT_EQ(parse_command(line, table), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n   Possible commands are...\n      load");
    EXPECT_TRUE(handled.empty());
    EXPECT_STREQ(line, " quit");
}

TEST(PrintNumber, ThousandsSeparators)
{
    // clang-format off
    struct {
        uint32_t n;
        const char *text;
    } cases[] = {
        {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {1001, "1,001"}, {100000, "100,000"},
        {1000000, "1,000,000"}, {12345678, "12,345,678"}, {1000500000, "1,000,500,000"},
        {4294967295u, "4,294,967,295"},
    };
    // clang-format on
    for (const auto &c : cases) {
        testing::internal::CaptureStdout();
        print_number(c.n);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text) << c.n;
    }
}

using CentredPrinting = ConsoleTest;

TEST_F(CentredPrinting, TextsLandCentredOnTheScreen)
{
    const std::string line80(80, 'w');
    struct {
        void (*print)(const char *text);
        const char *text;
        int column, row;
    } cases[] = {
        {[](const char *t) { cprintf_centxy(0, "%s", t); }, "abcd", 39, 13},
        {[](const char *t) { cprintf_cent(0, "%s", t); }, "abcd", 39, 12},
        {[](const char *t) { cprintf_centxy(-3, "%s", t); }, "abcde", 38, 10},
        {[](const char *t) { cprintf_cent(4, "%s", t); }, "abcde", 38, 16},
        {[](const char *t) { cprintf_centx(1, "%s", t); }, "x", 40, 1},
        {[](const char *t) { cprintf_centx(25, "%s", t); }, "abcd", 39, 25},
        {[](const char *t) { cprintf_centx(5, "%s", t); }, line80.c_str(), 1, 5},
    };
    for (const auto &c : cases) {
        pc::clrscr();
        pc::textattr(0x1E);
        pc::gotoxy(3, 20);
        c.print(c.text);
        size_t length = std::strlen(c.text);
        EXPECT_EQ(row_text(c.row), std::string(c.column - 1, ' ') + c.text) << c.text;
        EXPECT_EQ(attribute_at(c.column, c.row), 0x1E) << c.text;
        EXPECT_EQ(row_text(20), "") << c.text;
        EXPECT_EQ(pc::wherey(), c.row + (c.column - 1 + length >= 80 ? 1 : 0)) << c.text;
    }
    pc::clrscr();
    cprintf_centxy(0, "%d of %s", 42, "them");
    EXPECT_EQ(row_text(13), std::string(35, ' ') + "42 of them");
}

TEST_F(CentredPrinting, AWiderTextGoesAtTheCursorAndALongerOneIsCut)
{
    pc::gotoxy(3, 20);
    cprintf_cent(0, "%s", std::string(81, 'a').c_str());
    EXPECT_EQ(row_text(20), "  " + std::string(78, 'a'));
    EXPECT_EQ(row_text(21), "aaa");
    EXPECT_EQ(row_text(12), "");

    pc::clrscr();
    pc::gotoxy(1, 20);
    cprintf_centx(5, "%s%s", std::string(100, 'b').c_str(), "cdefg");
    EXPECT_EQ(row_text(20), std::string(80, 'b'));
    EXPECT_EQ(row_text(21), std::string(20, 'b') + "c");
    EXPECT_EQ(row_text(22), "");
    EXPECT_EQ(pc::wherex(), 22);
}

TEST_F(CentredPrinting, ThroughStandardOutputAtTheCursorRow)
{
    pc::gotoxy(70, 9);
    testing::internal::CaptureStdout();
    printf_centx("%s", "abcd");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "abcd");
    EXPECT_EQ(pc::wherex(), 39);
    EXPECT_EQ(pc::wherey(), 9);

    pc::gotoxy(70, 9);
    testing::internal::CaptureStdout();
    printf_centx("%s", std::string(300, 'z').c_str());
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(101, 'z'));
    EXPECT_EQ(pc::wherex(), 70);  // too wide to centre: at the cursor
}

}  // namespace
