/*
 * Saves and loads palettes, shade tables and fonts in a temporary directory and compares file
 * bytes, loaded memory, log entries and far heap use. Each test runs between an opening and a
 * closing of data.log and must leave the heap as it found it. Files are often written under
 * upper-case names and opened under lower-case ones, so the loaders' disregard for case is tested
 * along the way. The last test runs the writers in child processes whose file size is limited.
 */
#include "common/fileutil.h"

#include "pc/rtl/farheap.h"
#include "support/log_entries.h"
#include "support/temp_dir.h"

#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

using testing_support::listing;
using testing_support::log_entries;
using testing_support::read_bytes;
using testing_support::temp_dir;
using testing_support::write_bytes;

namespace {

using bytes = std::vector<unsigned char>;

// Makes repeatable bytes in which every block of 256 differs from the one before, so a table read
// from the wrong place is noticed. With seed 7, byte 0 is 3 and byte 1 is 10, while byte 256 is 4
// because i / 256 has grown by one.
bytes pattern(size_t size, unsigned seed)
{
    bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<unsigned char>(i * seed + seed / 2 + i / 256);
    return b;
}

// What the far heap charges for a block of size bytes.
int32_t cost_of(uint16_t size)
{
    // Measured rather than computed, so the tests need not know how large the heap's own header
    // is.
    int32_t before = pc::farcoreleft();
    void *block = create_ptr(size, nullptr);
    int32_t cost = before - pc::farcoreleft();
    pc::farfree(block);
    return cost;
}

// Measures the heap before the log is opened and again after it is closed, so memory held by the
// log does not count as a leak. The directory is a member, hence it exists before SetUp and
// outlasts TearDown.
class DataFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        heap_start = pc::farcoreleft();
        open_log_file("data.log");
    }
    void TearDown() override
    {
        close_log_file();
        EXPECT_EQ(pc::farcoreleft(), heap_start);
    }
    // The entries so far, the log closed.
    std::vector<std::string> log()
    {
        // Closed first so that the entries can be read back from the file; a test that goes on
        // logging has to open the log again.
        close_log_file();
        return log_entries("data.log");
    }
    int32_t heap_start = 0;
    temp_dir dir;
};

TEST_F(DataFiles, PaletteRoundTripsByteForByte)
{
    const bytes palette = pattern(768, 7);
    ASSERT_EQ(save_pal("game.pal", palette.data()), 1);
    EXPECT_EQ(read_bytes("game.pal"), palette);

    unsigned char *loaded = static_cast<unsigned char *>(create_ptr(5, nullptr));  // freed by the load
    ASSERT_EQ(load_pal("GAME.PAL", &loaded), 1);
    bytes expected = palette;
    // The loaded block is two bytes longer than the 768 in the file, and those two are zero.
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(bytes(loaded, loaded + 770), expected);
    // Only the 770-byte block is still charged, which proves that the load released the 5-byte
    // one.
    EXPECT_EQ(heap_start - pc::farcoreleft(), cost_of(770));
    pc::farfree(loaded);
    EXPECT_EQ(log(), (std::vector<std::string>{"Attempting to open file 'game.pal' in mode 'wb'",
                                               "Attempting to open file 'GAME.PAL' in mode 'rb'"}));
}

TEST_F(DataFiles, ShortPaletteLoadsWithAWarningAndZeros)
{
    const bytes short_file = pattern(700, 3);
    write_bytes("SHORT.PAL", short_file);
    unsigned char *loaded = nullptr;
    ASSERT_EQ(load_pal("short.pal", &loaded), 1);
    bytes expected = short_file;
    // The 700 bytes of the file are followed by 70 zeros: 68 for the missing colours and the usual
    // two at the end.
    expected.resize(770, 0);
    EXPECT_EQ(bytes(loaded, loaded + 770), expected);
    pc::farfree(loaded);
    EXPECT_EQ(log(), (std::vector<std::string>{"Attempting to open file 'short.pal' in mode 'rb'",
                                               "Warning: File read came up short",
                                               "     File 'short.pal' attempted to read 768 bytes"}));
}

TEST_F(DataFiles, FilesThatDoNotOpenGiveZeroAndKeepTheCallersBlock)
{
    unsigned char *kept = static_cast<unsigned char *>(create_ptr(4, nullptr));
    // A second copy of the address, so the test can tell whether a failed load changed the
    // caller's pointer.
    unsigned char *pointer = kept;
    unsigned char table[256];
    EXPECT_EQ(load_pal("missing.pal", &pointer), 0);
    EXPECT_EQ(load_font("missing.fnt", &pointer), 0);
    EXPECT_EQ(load_shadetable("missing.shd", table, 1), 0);
    EXPECT_EQ(pointer, kept);
    EXPECT_EQ(save_pal("nodir\\x.pal", table), 0);
    EXPECT_EQ(save_shadetable("nodir\\x.shd", table, 1), 0);
    pc::farfree(kept);
    // Failed opens must leave no file behind; the log is the only one in the directory.
    EXPECT_EQ(listing("."), std::vector<std::string>{"data.log"});
}

TEST_F(DataFiles, ShadeTableFileIsTheCountThenTheTables)
{
    struct {
        int levels;
        size_t size;
    } cases[] = {{32, 8193}, {0, 1}, {255, 65281}};
    // The sizes are one count byte plus 256 bytes a level: 32 * 256 + 1 = 8193. A count of 0 still
    // writes its byte, and 255 is the largest count that fits in it.
    for (const auto &c : cases) {
        const bytes table = pattern(static_cast<size_t>(c.levels) * 256, 5);
        ASSERT_EQ(save_shadetable("levels.shd", const_cast<unsigned char *>(table.data()), c.levels), 1) << c.levels;
        bytes expected = table;
        expected.insert(expected.begin(), static_cast<unsigned char>(c.levels));
        EXPECT_EQ(read_bytes("levels.shd"), expected) << c.levels;
        EXPECT_EQ(expected.size(), c.size);
    }
}

TEST_F(DataFiles, ShadeTableLoadsNoMoreThanTheCallersLevels)
{
    const bytes file_table = pattern(32 * 256, 9);
    bytes file = file_table;
    file.insert(file.begin(), 32);
    write_bytes("TABLE.SHD", file);
    const std::string mismatch = "Error: SHD file contains a different number of shade levels!";
    const std::string opened = "Attempting to open file 'table.shd' in mode 'rb'";
    struct {
        int levels;
        // The smaller of the caller's levels and the file's 32. A mismatch is logged, yet the load
        // still returns 1.
        size_t read;  // tables
        std::vector<std::string> log;
    } cases[] = {
        {32, 32, {opened}},
        {16, 16, {opened, mismatch, "     SHD Levels = 16,  File 'table.shd' has 32 levels."}},
        {64, 32, {opened, mismatch, "     SHD Levels = 64,  File 'table.shd' has 32 levels."}},
        {0, 0, {opened, mismatch, "     SHD Levels = 0,  File 'table.shd' has 32 levels."}},
    };
    for (const auto &c : cases) {
        open_log_file("data.log");
        // One level more than asked for, to show a write past the caller's table.
        bytes table(static_cast<size_t>(c.levels + 1) * 256, 0xEE);
        EXPECT_EQ(load_shadetable("table.shd", table.data(), c.levels), 1) << c.levels;
        // For 16 levels this is 4096 bytes from the file and then 256 untouched ones; for 64 it is
        // 8192 loaded bytes and 33 untouched tables.
        bytes expected(file_table.begin(), file_table.begin() + static_cast<long>(c.read * 256));
        expected.resize(table.size(), 0xEE);
        EXPECT_EQ(table, expected) << c.levels;
        EXPECT_EQ(log(), c.log) << c.levels;
    }
}

TEST_F(DataFiles, ShortShadeTableLoadsWithAWarning)
{
    // In the first case even the count byte is missing; in the second the count says one table but
    // only three of its bytes follow. Either way there is one warning and the result is 1.
    struct {
        bytes file;
        std::vector<std::string> warning;
    } cases[] = {
        {{}, {"Warning: File read came up short", "     File 'table.shd' attempted to read 1 bytes"}},
        {{1, 1, 2, 3}, {"Warning: File read came up short", "     File 'table.shd' attempted to read 256 bytes"}},
    };
    for (const auto &c : cases) {
        write_bytes("TABLE.SHD", c.file);
        open_log_file("data.log");
        bytes table(256, 0xEE);
        EXPECT_EQ(load_shadetable("table.shd", table.data(), 1), 1);
        std::vector<std::string> expected{"Attempting to open file 'table.shd' in mode 'rb'"};
        expected.insert(expected.end(), c.warning.begin(), c.warning.end());
        EXPECT_EQ(log(), expected);
    }
}

TEST_F(DataFiles, ShadeCountTheHeaderCannotHoldIsRefused)
{
    write_bytes("OLD.SHD", {1, 2, 3});
    const bytes table(256 * 256, 1);
    // Stored in one byte these counts would turn into 0, 44 and 255, so the file would describe a
    // different table.
    for (int levels : {256, 300, -1}) {
        EXPECT_EQ(save_shadetable("old.shd", const_cast<unsigned char *>(table.data()), levels), 0) << levels;
        EXPECT_EQ(read_bytes("OLD.SHD"), (bytes{1, 2, 3})) << levels;
    }
    // No entry about opening the file appears: the count is refused before the old file is
    // touched.
    EXPECT_EQ(log(), (std::vector<std::string>{"Error: 256 shade levels do not fit in SHD file 'old.shd'",
                                               "Error: 300 shade levels do not fit in SHD file 'old.shd'",
                                               "Error: -1 shade levels do not fit in SHD file 'old.shd'"}));
}

TEST_F(DataFiles, FontIsTheFileAndOneZeroByte)
{
    struct {
        size_t size;
        int result;
    } cases[] = {{10, 1}, {0, 1}, {65534, 1}, {65535, 0}, {70000, 0}};
    // The added zero makes the block one byte longer than the file, and block sizes are 16 bits
    // wide: 65534 + 1 = 65535 still fits, 65535 + 1 does not.
    for (const auto &c : cases) {
        const bytes file = pattern(c.size, 11);
        write_bytes("GAME.FNT", file);
        open_log_file("data.log");
        unsigned char *font = nullptr;
        int32_t before = pc::farcoreleft();
        EXPECT_EQ(load_font("game.fnt", &font), c.result) << c.size;
        std::vector<std::string> expected{"Attempting to open file 'game.fnt' in mode 'rb'"};
        if (c.result) {
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(before - pc::farcoreleft(), cost_of(static_cast<uint16_t>(c.size + 1))) << c.size;
            bytes with_zero = file;
            with_zero.push_back(0);
            EXPECT_EQ(bytes(font, font + c.size + 1), with_zero) << c.size;
            pc::farfree(font);
        } else {
            EXPECT_EQ(font, nullptr) << c.size;
            // A refused font must leave no block allocated, and the caller's pointer stays null.
            EXPECT_EQ(pc::farcoreleft(), before) << c.size;
            expected.push_back("Error: Font file 'game.fnt' is too large (" + std::to_string(c.size) + " bytes)");
        }
        EXPECT_EQ(log(), expected) << c.size;
    }
}

TEST_F(DataFiles, FontLoadFreesTheCallersOldBlock)
{
    write_bytes("GAME.FNT", {1, 2, 3});
    unsigned char *font = static_cast<unsigned char *>(create_ptr(100, nullptr));
    ASSERT_EQ(load_font("game.fnt", &font), 1);
    // What remains is the file's three bytes and the added zero, so the 100-byte block has been
    // freed.
    EXPECT_EQ(heap_start - pc::farcoreleft(), cost_of(4));
    pc::farfree(font);
}

// On a full disk (a file size limit here) the writers fail and the old file stays.
TEST_F(DataFiles, WritersOnAFullDiskGiveZeroAndKeepTheOldFile)
{
    // The child processes write to full.log instead, so the fixture's log is closed before they
    // start.
    close_log_file();
    const bytes old = {'o', 'l', 'd'};
    const bytes palette = pattern(768, 7);
    const bytes table = pattern(32 * 256, 5);
    struct {
        const char *name;
        std::function<int()> write;
        std::vector<std::string> log;
    } cases[] = {
        // 768 bytes wait in the stream's buffer: the disk fills as it closes.
        {"palette",
         [&] { return save_pal("old.dat", palette.data()); },
         {"Attempting to open file 'old.dat' in mode 'wb'", "Warning: File write came up short",
          "     File 'old.dat' attempted to write 768 bytes"}},
        // More than the buffer: the write itself comes up short.
        {"shade table",
         [&] { return save_shadetable("old.dat", const_cast<unsigned char *>(table.data()), 32); },
         {"Attempting to open file 'old.dat' in mode 'wb'", "Warning: File write came up short!",
          "     File 'old.dat' attempted to write 8193 bytes."}},
    };
    for (const auto &c : cases) {
        write_bytes("OLD.DAT", old);
        // Taken with the old file in place, so a temporary file left by the failed write would
        // show as an extra name.
        const auto before = listing(".");
        // The limit is set in a child process, where it cannot affect the later tests. Ignoring
        // SIGXFSZ makes a write past 700 bytes fail with an error instead of ending the process.
        // The exit code is 10 plus the writer's result, so 10 means that it returned 0, and 11
        // would mean success.
        EXPECT_EXIT(
            {
                open_log_file("full.log");
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit;
                limit.rlim_cur = limit.rlim_max = 700;
                setrlimit(RLIMIT_FSIZE, &limit);
                std::_Exit(10 + c.write());
            },
            ::testing::ExitedWithCode(10), "")
            << c.name;
        EXPECT_EQ(log_entries("full.log"), c.log) << c.name;
        // Removed before the directory is compared, since it was not there when the first listing
        // was taken.
        std::remove("full.log");
        EXPECT_EQ(read_bytes("OLD.DAT"), old) << c.name;
        EXPECT_EQ(listing("."), before) << c.name;
    }
}

}  // namespace
