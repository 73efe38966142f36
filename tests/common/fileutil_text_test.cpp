/*
 * Reads small files through the line, word and whole-file helpers and compares the text, the
 * status and the log entries. The table-driven part calls one reader repeatedly on one stream
 * until it reports the end, collecting a piece per call, so that what one call consumed shows in
 * the next piece. The whole-file part compares the free far heap before and after each test, so a
 * block returned by read_file has to be freed with farfree.
 */
#include "common/fileutil.h"

#include "pc/rtl/farheap.h"
#include "support/log_entries.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testing_support::log_entries;
using testing_support::read_text;
using testing_support::temp_dir;
using testing_support::write_bytes;

namespace {

struct piece {
    std::string text;
    int status;
    bool operator==(const piece &) const = default;
};

std::ostream &operator<<(std::ostream &out, const piece &p) { return out << "\"" << p.text << "\":" << p.status; }

using reader = int (*)(FILE *, char *, int);

struct read_case {
    const char *name;
    reader read;
    std::string input;
    // Counted without the closing null, so a buffer needs max_len + 1 bytes.
    int max_len;
    bool with_buffer;
    std::vector<piece> pieces;  // read until the end of the file
    std::vector<std::string> log;
};

class ReadHelpers : public ::testing::TestWithParam<read_case> {
protected:
    temp_dir dir;
};

TEST_P(ReadHelpers, StatusTextAndLog)
{
    const read_case &c = GetParam();
    write_bytes("IN.TXT", std::vector<unsigned char>(c.input.begin(), c.input.end()));
    open_log_file("read.log");
    FILE *f = pc::dos_fopen("in.txt", "rb");
    ASSERT_NE(f, nullptr);
    std::vector<piece> got;
    // The limit of 10 pieces ends the loop if a reader never reports READ_EOF; the comparison then
    // fails instead of the test hanging.
    for (int status = READ_OK; status != READ_EOF && got.size() < 10;) {
        // Guard bytes after the limit show a write past it.
        std::vector<char> buffer(static_cast<size_t>(c.max_len) + 8, '#');
        status = c.read(f, c.with_buffer ? buffer.data() : nullptr, c.max_len);
        got.push_back({c.with_buffer ? std::string(buffer.data()) : "", status});
        // Index max_len may hold the closing null, so the check starts one later: for max_len 5
        // the buffer has 13 bytes, and 6 to 12 must still be '#'.
        for (size_t i = static_cast<size_t>(c.max_len) + 1; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], '#') << i;
    }
    std::fclose(f);
    close_log_file();
    EXPECT_EQ(got, c.pieces);
    EXPECT_EQ(log_entries("read.log"), c.log);
}

const std::vector<std::string> no_log;
const std::vector<std::string> eol_over{"Max string length exceeded, 5 - read_eol()"};
const std::vector<std::string> word_over{"Max string length exceeded, 5 - read_word()"};

// Status 0 is a whole line, 1 the end of the file and 3 a line over the limit. The character that
// shows the overflow is consumed and lost: from abcdefg the first call keeps abcde and takes f, so
// the next starts at g. When a line break follows abcde, the sixth character is the break and the
// status is 0. Without a buffer the limit does not apply.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadHelpers,
    ::testing::Values(
        read_case{
            "longer_line_loses_one", read_eol, "abcdefg\nh", 5, true, {{"abcde", 3}, {"g", 0}, {"h", 1}}, eol_over},
        read_case{"exactly_max_len", read_eol, "abcde\nxy\n", 5, true, {{"abcde", 0}, {"xy", 0}, {"", 1}}, no_log},
        read_case{"exactly_max_len_at_end", read_eol, "abcde", 5, true, {{"abcde", 1}}, no_log},
        read_case{"empty_lines", read_eol, "\n\n", 5, true, {{"", 0}, {"", 0}, {"", 1}}, no_log},
        read_case{"carriage_return_stays_in_binary", read_eol, "ab\r\n", 5, true, {{"ab\r", 0}, {"", 1}}, no_log},
        read_case{"no_room",
                  read_eol,
                  "a\n",
                  0,
                  true,
                  {{"", 3}, {"", 0}, {"", 1}},
                  {"Max string length exceeded, 0 - read_eol()"}},
        read_case{"null_buffer_skips_lines", read_eol, "abcdefghij\nk", 5, false, {{"", 0}, {"", 1}}, no_log}),
    [](const auto &info) { return std::string(info.param.name); });

// Here 2 means that a line break ended the word or came before any word, while a blank or tab
// gives 0. In the first case the leading blanks are skipped, ab ends at the tab with 0, cd at the
// break with 2, and the last call finds only the end.
INSTANTIATE_TEST_SUITE_P(
    Words, ReadHelpers,
    ::testing::Values(
        read_case{"blanks_and_tabs", read_word, "  ab\tcd\n", 5, true, {{"ab", 0}, {"cd", 2}, {"", 1}}, no_log},
        read_case{"line_break_first", read_word, "\nab", 5, true, {{"", 2}, {"ab", 1}}, no_log},
        read_case{"exactly_max_len_then_line_break", read_word, "abcde\nx", 5, true, {{"abcde", 2}, {"x", 1}}, no_log},
        read_case{"exactly_max_len_then_blank", read_word, "abcde fg", 5, true, {{"abcde", 0}, {"fg", 1}}, no_log},
        read_case{
            "longer_word_loses_one", read_word, "abcdefg h", 5, true, {{"abcde", 3}, {"g", 0}, {"h", 1}}, word_over},
        read_case{
            "null_buffer_skips_words", read_word, "abcdefgh x\ny", 5, false, {{"", 0}, {"", 2}, {"", 1}}, no_log}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReadEol, TextStreamGivesLinesWithoutCarriageReturn)
{
    temp_dir dir;
    // Text mode drops the carriage return, so abcde fits into 5 characters; in binary it would be
    // the sixth and give status 3.
    write_bytes("IN.TXT", {'a', 'b', 'c', 'd', 'e', '\r', '\n', 'x', '\r', '\n'});
    FILE *f = pc::dos_fopen("in.txt", "rt");
    ASSERT_NE(f, nullptr);
    char buffer[6];
    EXPECT_EQ(read_eol(f, buffer, 5), READ_OK);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(read_eol(f, buffer, 5), READ_OK);
    EXPECT_STREQ(buffer, "x");
    EXPECT_EQ(read_eol(f, buffer, 5), READ_EOF);
    std::fclose(f);
}

class ReadFile : public ::testing::Test {
protected:
    void SetUp() override { heap_start = pc::farcoreleft(); }
    void TearDown() override { EXPECT_EQ(pc::farcoreleft(), heap_start); }
    int32_t heap_start = 0;
    temp_dir dir;
};

TEST_F(ReadFile, WholeFileFollowedByZerosInABlockThatFrees)
{
    std::vector<unsigned char> largest(65000);
    for (size_t i = 0; i < largest.size(); ++i)
        largest[i] = static_cast<unsigned char>(i * 7 + 1);
    write_bytes("LARGEST.DAT", largest);
    write_bytes("EMPTY.DAT", {});
    write_bytes("TEXT.TXT", {'h', 'i', '\r', '\n'});
    struct {
        const char *name;
        std::vector<unsigned char> bytes;
    } cases[] = {{"largest.dat", largest}, {"empty.dat", {}}, {"text.txt", {'h', 'i', '\r', '\n'}}};
    for (const auto &c : cases) {
        char *block = read_file(c.name);
        ASSERT_NE(block, nullptr) << c.name;
        EXPECT_EQ(std::vector<unsigned char>(block, block + c.bytes.size()), c.bytes) << c.name;
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(block[c.bytes.size() + i], 0) << c.name << " " << i;
        pc::farfree(block);
    }
}

TEST_F(ReadFile, FileHoldingMoreThanItsSizeReadsNoFurther)
{
    // The files under /proc say they are empty, whatever they hold.
    ASSERT_EQ(get_filesize("c:\\proc\\self\\status"), 0);
    // Reading on to the end of the stream would overrun a block sized for 0 bytes and the zeros
    // after them.
    char *block = read_file("c:\\proc\\self\\status");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, 16), std::string(16, '\0'));
    pc::farfree(block);
}

TEST_F(ReadFile, MissingFileGivesNullAfterTheLog)
{
    open_log_file("read.log");
    EXPECT_EQ(read_file("missing.dat"), nullptr);
    close_log_file();
    std::vector<std::string> log = log_entries("read.log");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "Attempting to open file 'missing.dat' in mode 'rb'");
    EXPECT_EQ(log[1].rfind("     Failed to open file missing.dat, Mem = ", 0), 0u) << log[1];
}

TEST_F(ReadFile, FileOverTheLimitEndsInTheFailureReport)
{
    write_bytes("BIG.DAT", std::vector<unsigned char>(65001, 'x'));
    // EXPECT_EXIT matches stderr only, so the child sends stdout to a file that the parent reads
    // afterwards. read_file has to end the child itself with code 0; code 10 appears only if it
    // returns.
    EXPECT_EXIT(
        {
            std::freopen("report.txt", "w", stdout);
            read_file("big.dat");
            std::_Exit(10);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_NE(read_text("report.txt")
                  .find("BUG: ERROR: *read_file() can only read files less than 65000b in size!\n"
                        "    Filename = 'big.dat' (65001)\n\n\n"),
              std::string::npos)
        << read_text("report.txt");
}

}  // namespace
