/*
 * Checks the log file, the logging file opener and the file size queries by comparing the bytes
 * that land on disk. The log tests share a fixture that freezes the DOS clock, so whole entries,
 * stamps included, can be compared exactly. The log itself is global state: opening sets
 * log_file_open, entries go to whichever log is open, and closing resets it. The size test needs
 * neither clock nor log and stands outside the fixture.
 */
#include "common/fileutil.h"

#include "pc/dos/dos_clock.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::read_text;
using testing_support::temp_dir;
using testing_support::write_bytes;

namespace {

class LogFile : public ::testing::Test {
protected:
    void SetUp() override { pc::test::set_clock({1998, 1, 21}, {9, 5, 3, 27}); }
    void TearDown() override
    {
        close_log_file();
        pc::test::clear_clock();
    }
    // Constructed before SetUp and destroyed after TearDown, so the log is closed while its
    // directory still exists.
    temp_dir dir;
};

TEST_F(LogFile, TimeStampsArePaddedAsTheDosClockReads)
{
    // The hour is padded with a blank, the other fields with zeros: 5 hundredths read as .05.
    struct {
        pc::dos_time time;
        const char *stamp;
    } cases[] = {
        {{9, 5, 3, 27}, " 9:05:03.27 - "},
        {{23, 59, 59, 5}, "23:59:59.05 - "},
        {{0, 0, 0, 0}, " 0:00:00.00 - "},
    };
    for (const auto &c : cases) {
        pc::test::set_clock({1998, 1, 21}, c.time);
        open_log_file("stamp.log");
        close_log_file();
        std::string log = read_text("stamp.log");
        EXPECT_EQ(log.substr(0, 14), c.stamp) << log;
        // The closing entry is 35 characters: 14 of stamp, 19 of text, then CR and LF.
        EXPECT_EQ(log.substr(log.size() - 35), std::string(c.stamp) + "Closing log file...\r\n");
    }
}

TEST_F(LogFile, EntriesAreFlushedOneLineEachWithCrLf)
{
    // With no log open this entry is dropped, so the comparison below must not contain it.
    write_log_entry("before any log");
    open_log_file("zorraw.log");
    EXPECT_EQ(log_file_open, 1);
    write_log_entry("Value %d of '%s'", 42, "x");
    // A null format adds no line at all, not even a stamp.
    write_log_entry(nullptr);
    write_log_entry("two\nlines");
    // Read while the log is still open: every entry is on disk already.
    EXPECT_EQ(read_text("zorraw.log"),
              " 9:05:03.27 - Opened Log File zorraw.log on 21/1/1998\r\n"
              " 9:05:03.27 - Value 42 of 'x'\r\n"
              " 9:05:03.27 - two\r\nlines\r\n");
    close_log_file();
    EXPECT_EQ(log_file_open, 0);
    // Closing twice is accepted, and the file must still end with the closing entry.
    close_log_file();
    write_log_entry("after the log");
    std::string log = read_text("zorraw.log");
    EXPECT_EQ(log.substr(log.size() - 35), " 9:05:03.27 - Closing log file...\r\n");
    EXPECT_EQ(log.find("after"), std::string::npos);
}

// The entry is formatted into a fixed buffer first; one that does not fit there is
// formatted again at its own length. Around that buffer's size nothing is cut.
TEST_F(LogFile, EntriesAroundTheBufferSizeAreWrittenWhole)
{
    for (size_t length : {511u, 512u, 513u}) {
        std::string entry;
        // Adds length - 1 letters, so the '#' makes it exact: for 512, 511 letters and the mark.
        for (size_t i = 0; i + 1 < length; ++i)
            entry += static_cast<char>('a' + i % 26);
        entry += '#';  // the last character, the first a cut would lose
        open_log_file("long.log");
        write_log_entry("%s", entry.c_str());
        close_log_file();
        std::string line = " 9:05:03.27 - " + entry + "\r\n";
        EXPECT_EQ(read_text("long.log"), " 9:05:03.27 - Opened Log File long.log on 21/1/1998\r\n" + line +
                                             " 9:05:03.27 - Closing log file...\r\n")
            << length;
    }
}

TEST_F(LogFile, SecondLogClosesTheFirst)
{
    open_log_file("first.log");
    // Moving the clock between the two opens shows that the first log's closing entry is written
    // during the second open.
    pc::test::set_clock({2026, 12, 2}, {14, 0, 1, 99});
    open_log_file("second.log");
    EXPECT_EQ(read_text("first.log"),
              " 9:05:03.27 - Opened Log File first.log on 21/1/1998\r\n"
              "14:00:01.99 - Closing log file...\r\n");
    EXPECT_EQ(read_text("second.log"), "14:00:01.99 - Opened Log File second.log on 2/12/2026\r\n");
}

TEST_F(LogFile, LogThatCannotBeCreatedIsSilent)
{
    open_log_file("no\\such\\dir\\zorraw.log");
    EXPECT_EQ(log_file_open, 0);
    write_log_entry("nothing");
    // An empty directory also rules out a file created under the literal name, backslashes
    // included.
    EXPECT_TRUE(testing_support::listing(".").empty());
}

// A log that is a FIFO never holds the program up: with no reader it is left
// out; with one that stops reading, what it does not take is lost.
TEST_F(LogFile, FifoLogNeverWaits)
{
    ASSERT_EQ(::mkfifo("nobody.log", 0644), 0);
    open_log_file("nobody.log");
    EXPECT_EQ(log_file_open, 0);

    ASSERT_EQ(::mkfifo("stalled.log", 0644), 0);
    // Without O_NONBLOCK this open would itself wait for a writer.
    int reader = ::open("stalled.log", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    open_log_file("stalled.log");
    EXPECT_EQ(log_file_open, 1);
    // Far more than a pipe holds, no entry read meanwhile.
    std::string entry(1000, 'x');
    // Each line takes 14 + 1000 + 2 bytes, about a megabyte in all.
    for (int i = 0; i < 1000; ++i)
        write_log_entry("%s", entry.c_str());
    close_log_file();
    char first[14];
    EXPECT_EQ(::read(reader, first, sizeof first), static_cast<ssize_t>(sizeof first));
    EXPECT_EQ(std::string(first, sizeof first), " 9:05:03.27 - ");
    ::close(reader);
}

TEST_F(LogFile, OpenfileLogsEveryAttemptAndEachFailure)
{
    // Stored in upper case and opened in lower case, so the lookup has to ignore case.
    write_bytes("PIC001.RAW", {1, 2, 3});
    open_log_file("zorraw.log");
    FILE *found = openfile("pic001.raw", "rb", false);
    ASSERT_NE(found, nullptr);
    std::fclose(found);
    EXPECT_EQ(openfile("missing.raw", "rb", false), nullptr);
    std::string log = read_text("zorraw.log");
    EXPECT_NE(log.find(" - Attempting to open file 'pic001.raw' in mode 'rb'\r\n"), std::string::npos);
    // The closing $ requires the failure entry to be the last one, directly after its attempt.
    EXPECT_TRUE(std::regex_search(
        log, std::regex(" - Attempting to open file 'missing.raw' in mode 'rb'\r\n"
                        " 9:05:03.27 -      Failed to open file missing.raw, Mem = \\d+ \\(-?\\d\\)\r\n$")))
        << log;
}

TEST(GetFilesize, MissingEmptyAndOpenStream)
{
    temp_dir dir;
    write_bytes("EMPTY.RAW", {});
    write_bytes("FIVE.RAW", {1, 2, 3, 4, 5});
    // -1 keeps a missing file distinct from an empty one, which gives 0.
    EXPECT_EQ(get_filesize("missing.raw"), -1);
    EXPECT_EQ(get_filesize("empty.raw"), 0);
    EXPECT_EQ(get_filesize("five.raw"), 5);
    FILE *f = pc::dos_fopen("five.raw", "rb");
    ASSERT_NE(f, nullptr);
    // Moves the position to 1, so a size measured from there would give 4 instead of 5.
    std::fgetc(f);
    EXPECT_EQ(get_filesize(f), 5);
    EXPECT_EQ(std::ftell(f), 1);  // the position stays
    std::fclose(f);
}

}  // namespace
