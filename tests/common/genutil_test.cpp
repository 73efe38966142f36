/*
 * Checks the string and block allocators of genutil and the reports printed when the program ends
 * on an error. The allocator test hands each block to the next call as its old pointer, so the
 * free heap size must return to where it began. The report tests end the process, so each runs
 * inside EXPECT_EXIT with stdout sent to a file, which the parent reads back afterwards.
 */
#include "common/genutil.h"

#include "common/author.h"
#include "common/fileutil.h"
#include "pc/rtl/farheap.h"
#include "support/temp_dir.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <regex>
#include <string>

using testing_support::read_text;
using testing_support::temp_dir;

namespace {

TEST(CreatePtr, CopiesAndBlocksFreeTheOldPointerFirst)
{
    int32_t start = pc::farcoreleft();
    char *text = create_ptr("hello", nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello");
    char *far_text = create_farptr("far", text);  // frees the first copy
    EXPECT_STREQ(far_text, "far");
    // A null source still frees the old block, so the chain ends here with nothing allocated.
    EXPECT_EQ(create_ptr(static_cast<const char *>(nullptr), far_text), nullptr);
    EXPECT_EQ(pc::farcoreleft(), start);

    // Joined copies are sized past what 16 bits count.
    std::string long_text(70000, 'x');
    // 70000 characters, 4 for the suffix and a terminator make 70005 bytes; a 16-bit size would
    // wrap to 4469.
    char *joined = create_ptr_cat(long_text.c_str(), ".raw", nullptr);
    EXPECT_EQ(joined, long_text + ".raw");
    EXPECT_EQ(create_ptr_cat(nullptr, ".raw", joined), nullptr);  // frees the old one too
    EXPECT_EQ(pc::farcoreleft(), start);

    auto *zeros = static_cast<unsigned char *>(create_ptr(16, nullptr));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(zeros[i], 0) << i;
    auto *empty = static_cast<char *>(create_farptr(16, zeros));
    EXPECT_EQ(empty[0], 0);
    // Size 0 acts like a null source: the old block is freed and null comes back.
    EXPECT_EQ(create_farptr(0, empty), nullptr);
    EXPECT_EQ(create_ptr(0, nullptr), nullptr);
    EXPECT_EQ(pc::farcoreleft(), start);
    EXPECT_EQ(pc::farheapcheck(), pc::HEAP_EMPTY);
}

// Runs a failure report in a child process and returns what it printed.
class FailureReport : public ::testing::Test {
protected:
    std::string report() { return read_text(dir.path() / "report.txt"); }
    // Call this only inside the EXPECT_EXIT statement, so that the parent keeps its own stdout.
    // Mode "w" empties the file, so a loop's later cases don't see earlier reports.
    void capture_stdout() { ASSERT_NE(std::freopen((dir.path() / "report.txt").c_str(), "w", stdout), nullptr); }
    temp_dir dir;
};

const std::string report_body =
    "An error has occured.  You should record this information along with\n"
    "conditions before the crash (filenames, actions, etc...), system info\n"
    "(CPU type, OS, memory, etc...) and send a bug report to...\n"
    "                 " +
    std::string(author_contact) + "\n\n";

TEST_F(FailureReport, BugWithoutDetail)
{
    // The errno line names errno as the table has it, and only when it is in the table.
    struct {
        int error;
        // Empty when no errno line is expected: 47 is the last value that gets one, while 48 and
        // -1 fall outside.
        std::string line;
    } cases[] = {
        {0, "System Error Code = Error 0 (0)\n\n"},
        {EACCES, "System Error Code = " + std::string(std::strerror(EACCES)) + " (13)\n\n"},
        {47, "System Error Code = " + std::string(std::strerror(47)) + " (47)\n\n"},
        {48, ""},
        {-1, ""},
    };
    for (const auto &c : cases) {
        // errno is set after the redirection, because freopen may change it.
        EXPECT_EXIT(
            {
                capture_stdout();
                errno = c.error;
                bug("Something broke", nullptr);
            },
            ::testing::ExitedWithCode(0), "");
        std::string text = report();
        ASSERT_EQ(text.substr(0, report_body.size()), report_body);
        std::smatch m;
        // [^]* also matches newlines, which a dot would not. The group captures whatever stands
        // between the heap figures and the BUG line, so it is empty when the errno line is left
        // out.
        ASSERT_TRUE(std::regex_match(text, m,
                                     std::regex("[^]*farheapcheck\\(\\) = -?\\d   farcoreleft = \\d+\n"
                                                "([^]*)BUG: Something broke\n\n\n\n")))
            << text;
        EXPECT_EQ(m[1], c.line) << c.error;
    }
}

TEST_F(FailureReport, FileBugHasItsHeadingAndPrintsTheDetailLiterally)
{
    // The name holds %s and %d, which would be expanded if it were ever used as a format string.
    EXPECT_EXIT(
        {
            capture_stdout();
            openfile("100%s %d.raw", "rb", true);
        },
        ::testing::ExitedWithCode(0), "");
    std::string text = report();
    // rfind from position 0 can match only at the very start, so nothing may precede the heading.
    EXPECT_EQ(text.rfind("FILEUTIL v0.20 - January 1997, QuillanAn error has occured.  You", 0), 0u) << text;
    EXPECT_NE(text.find("System Error Code = " + std::string(std::strerror(ENOENT)) + " (2)\n\n"), std::string::npos);
    EXPECT_NE(text.find("BUG: Bad filename or file does not exist\n"
                        "    Filename = '100%s %d.raw'\n   Mode = 'rb'\n\n\n"),
              std::string::npos)
        << text;
}

TEST_F(FailureReport, LongDetailIsCutAt101Characters)
{
    std::string name(200, 'x');
    EXPECT_EXIT(
        {
            capture_stdout();
            file_bug("Too long", "%s", name.c_str());
        },
        ::testing::ExitedWithCode(0), "");
    // The spaces before and the newline after pin the run to exactly 101 of the 200 characters.
    EXPECT_NE(report().find("BUG: Too long\n    " + std::string(101, 'x') + "\n\n\n"), std::string::npos);
}

TEST_F(FailureReport, ExhaustedMemoryEndsThroughBugAndTheLogCloses)
{
    struct {
        bool far_form;
        // The 6 is the size asked for: five letters of "hello" and the terminator.
        const char *detail;
    } cases[] = {{false, "create_ptr() - *temp_ptr (6)"}, {true, "create_farptr() - *temp_ptr (6)"}};
    for (const auto &c : cases) {
        // The heap budget is cut in the child only, so the parent and the next case keep theirs.
        EXPECT_EXIT(
            {
                capture_stdout();
                open_log_file("out.log");
                pc::test::set_heap_budget(10);
                if (c.far_form)
                    create_farptr("hello", nullptr);
                else
                    create_ptr("hello", nullptr);
            },
            ::testing::ExitedWithCode(0), "");
        std::string text = report();
        EXPECT_NE(text.find("System Error Code = " + std::string(std::strerror(ENOMEM)) +
                            " (12)\n\n"
                            "BUG: Could not allocate memory for pointer!\n    " +
                            c.detail + "\n\n\n"),
                  std::string::npos)
            << text;
        std::string log = read_text("out.log");
        // The entry is 19 characters plus CR LF, hence 21. The child never closes the log itself,
        // so this shows that the exit path does.
        EXPECT_EQ(log.substr(log.size() - 21), "Closing log file...\r\n");
    }
}

}  // namespace
