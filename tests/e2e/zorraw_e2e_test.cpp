// The built zorraw, run in a scratch directory as a user runs it.
#include "support/as_a_user.h"
#include "support/log_stamp.h"
#include "support/pcx_reader.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/zorraw_output.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using bytes = std::vector<unsigned char>;
using testing_support::listing;
using testing_support::log_moment;
using testing_support::log_moment_now;
using testing_support::opened_between;
using testing_support::process_options;
using testing_support::read_bytes;
using testing_support::read_pcx;
using testing_support::read_text;
using testing_support::run_process;
using testing_support::temp_dir;
using testing_support::write_bytes;

using testing_support::converting;
using testing_support::failure;
using testing_support::success;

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
    // clang-format off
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
        // The last RAW name counts, and a derived PCX name follows it: a shell's
        // "*.raw" must not write the last picture under the first one's name.
        {{"a", "b", "/c"}, 1, converting("b.raw", "b.pcx", success), "b.pcx", "B.RAW"},
        {{"/p:temp", "a", "b", "/c"}, 1, converting("b.raw", "temp.pcx", success), "temp.pcx", "B.RAW"},
        {{"a.b", "/c"}, 1, converting("a.b", "pcx", success), "pcx", "A.B"},  // all three characters swapped
        // A dot in a directory counts: no extension is added.
        {{"shots.old/pic001", "/c"}, 0, converting("shots.old/pic001", "shots.old/picpcx", failure("Could not open file")), "", ""},
        {{"ZIP", "/c"}, 1, converting("zip.raw", "zip.pcx", success), "zip.pcx", "ZIP.RAW"},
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
    // clang-format on
    write_bytes("A.", small_raw('.'));
    write_bytes("A.B", small_raw('b'));
    write_bytes("ZIP.RAW", small_raw('Z'));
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
    log_moment before = log_moment_now();
    ASSERT_EQ(run_process(ZORRAW_EXE, {"pic001", "/c"}).status, 1);
    log_moment after = log_moment_now();
    std::string first_line = log_lines(read_text("zorraw.log")).at(0);
    EXPECT_TRUE(opened_between(first_line, before, after)) << first_line;
    std::string date = first_line.ends_with(after.date) ? after.date : before.date;
    EXPECT_EQ(log_entries(), (std::vector<std::string>{
                                 "Opened Log File zorraw.log on " + date,
                                 "Attempting to open file 'pic001.raw' in mode 'rb'",
                                 "Attempting to open file 'pic001.pcx' in mode 'wb'",
                                 "Closing log file...",
                             }));

    ASSERT_EQ(run_process(ZORRAW_EXE, {"missing", "/c"}).status, 0);
    auto entries = log_entries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[1], "Attempting to open file 'missing.raw' in mode 'rb'");
    EXPECT_TRUE(
        std::regex_match(entries[2], std::regex("     Failed to open file missing.raw, Mem = \\d+ \\(-?\\d\\)")))
        << entries[2];
    EXPECT_EQ(entries[3], "Error: Failed to open RAW file 'missing.raw' for reading");
    EXPECT_EQ(entries[4], "Closing log file...");
}

// Folders three long-named levels deep, as archives have them: the long path of a
// picture given by its alias passes 260 characters. Its PCX is still named after
// its own long name, never after the alias, which is another picture's PCX here.
TEST_F(Zorraw, AnAliasInALongPathNeverNamesAnotherPicturesPcx)
{
    const fs::path deep = fs::path("archive of old screenshots from the nineteen nineties and two thousands") /
                          "the second big folder of castle pictures and dungeon maps and more" /
                          "the third level of long folder names here for testing the limits";
    fs::create_directories(deep);
    const std::string stem = "screenshot of the castle gate at dusk number 0";
    write_bytes(deep / (stem + "1.raw"), small_raw('1'));
    write_bytes(deep / (stem + "2.raw"), small_raw('2'));
    const fs::path second_pcx = deep / (stem + "2.pcx");
    ASSERT_EQ(run_process(ZORRAW_EXE, {(deep / (stem + "2.raw")).string(), "/c"}).status, 1);
    const bytes second = read_bytes(second_pcx);
    ASSERT_GT((fs::absolute(deep) / (stem + "1.raw")).string().size(), 260u);

    for (const fs::path &alias : {fs::absolute(deep) / "screen~1.raw", deep / "screen~1"}) {
        SCOPED_TRACE(alias.string());
        fs::remove(deep / (stem + "1.pcx"));
        auto r = run_process(ZORRAW_EXE, {alias.string(), "/c"});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(fs::exists(deep / (stem + "1.pcx"))) << r.out;
        EXPECT_EQ(read_bytes(second_pcx), second) << "picture 02's PCX written over";
    }
}

TEST_F(Zorraw, DisplayNeedsAVesaBios)
{
    process_options plain_vga{{{"ZORPC_VIDEO", "vga"}}, {}};
    auto r = run_process(ZORRAW_EXE, {"pic001", "/d", "/c"}, plain_vga);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, no_vesa);
    EXPECT_FALSE(fs::exists("pic001.pcx"));
    EXPECT_EQ(log_entries().at(1), "Error: Failed to Install VESA Mode 640x480x16bit (VESA Not Found!)");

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
    // The disk's end stood for by a file size limit: with its signal ignored, and
    // at its default (ulimit -f in a shell), where the program is not killed by it.
    for (bool size_signal_default : {false, true}) {
        process_options small_disk{{}, 200 * 1024, size_signal_default};
        auto r = run_process(ZORRAW_EXE, {"pic001", "/c"}, small_disk);
        EXPECT_EQ(r.status, 0) << size_signal_default;
        EXPECT_EQ(r.out, converting("pic001.raw", "pic001.pcx", failure("Error writing to file")));
        EXPECT_EQ(read_bytes("PIC001.PCX"), (bytes{'o', 'l', 'd'}));
        EXPECT_EQ(files_but_log(), before);
        EXPECT_EQ(log_entries().rbegin()[1], "Error: Failed to write PCX file 'pic001.pcx'");
    }
}

// As a user, where the PCX cannot be replaced by a file made beside it: in a
// folder he may not write in, and another's file he may write but whose owner
// the new one could not take. A conversion that fails leaves it as it was; one
// that succeeds writes it over, the same file still.
TEST_F(Zorraw, FullDiskKeepsAnEarlierPcxThatCannotBeReplacedBesideIt)
{
    testing_support::open_to_all(".");
    bytes noise(921600);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    write_bytes("PIC001.RAW", noise);
    const auto writable = fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory("CLOSED");
    write_bytes("CLOSED/PIC001.PCX", {'o', 'l', 'd'});
    write_bytes("THEIRS.PCX", {'o', 'l', 'd'});
    fs::permissions("CLOSED/PIC001.PCX", writable);
    fs::permissions("THEIRS.PCX", writable);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown("THEIRS.PCX", 12345, 12345), 0);
    }
    fs::permissions("CLOSED",
                    fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write));
    auto inode_of = [](const fs::path &path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_ino;
    };
    for (const char *pcx : {"closed/pic001.pcx", "theirs.pcx"}) {
        SCOPED_TRACE(pcx);
        const fs::path host = pcx[0] == 'c' ? "CLOSED/PIC001.PCX" : "THEIRS.PCX";
        const ino_t inode = inode_of(host);
        process_options small_disk;
        small_disk.file_size_limit = 200 * 1024;
        small_disk.as_a_user = true;
        auto r = run_process(ZORRAW_EXE, {"pic001", std::string("/p:") + pcx}, small_disk);
        EXPECT_EQ(r.out, converting("pic001.raw", pcx, failure("Error writing to file")));
        EXPECT_EQ(read_bytes(host), (bytes{'o', 'l', 'd'}));
        process_options as_user;
        as_user.as_a_user = true;
        r = run_process(ZORRAW_EXE, {"pic001", std::string("/p:") + pcx}, as_user);
        EXPECT_EQ(r.out, converting("pic001.raw", pcx, success));
        auto pcx_read = read_pcx(read_bytes(host));
        EXPECT_EQ(pcx_read.lines.size(), 480u);
        EXPECT_EQ(inode_of(host), inode);
    }
    EXPECT_EQ(listing("CLOSED"), std::vector<std::string>{"PIC001.PCX"});
}

// A RAW cut short by another process while it is read (the end of file that
// strace makes its third read meet) is no picture converted: the older PCX stays.
TEST_F(Zorraw, ARawCutShortWhileReadKeepsTheEarlierPcx)
{
    write_bytes("PIC001.PCX", {'o', 'l', 'd'});
    bytes raw(921600);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    write_bytes("PIC001.RAW", raw);
    const std::string raw_path = (dir.path() / "PIC001.RAW").string();
    process_options traced{{{"ASAN_OPTIONS", "detect_leaks=0"}}, {}};  // no leak checker under ptrace
    auto r = run_process("/usr/bin/strace",
                         {"-qq", "-o", "/dev/null", "-P", raw_path, "-e", "trace=read", "-e",
                          "inject=read:retval=0:when=3", ZORRAW_EXE, "pic001", "/c"},
                         traced);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, converting("pic001.raw", "pic001.pcx", failure("Error reading from file")));
    EXPECT_NE(r.err.find("zorraw: cannot read 'pic001.raw': it ended before its size\n"), std::string::npos) << r.err;
    EXPECT_EQ(read_bytes("PIC001.PCX"), (bytes{'o', 'l', 'd'}));
}

// A RAW that is a stream (a FIFO a picture is written into, a device) is read to
// its end, as far as a PCX can count lines; the writer is never cut off.
TEST_F(Zorraw, ARawThatIsAStreamIsReadToItsEnd)
{
    ASSERT_EQ(::mkfifo("FIFO.RAW", 0600), 0);
    pid_t writer = ::fork();
    if (writer == 0) {
        int out = ::open("FIFO.RAW", O_WRONLY);
        bytes picture = small_raw('F');
        bool ok = out >= 0;
        for (int copy = 0; ok && copy < 160; ++copy)  // 480 lines, past any pipe's buffer
            ok = ::write(out, picture.data(), picture.size()) == static_cast<ssize_t>(picture.size());
        ::_exit(ok ? 0 : 1);
    }
    auto r = run_process(ZORRAW_EXE, {"fifo", "/c"});
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer was cut off";
    EXPECT_EQ(r.out, converting("fifo.raw", "fifo.pcx", success));
    auto pcx = read_pcx(read_bytes("fifo.pcx"));
    ASSERT_EQ(pcx.lines.size(), 480u) << pcx.error;
    const bytes written = small_raw('F');
    bytes last(pcx.lines[479].begin(), pcx.lines[479].end());
    EXPECT_EQ(last, bytes(written.end() - 1920, written.end()));

    // One that gives nothing is no picture: the PCX there stays. One that gives
    // less than a picture is told of as a file of that size.
    for (int copies : {0, 1}) {
        SCOPED_TRACE(copies);
        write_bytes("fifo.pcx", {'o', 'l', 'd'});
        pid_t short_writer = ::fork();
        if (short_writer == 0) {
            int out = ::open("FIFO.RAW", O_WRONLY);
            bool ok = out >= 0 && (copies == 0 || ::write(out, written.data(), written.size()) ==
                                                      static_cast<ssize_t>(written.size()));
            ::_exit(ok ? 0 : 1);
        }
        r = run_process(ZORRAW_EXE, {"fifo", "/c"});
        ::waitpid(short_writer, nullptr, 0);
        if (copies == 0) {
            EXPECT_EQ(r.out, converting("fifo.raw", "fifo.pcx", failure("Error reading from file")));
            EXPECT_EQ(r.err, "zorraw: cannot read 'fifo.raw': it gave nothing\n");
            EXPECT_EQ(read_bytes("fifo.pcx"), (bytes{'o', 'l', 'd'}));
        } else {
            EXPECT_EQ(r.out, converting("fifo.raw", "fifo.pcx", success));
            EXPECT_NE(r.err.find("'fifo.raw' is 5760 bytes, not 921600: the PCX will hold 3 lines"), std::string::npos)
                << r.err;
        }
    }

    // One without end: more lines than a PCX can hold, as a file of that size.
    fs::create_symlink("/dev/zero", "ZERO.RAW");
    r = run_process(ZORRAW_EXE, {"zero", "/c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, converting("zero.raw", "zero.pcx", failure("Error reading from file")));
    EXPECT_EQ(r.err, "zorraw: 'zero.raw' holds more lines than a PCX file can\n");
    EXPECT_FALSE(fs::exists("zero.pcx"));
}

TEST_F(Zorraw, ArgumentsOfAnyLengthTheSystemPasses)
{
    // Past 65,530 characters a 16-bit size for the copy wrapped; the longest argument
    // Linux passes is 131,071. No such name can be opened: the conversion says so.
    for (size_t length : {size_t{65531}, size_t{65535}, size_t{131068}}) {
        std::string name(length, 'a');
        auto r = run_process(ZORRAW_EXE, {name, "/c"});
        EXPECT_EQ(r.status, 0) << length;
        EXPECT_EQ(r.out, converting(name + ".raw", name + ".pcx", failure("Could not open file"))) << length;
        // (std::regex, which log_entries() uses, runs out of stack on such lines.)
        EXPECT_NE(read_text("zorraw.log").find(" - Error: Failed to open RAW file '" + name + ".raw' for reading\r\n"),
                  std::string::npos);

        r = run_process(ZORRAW_EXE, {"pic001", "/p:" + name});
        EXPECT_EQ(r.status, 0) << length;
        EXPECT_EQ(r.out, converting("pic001.raw", name + ".pcx", failure("Could not open file"))) << length;
        EXPECT_NE(read_text("zorraw.log").find(" - Error: Failed to open PCX file '" + name + ".pcx' for writing\r\n"),
                  std::string::npos);
    }
}

bool has_temporary_file()
{
    for (const auto &name : listing("."))
        if (name.rfind("ZR", 0) == 0 && name.size() == 12 && name.ends_with(".TMP"))
            return true;
    return false;
}

// What is not a regular file is written to, as a plain open for writing would,
// and stays what it was.
TEST_F(Zorraw, PcxNamesThatAreNoRegularFileAreWrittenTo)
{
    ASSERT_EQ(run_process(ZORRAW_EXE, {"pic001", "/p:ref.pcx"}).status, 1);
    const bytes reference = read_bytes("ref.pcx");

    // The reader holds a write end of its own too, so that it waits for zorraw's
    // data, and ends, whatever zorraw does with the name.
    ASSERT_EQ(::mkfifo("FIFO.PCX", 0644), 0);
    int read_end = ::open("FIFO.PCX", O_RDONLY | O_NONBLOCK);
    int write_end = ::open("FIFO.PCX", O_WRONLY);
    ASSERT_GE(read_end, 0);
    ASSERT_GE(write_end, 0);
    ::fcntl(read_end, F_SETFL, 0);
    bytes piped;
    std::thread reader([&] {
        unsigned char buffer[65536];
        ssize_t n;
        while ((n = ::read(read_end, buffer, sizeof buffer)) > 0)
            piped.insert(piped.end(), buffer, buffer + n);
    });
    auto r = run_process(ZORRAW_EXE, {"pic001", "/p:fifo.pcx"});
    ::close(write_end);
    reader.join();
    ::close(read_end);
    EXPECT_EQ(r.out, converting("pic001.raw", "fifo.pcx", success));
    EXPECT_EQ(piped, reference);
    struct stat st;
    ASSERT_EQ(::lstat("FIFO.PCX", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // Standard output through a link: the PCX comes out between the messages,
    // as the line on standard error about the RAW's size flushes what came before.
    fs::create_symlink("/proc/self/fd/1", "STDOUT.PCX");
    r = run_process(ZORRAW_EXE, {"pic001", "/p:stdout.pcx"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, converting("pic001.raw", "stdout.pcx", std::string(reference.begin(), reference.end()) + success));
    EXPECT_TRUE(fs::is_symlink("STDOUT.PCX"));

    // A device: as root one made here (the replacement would have made it a plain
    // file), as a user a link to the system's null device.
    if (::geteuid() == 0)
        ASSERT_EQ(::mknod("NULL.PCX", S_IFCHR | 0666, makedev(1, 3)), 0);
    else
        fs::create_symlink("/dev/null", "NULL.PCX");
    r = run_process(ZORRAW_EXE, {"pic001", "/p:null.pcx"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, converting("pic001.raw", "null.pcx", success));
    ASSERT_EQ(::stat("NULL.PCX", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_FALSE(has_temporary_file());
}

// Starts zorraw with its output to nothing and the three signals at their default.
pid_t start_zorraw(const std::vector<std::string> &args)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            std::signal(s, SIG_DFL);
        rlimit no_core;
        no_core.rlim_cur = no_core.rlim_max = 0;
        ::setrlimit(RLIMIT_CORE, &no_core);
        testing_support::exec_program(ZORRAW_EXE, args, {});
    }
    return pid;
}

// Noise of 40,000 lines: a conversion long enough to be caught in the middle.
bytes long_noise()
{
    bytes noise(1920 * 40000);
    uint32_t x = 2463534242u;
    for (auto &b : noise) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<unsigned char>(x);
    }
    return noise;
}

TEST_F(Zorraw, InterruptedConversionLeavesNoTemporaryFile)
{
    write_bytes("NOISE.RAW", long_noise());
    write_bytes("NOISE.PCX", {'o', 'l', 'd'});
    const auto before = files_but_log();
    // Every signal whose default action ends a process.
    for (int signal_number :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF}) {
        bool interrupted = false;
        // The signal goes to a conversion held still while its temporary file is
        // there, so it surely comes before the file takes its place; one held
        // too late says nothing: try again.
        for (int attempt = 0; attempt < 5 && !interrupted; ++attempt) {
            pid_t pid = start_zorraw({"noise", "/c"});
            auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!has_temporary_file() && std::chrono::steady_clock::now() < give_up &&
                   ::waitpid(pid, nullptr, WNOHANG) == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            int status = 0;
            ::kill(pid, SIGSTOP);
            ::waitpid(pid, &status, WUNTRACED);
            bool caught = WIFSTOPPED(status) && has_temporary_file();
            if (caught)
                ::kill(pid, signal_number);
            ::kill(pid, SIGCONT);
            ::waitpid(pid, &status, 0);
            interrupted = caught && WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
            if (!caught)
                write_bytes("NOISE.PCX", {'o', 'l', 'd'});
        }
        EXPECT_TRUE(interrupted) << signal_number;
        EXPECT_EQ(files_but_log(), before) << signal_number;
        EXPECT_EQ(read_bytes("NOISE.PCX"), (bytes{'o', 'l', 'd'})) << signal_number;
    }
}

// An hour back: older than any writer's moment between making its file and locking it.
void backdate(const char *name)
{
    timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name, times, 0), 0) << name;
}

// A conversion killed outright leaves its temporary file; the next conversion
// beside it removes it, and says so, but never one a live writer holds.
TEST_F(Zorraw, ATemporaryFileOfAKilledConversionIsRemovedByTheNext)
{
    write_bytes("NOISE.RAW", long_noise());
    pid_t pid = start_zorraw({"noise", "/c"});
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists("ZR000001.TMP") && std::chrono::steady_clock::now() < give_up &&
           ::waitpid(pid, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(fs::exists("ZR000001.TMP")) << "the conversion ended before it was killed";
    backdate("ZR000001.TMP");

    // A live writer's, as old: its lock keeps it.
    int held[2];
    ASSERT_EQ(::pipe(held), 0);
    pid_t writer = ::fork();
    if (writer == 0) {
        int fd = ::open("ZR000002.TMP", O_WRONLY | O_CREAT | O_EXCL, 0600);
        bool ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        char done = ok ? 'y' : 'n';
        ssize_t told = ::write(held[1], &done, 1);
        ::pause();
        ::_exit(told == 1 ? 0 : 1);
    }
    char ready = 0;
    ASSERT_EQ(::read(held[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'y');
    backdate("ZR000002.TMP");

    auto r = run_process(ZORRAW_EXE, {"pic001", "/c"});
    EXPECT_EQ(r.out, converting("pic001.raw", "pic001.pcx", success));
    EXPECT_TRUE(
        r.err.ends_with("zorraw: removed 1 temporary file (ZR*.TMP) left beside 'pic001.pcx' by a "
                        "conversion that was killed\n"))
        << r.err;
    EXPECT_FALSE(fs::exists("ZR000001.TMP"));
    EXPECT_TRUE(fs::exists("ZR000002.TMP"));
    EXPECT_EQ(log_entries().rbegin()[1], "Removed 1 temporary file of conversions that ended uncleanly");

    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    r = run_process(ZORRAW_EXE, {"pic001", "/c"});
    EXPECT_NE(r.err.find("removed 1 temporary file"), std::string::npos) << r.err;
    EXPECT_FALSE(has_temporary_file());
    ::close(held[0]);
    ::close(held[1]);
}

// A file of that name that is no PCX begun (a user's own) is never taken for one.
TEST_F(Zorraw, AUsersFileOfATemporaryNameStays)
{
    write_bytes("ZR000001.TMP", {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'});
    backdate("ZR000001.TMP");
    auto r = run_process(ZORRAW_EXE, {"pic001", "/c"});
    EXPECT_EQ(r.out, converting("pic001.raw", "pic001.pcx", success));
    EXPECT_EQ(r.err.find("removed"), std::string::npos) << r.err;
    EXPECT_EQ(read_bytes("ZR000001.TMP"), (bytes{'m', 'y', ' ', 'n', 'o', 't', 'e', 's'}));
}

// Whether files here can hold holes, so that a RAW of gigabytes takes no room.
bool sparse_files_here()
{
    int fd = ::open("SPARSE.TEST", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool sparse = fd >= 0 && ::ftruncate(fd, off_t{1} << 30) == 0;
    struct stat st;
    sparse = sparse && ::fstat(fd, &st) == 0 && st.st_blocks * 512 < (off_t{1} << 20);
    ::close(fd);
    ::unlink("SPARSE.TEST");
    return sparse;
}

TEST_F(Zorraw, RawOfMoreLinesThanAPcxHoldsIsRefused)
{
    ASSERT_TRUE(sparse_files_here()) << "the temporary directory's file system has no sparse files";
    constexpr off_t line = 1920, most = 65536 * line;
    struct {
        const char *name;
        off_t size;
    } refused[] = {
        {"one byte past the most lines", most + 1},
        {"3 GiB, past 31 bits", off_t{3} << 30},
        {"4 GiB and a line, a line in 32 bits", (off_t{4} << 30) + line},
    };
    write_bytes("HUGE.PCX", {'o', 'l', 'd'});
    for (const auto &c : refused) {
        ASSERT_EQ(::truncate("PIC001.RAW", 0), 0);
        ASSERT_EQ(::truncate("PIC001.RAW", c.size), 0);
        auto r = run_process(ZORRAW_EXE, {"pic001", "/p:huge"});
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, converting("pic001.raw", "huge.pcx", failure("Error reading from file"))) << c.name;
        EXPECT_EQ(log_entries().rbegin()[1], "Error: RAW file 'pic001.raw' has more lines than a PCX file can hold")
            << c.name;
        EXPECT_EQ(read_bytes("HUGE.PCX"), (bytes{'o', 'l', 'd'})) << c.name;
    }

    // The most there can be converts in full: a black line is three planes of ten
    // runs of 63 and one of 10.
    ASSERT_EQ(::truncate("PIC001.RAW", 0), 0);
    ASSERT_EQ(::truncate("PIC001.RAW", most), 0);
    auto r = run_process(ZORRAW_EXE, {"pic001", "/p:huge"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, converting("pic001.raw", "huge.pcx", success));
    bytes black_plane;
    for (int i = 0; i < 10; ++i)
        black_plane.insert(black_plane.end(), {0xFF, 0x00});
    black_plane.insert(black_plane.end(), {0xCA, 0x00});
    bytes pcx = read_bytes("HUGE.PCX");
    ASSERT_EQ(pcx.size(), 128 + 65536 * 3 * black_plane.size() + 1);
    for (size_t at = 128; at + 1 < pcx.size(); at += black_plane.size())
        ASSERT_TRUE(std::equal(black_plane.begin(), black_plane.end(), pcx.begin() + static_cast<long>(at))) << at;
    EXPECT_EQ(pcx.back(), 0x0C);
}

}  // namespace
