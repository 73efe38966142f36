// The built zorraw, run in a scratch directory as a user runs it.
#include "support/pcx_reader.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

#include <ctime>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using bytes = std::vector<unsigned char>;
using testing_support::listing;
using testing_support::process_options;
using testing_support::read_bytes;
using testing_support::read_pcx;
using testing_support::read_text;
using testing_support::run_process;
using testing_support::temp_dir;
using testing_support::write_bytes;

namespace {

const std::string help_text =
    "\n"
    "ZORRAW v0.11 - 1998: RAW to PCX Conversion Utility for Zorvanis(tm)\n"
    "   Created by Quillan - quillan@zorvanis.example\n\n"
    "   Syntax:  ZORRAW <RAW File> [/c] [/d] [/p:PCX File]\n"
    "       <RAW File> ..... The RAW filename you wish to convert or display. The\n"
    "                        RAW extension is not required.\n"
    "       /c ............. Converts the RAW file to a PCX (defaults to NO).\n"
    "       /d ............. Display the RAW file to the screen (defaults to NO).\n"
    "       /p:PCX File .... Optionally specify the PCX file to convert the RAW\n"
    "                        file to.  The /C parmeter is assumed here.\n\n"
    "   Examples:\n"
    "       ZORRAW pic001 /c      (convert PIC001.RAW to PIC001.PCX, no display)\n"
    "       ZORRAW pic001.raw /d  (display the RAW file with no conversion)\n"
    "       ZORRAW pic001 /p:temp (convert RAW file to TEMP.PCX, no display)\n\n"
    " Please send comments, bug reports and suggestions to the author.\n\n";

const std::string nothing_to_do = "\nNothing to do!\n";
const std::string no_vesa = "\nERROR: Failed to Init VESA Mode\n   Error Code Returned = 'VESA Not Found!'\n";

std::string converting(const std::string &raw, const std::string &pcx, const std::string &outcome)
{
    return "\nConverting file '" + raw + "' to PCX file '" + pcx + "'\n" + outcome;
}
const std::string success = "   Conversion Successful\n";
std::string failure(const std::string &reason) { return "   Error: Could not convert file to PCX (" + reason + ")!\n"; }

bytes small_raw(unsigned char seed)
{
    bytes raw(1920 * 3);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<unsigned char>(seed + i * 13 % 251);
    return raw;
}

std::vector<std::string> log_lines(const std::string &log)
{
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = log.find("\r\n", start)) != std::string::npos) {
        lines.push_back(log.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, log.size()) << "the log must end with CR LF";
    return lines;
}

// The entry texts of the log, after checking each time stamp.
std::vector<std::string> log_entries()
{
    std::vector<std::string> entries;
    std::regex stamp("^[ 12]\\d:[0-5]\\d:[0-5]\\d\\.\\d\\d - (.*)$");
    for (const auto &line : log_lines(read_text("zorraw.log"))) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, stamp)) << line;
        entries.push_back(m[1]);
    }
    return entries;
}

// What the directory holds, the log aside.
std::vector<std::string> files_but_log()
{
    auto names = listing(".");
    std::erase(names, "zorraw.log");
    return names;
}

class Zorraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"PIC001.RAW", "B.RAW", "PIC001.R", "MY 100% SHOT.RAW", "SHOT.PCX"})
            write_bytes(name, small_raw(static_cast<unsigned char>(name[0])));
        write_bytes("EMPTY.RAW", {});
        fs::create_directory("FOLDER.RAW");
    }
    temp_dir dir;
};

TEST_F(Zorraw, ArgumentsDecideWhatIsDone)
{
    struct {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string pcx;  // the file that must appear, empty for none
        std::string raw;  // the RAW file it must hold
    } cases[] = {
        {{}, 1, help_text, "", ""},
        {{"pic001", "/c"}, 1, converting("pic001.raw", "pic001.pcx", success), "pic001.pcx", "PIC001.RAW"},
        {{"PIC001", "/C"}, 1, converting("pic001.raw", "pic001.pcx", success), "pic001.pcx", "PIC001.RAW"},
        {{"pic001", "/p:temp"}, 1, converting("pic001.raw", "temp.pcx", success), "temp.pcx", "PIC001.RAW"},
        {{"/p:temp", "pic001"}, 1, converting("pic001.raw", "temp.pcx", success), "temp.pcx", "PIC001.RAW"},
        {{"pic001", "/p:Out.Img"}, 1, converting("pic001.raw", "out.img", success), "out.img", "PIC001.RAW"},
        {{"pic001.raw"}, 0, nothing_to_do, "", ""},
        {{"/c"}, 0, nothing_to_do, "", ""},
        {{"pic001", "/c", "/?"}, 1, help_text, "", ""},
        {{"what?"}, 1, help_text, "", ""},
        {{"pic001", "/x", "/c"}, 1, converting("pic001.raw", "pic001.pcx", success), "pic001.pcx", "PIC001.RAW"},
        {{"pic001", "/menu", "/c"}, 1, "", "", ""},
        {{"a", "b", "/c"}, 1, converting("b.raw", "a.pcx", success), "a.pcx", "B.RAW"},
        {{"pic001.r", "/c"}, 1, converting("pic001.r", "pic00pcx", success), "pic00pcx", "PIC001.R"},
        {{"/p:", "pic001"}, 1, converting("pic001.raw", ".pcx", success), ".pcx", "PIC001.RAW"},
        {{"my 100% shot", "/c"}, 1, converting("my 100% shot.raw", "my 100% shot.pcx", success), "my 100% shot.pcx",
         "MY 100% SHOT.RAW"},
        // Without a terminal nothing is drawn, and the end of standard input is the key.
        {{"pic001", "/d"}, 1, "", "", ""},
        {{"pic001", "/v", "/c"}, 1, converting("pic001.raw", "pic001.pcx", success), "pic001.pcx", "PIC001.RAW"},
        {{"missing", "/d", "/c"}, 0, "\nError: Could not display image 'missing.raw' (Could not open file)!\n", "", ""},
        {{"missing", "/c"}, 0, converting("missing.raw", "missing.pcx", failure("Could not open file")), "", ""},
        {{"a.", "/c"}, 0, converting("a.", "", failure("No file specified")), "", ""},
        {{"a.", "/p:b", "/c"}, 1, converting("a.", "b.pcx", success), "b.pcx", "A."},
        {{"folder", "/c"}, 0, converting("folder.raw", "folder.pcx", failure("Could not open file")), "", ""},
        {{"shot.pcx", "/c"}, 0, converting("shot.pcx", "shot.pcx", failure("Could not open file")), "", ""},
    };
    write_bytes("A.", small_raw('.'));
    const auto before = files_but_log();
    for (const auto &c : cases) {
        std::string shown;
        for (const auto &a : c.args)
            shown += a + " ";
        auto r = run_process(ZORRAW_EXE, c.args);
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_EQ(r.out, c.out) << shown;
        auto after = files_but_log();
        std::vector<std::string> expected = before;
        if (!c.pcx.empty()) {
            expected.push_back(c.pcx);
            std::sort(expected.begin(), expected.end());
            auto pcx = read_pcx(read_bytes(c.pcx));
            EXPECT_EQ(pcx.error, "") << shown;
            ASSERT_EQ(pcx.lines.size(), 3u) << shown;
            bytes decoded;
            for (const auto &line : pcx.lines)
                decoded.insert(decoded.end(), line.begin(), line.end());
            EXPECT_EQ(decoded, read_bytes(c.raw)) << shown;
            fs::remove(c.pcx);
        }
        EXPECT_EQ(after, expected) << shown;
        EXPECT_EQ(read_bytes("SHOT.PCX"), small_raw('S')) << shown;  // never overwritten
    }
}

TEST_F(Zorraw, LogRecordsTheRunFromOpeningToClosing)
{
    ASSERT_EQ(run_process(ZORRAW_EXE, {"pic001", "/c"}).status, 1);
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    std::ostringstream opened;
    opened << "Opened Log File zorraw.log on " << today.tm_mday << "/" << today.tm_mon + 1 << "/" << today.tm_year + 1900;
    EXPECT_EQ(log_entries(), (std::vector<std::string>{
                                 opened.str(),
                                 "Attempting to open file 'pic001.raw' in mode 'rb'",
                                 "Attempting to open file 'pic001.pcx' in mode 'wb'",
                                 "Closing log file...",
                             }));

    ASSERT_EQ(run_process(ZORRAW_EXE, {"missing", "/c"}).status, 0);
    auto entries = log_entries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[1], "Attempting to open file 'missing.raw' in mode 'rb'");
    EXPECT_TRUE(std::regex_match(entries[2], std::regex("     Failed to open file missing.raw, Mem = \\d+ \\(-?\\d\\)")))
        << entries[2];
    EXPECT_EQ(entries[3], "Error: Failed to open RAW file 'missing.raw' for reading");
    EXPECT_EQ(entries[4], "Closing log file...");
}

TEST_F(Zorraw, DisplayNeedsAVesaBios)
{
    process_options plain_vga{{{"ZORPC_VIDEO", "vga"}}, {}};
    auto r = run_process(ZORRAW_EXE, {"pic001", "/d", "/c"}, plain_vga);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, no_vesa);
    EXPECT_FALSE(fs::exists("pic001.pcx"));

    ASSERT_EQ(run_process(ZORRAW_EXE, {"pic001", "/d"}).status, 1);
    auto entries = log_entries();
    EXPECT_EQ(std::vector<std::string>(entries.begin() + 1, entries.end()),
              (std::vector<std::string>{
                  "Attempting to Init VESA Mode 273",
                  "   Success...",
                  "Successfully Installed VESA Mode 640x480x16bit",
                  "Attempting to open file 'pic001.raw' in mode 'rb'",
                  "Closing log file...",
              }));
}

TEST_F(Zorraw, ExhaustedMemoryEndsInTheFailureReport)
{
    process_options tiny_heap{{{"ZORPC_FARHEAP", "8"}}, {}};
    auto r = run_process(ZORRAW_EXE, {"pic001", "/c"}, tiny_heap);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("An error has occured.  You should record this information along with\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("BUG: Could not allocate memory for pointer!\n    create_ptr() - *temp_ptr (11)\n\n\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(log_entries().back(), "Closing log file...");
    EXPECT_FALSE(fs::exists("pic001.pcx"));
    EXPECT_EQ(read_bytes("PIC001.RAW"), small_raw('P'));
}

TEST_F(Zorraw, FullDiskKeepsTheEarlierPcx)
{
    bytes full(921600);
    for (size_t i = 0; i < full.size(); ++i)
        full[i] = static_cast<unsigned char>(i * 2654435761u >> 13);  // noise: a large PCX
    write_bytes("PIC001.RAW", full);
    write_bytes("PIC001.PCX", {'o', 'l', 'd'});
    const auto before = files_but_log();
    process_options small_disk{{}, 200 * 1024};
    auto r = run_process(ZORRAW_EXE, {"pic001", "/c"}, small_disk);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, converting("pic001.raw", "pic001.pcx", failure("Error writing to file")));
    EXPECT_EQ(read_bytes("PIC001.PCX"), (bytes{'o', 'l', 'd'}));
    EXPECT_EQ(files_but_log(), before);
    EXPECT_EQ(log_entries().rbegin()[1], "Error: Failed to write PCX file 'pic001.pcx'");
}

}  // namespace
