// zorraw in a folder of many screenshots: a name given as it is spelt, in lower
// case or in capitals costs no reading of the folder, and any other (an alias,
// other letters, a name that is not there) at most one, so a batch over a folder
// stays linear. Counted under strace, as a user runs the program.
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/zorraw_output.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::process_options;
using testing_support::read_text;
using testing_support::run_process;
using testing_support::temp_dir;
using testing_support::write_bytes;

using testing_support::converting;
using testing_support::success;

namespace {

// What one run asked of the host's folders.
struct host_calls {
    int folder_reads = 0;  // folders opened to be read
    int failed_lookups = 0;
    int handlers_set = 0;  // sigaction calls
};

class ZorrawScale : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory("shots");
        for (const char *name : {"shots/PIC001.RAW", "shots/Zorvanis screenshot.raw", "shots/Zorvanis.raw"})
            write_bytes(name, std::vector<unsigned char>(1920 * 3, static_cast<unsigned char>(name[6])));
        // Enough for a folder read to take many calls, and for the old search of
        // every spelling of a short name to be tried.
        char name[64];
        for (int i = 0; i < 12000; ++i) {
            std::snprintf(name, sizeof name, i % 2 ? "shots/Screenshot of level %05d.raw" : "shots/P%05d.RAW", i);
            std::ofstream(name).put('x');
        }
    }

    host_calls traced(const std::vector<std::string> &args, const std::string &out, int status)
    {
        std::vector<std::string> argv = {
            "-f",      "-qq", "-o", "trace.txt", "-e", "trace=openat,getdents64,newfstatat,statx,access,rt_sigaction",
            ZORRAW_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        // The leak checker does not work under ptrace, and would end the run with status 1.
        auto r = run_process("/usr/bin/strace", argv, process_options{{{"ASAN_OPTIONS", "detect_leaks=0"}}, {}});
        EXPECT_EQ(r.status, status) << args[0];
        EXPECT_EQ(r.out, out) << args[0];
        host_calls calls;
        std::string trace = read_text("trace.txt");
        std::regex folder("O_DIRECTORY"), failed("= -1 ENOENT"), handler("rt_sigaction\\(");
        calls.folder_reads = static_cast<int>(
            std::distance(std::sregex_iterator(trace.begin(), trace.end(), folder), std::sregex_iterator()));
        calls.failed_lookups = static_cast<int>(
            std::distance(std::sregex_iterator(trace.begin(), trace.end(), failed), std::sregex_iterator()));
        calls.handlers_set = static_cast<int>(
            std::distance(std::sregex_iterator(trace.begin(), trace.end(), handler), std::sregex_iterator()));
        EXPECT_EQ(calls.folder_reads > 0, trace.find("getdents64") != std::string::npos) << trace;
        return calls;
    }

    temp_dir dir;
};

TEST_F(ZorrawScale, ANameAsSpeltReadsNoFolderAndAnyOtherOneAtMost)
{
    // clang-format off
    struct {
        std::vector<std::string> args;
        std::string out;
        int status;
        int folder_reads;
    } cases[] = {
        {{"shots/pic001", "/c"}, converting("shots/pic001.raw", "shots/pic001.pcx", success), 1, 0},
        {{"shots/PIC001.RAW", "/c"}, converting("shots/pic001.raw", "shots/pic001.pcx", success), 1, 0},
        {{"shots/Zorvanis screenshot.raw", "/c"},
         converting("shots/zorvanis screenshot.raw", "shots/zorvanis screenshot.pcx", success), 1, 0},
        {{"SHOTS/Zorvanis.raw", "/c"}, converting("shots/zorvanis.raw", "shots/zorvanis.pcx", success), 1, 0},
        {{"shots/Zorvanis", "/p:shots/Zorvanis"}, converting("shots/zorvanis.raw", "shots/zorvanis.pcx", success), 1, 0},
        {{"shots/ZORVAN~1.RAW", "/c"},
         converting("shots/zorvan~1.raw", "shots/zorvanis screenshot.pcx", success), 1, 1},
        {{"shots/zorvanis SCREENSHOT.raw", "/c"},
         converting("shots/zorvanis screenshot.raw", "shots/zorvanis screenshot.pcx", success), 1, 1},
        {{"shots/Missing screenshot.raw", "/c"},
         converting("shots/missing screenshot.raw", "shots/missing screenshot.pcx",
                    "   Error: Could not convert file to PCX (Could not open file)!\n"), 0, 1},
    };
    // clang-format on
    for (const auto &c : cases) {
        host_calls calls = traced(c.args, c.out, c.status);
        EXPECT_EQ(calls.folder_reads, c.folder_reads) << c.args[0];
        // A few spellings of each name, never each mix of cases of its letters.
        EXPECT_LT(calls.failed_lookups, 40) << c.args[0];
        // The temporary file's handlers: each of the 22 signals that end a program
        // set once to take it and once to give it back, and a few at the start.
        EXPECT_LE(calls.handlers_set, 2 * 22 + 8) << c.args[0];
    }
}

}  // namespace
