// What zorraw tells a user on Linux beyond its console texts: --help and
// --version, paths that begin with "/", a PCX named after an aliased RAW's long
// name, and on standard error why a conversion failed or what an odd-sized RAW
// gives. Standard output stays exactly as it is.
#include "support/as_a_user.h"
#include "support/pcx_reader.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/zorraw_output.h"

#include <cctype>
#include <gtest/gtest.h>
#include <regex>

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

using testing_support::converting;
using testing_support::failure;
using testing_support::success;

namespace {

bytes picture(unsigned char seed, size_t size = 1920 * 3)
{
    bytes raw(size);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<unsigned char>(seed + i * 7 % 253);
    return raw;
}

// The RAW bytes a PCX holds (its lines, planes interleaved back).
bytes decoded(const fs::path &pcx)
{
    auto read = read_pcx(read_bytes(pcx));
    EXPECT_EQ(read.error, "") << pcx;
    bytes out;
    for (const auto &line : read.lines)
        out.insert(out.end(), line.begin(), line.end());
    return out;
}

class ZorrawUser : public ::testing::Test {
protected:
    temp_dir dir;
};

TEST_F(ZorrawUser, HelpVersionAndPathsFromTheRoot)
{
    std::string help = run_process(ZORRAW_EXE, {"/?"}).out;
    ASSERT_NE(help.find("Syntax:  ZORRAW"), std::string::npos);
    write_bytes("PIC001.RAW", picture(1, 921600));
    fs::create_directory("shots");
    write_bytes("shots/PIC002.RAW", picture(2, 921600));
    // Arguments are lower-cased, and the lookup finds the folder in any case.
    std::string root = dir.path().string();
    for (char &c : root)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // clang-format off
    struct {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string pcx;  // made, empty for none
    } cases[] = {
        {{"--help"}, 1, help, ""},
        {{"-h"}, 1, help, ""},
        {{"-H", "pic001", "/c"}, 1, help, ""},
        {{"pic001", "/c", "--help"}, 1, help, ""},
        {{"--version"}, 1, "ZORRAW v0.11 - 1998\n", ""},
        {{"pic001", "--version", "/c"}, 1, "ZORRAW v0.11 - 1998\n", ""},
        // A path from the root is a name, where a switch holds no further "/".
        {{dir.path().string() + "/pic001.raw", "/c"}, 1, converting(root + "/pic001.raw", root + "/pic001.pcx", success),
         "pic001.pcx"},
        {{root + "/shots/pic002.raw", "/p:out"}, 1, converting(root + "/shots/pic002.raw", "out.pcx", success), "out.pcx"},
        {{"pic001", "/x", "/c"}, 1, converting("pic001.raw", "pic001.pcx", success), "pic001.pcx"},
        {{"/pic001", "/c"}, 0, "\nNothing to do!\n", ""},
        {{"pic001", "/p:shots/out", "/menu"}, 1, "", ""},
    };
    // clang-format on
    for (const auto &c : cases) {
        std::string shown;
        for (const auto &a : c.args)
            shown += a + " ";
        auto r = run_process(ZORRAW_EXE, c.args);
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_EQ(r.out, c.out) << shown;
        EXPECT_EQ(r.err, "") << shown;
        if (!c.pcx.empty()) {
            EXPECT_FALSE(decoded(c.pcx).empty()) << shown;
            fs::remove(c.pcx);
        }
        EXPECT_EQ(listing("."), (std::vector<std::string>{"PIC001.RAW", "shots", "zorraw.log"})) << shown;
    }
}

// In a folder where both screenshots' long names start alike, the tower's PCX is
// SCREEN~1.PCX; the castle gate, given by its alias, must not be written over it.
TEST_F(ZorrawUser, AnAliasedRawNamesItsPcxAfterItsLongName)
{
    fs::create_directory("My Shots");
    write_bytes("My Shots/Screenshot of the castle gate.raw", picture('g'));
    write_bytes("My Shots/Screenshot of the tower.raw", picture('t'));
    const bytes tower_pcx{'t', 'o', 'w', 'e', 'r'};
    write_bytes("My Shots/screenshot of the tower.pcx", tower_pcx);

    auto r = run_process(ZORRAW_EXE, {"myshot~1/screen~1", "/c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, converting("myshot~1/screen~1.raw", "myshot~1/screenshot of the castle gate.pcx", success));
    EXPECT_EQ(read_bytes("My Shots/screenshot of the tower.pcx"), tower_pcx);
    EXPECT_EQ(decoded("My Shots/screenshot of the castle gate.pcx"), picture('g'));

    // The long name in other letters, and a name the user gives, are used as they are.
    r = run_process(ZORRAW_EXE, {"My Shots/SCREENSHOT OF THE TOWER.RAW", "/c"});
    EXPECT_EQ(r.out,
              converting("my shots/screenshot of the tower.raw", "my shots/screenshot of the tower.pcx", success));
    EXPECT_EQ(decoded("My Shots/screenshot of the tower.pcx"), picture('t'));
    // Now SCREEN~1.PCX is the castle gate's: a name given is taken as it is.
    r = run_process(ZORRAW_EXE, {"myshot~1/screen~2", "/p:myshot~1/screen~1.pcx"});
    EXPECT_EQ(r.out, converting("myshot~1/screen~2.raw", "myshot~1/screen~1.pcx", success));
    EXPECT_EQ(decoded("My Shots/screenshot of the castle gate.pcx"), picture('t'));
    EXPECT_EQ(listing("My Shots").size(), 4u);

    // A file whose own name looks like an alias is no alias.
    write_bytes("shot~1.raw", picture('s'));
    r = run_process(ZORRAW_EXE, {"shot~1", "/c"});
    EXPECT_EQ(r.out, converting("shot~1.raw", "shot~1.pcx", success));
    EXPECT_EQ(decoded("shot~1.pcx"), picture('s'));
}

// A colon is a drive's only as the second character: past it, it is part of the
// name, given whole or reached through the alias, and so is it of the PCX's.
TEST_F(ZorrawUser, AColonPastTheDriveIsPartOfTheName)
{
    write_bytes("Shot 12:30 gate.raw", picture(':'));
    struct {
        const char *given;
        const char *raw;  // as shown
    } cases[] = {{"Shot 12:30 gate.raw", "shot 12:30 gate.raw"}, {"shot12~1", "shot12~1.raw"}};
    for (const auto &c : cases) {
        auto r = run_process(ZORRAW_EXE, {c.given, "/c"});
        EXPECT_EQ(r.status, 1) << c.given;
        EXPECT_EQ(r.out, converting(c.raw, "shot 12:30 gate.pcx", success)) << c.given;
        EXPECT_EQ(decoded("shot 12:30 gate.pcx"), picture(':')) << c.given;
        EXPECT_EQ(listing("."), (std::vector<std::string>{"Shot 12:30 gate.raw", "shot 12:30 gate.pcx", "zorraw.log"}))
            << c.given;
        fs::remove("shot 12:30 gate.pcx");
    }
}

TEST_F(ZorrawUser, AFailureNamesTheFileAndTheReasonOnStandardError)
{
    write_bytes("PIC001.RAW", bytes(921600, 0x41));
    write_bytes("PIC001.PCX", {'o', 'l', 'd'});
    fs::create_directory("shots");
    fs::create_directory("SHOTS.RAW");
    fs::create_directory("taken.pcx");
    // clang-format off
    struct {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        process_options options;
    } cases[] = {
        {{"shots/pic9", "/c"}, converting("shots/pic9.raw", "shots/pic9.pcx", failure("Could not open file")),
         "zorraw: cannot open 'shots/pic9.raw': No such file or directory\n", {}},
        {{"pic001", "/p:nowhere/pic001"}, converting("pic001.raw", "nowhere/pic001.pcx", failure("Could not open file")),
         "zorraw: cannot create 'nowhere/pic001.pcx': No such file or directory\n", {}},
        {{"pic001", "/p:taken"}, converting("pic001.raw", "taken.pcx", failure("Could not open file")),
         "zorraw: cannot create 'taken.pcx': Is a directory\n", {}},
        {{"pic001", "/p:pic001.raw"}, converting("pic001.raw", "pic001.raw", failure("Could not open file")),
         "zorraw: 'pic001.raw' is the RAW file itself\n", {}},
        {{"a.", "/c"}, converting("a.", "", failure("No file specified")), "zorraw: no PCX file name for 'a.'\n", {}},
        {{"pic001", "/c"}, converting("pic001.raw", "pic001.pcx", failure("Error writing to file")),
         "zorraw: cannot write 'pic001.pcx': File too large\n", {{}, 4096}},
        {{"missing", "/d", "/c"}, "\nError: Could not display image 'missing.raw' (Could not open file)!\n",
         "zorraw: cannot open 'missing.raw': No such file or directory\n", {}},
        {{"shots.raw", "/c"}, converting("shots.raw", "shots.pcx", failure("Could not open file")),
         "zorraw: cannot open 'shots.raw': Is a directory\n", {}},
        {{"shots.raw", "/d"}, "\nError: Could not display image 'shots.raw' (Could not open file)!\n",
         "zorraw: cannot open 'shots.raw': Is a directory\n", {}},
    };
    // clang-format on
    write_bytes("A.", picture('.', 921600));
    for (const auto &c : cases) {
        auto r = run_process(ZORRAW_EXE, c.args, c.options);
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
    }
    EXPECT_EQ(read_bytes("PIC001.PCX"), (bytes{'o', 'l', 'd'}));

    // A success says nothing there.
    auto r = run_process(ZORRAW_EXE, {"pic001", "/c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
}

// What a user may not read or write fails with the system's reason, the files
// there as they were. As a user: root may read and write anything.
TEST_F(ZorrawUser, WhatTheUserMayNotTouchFailsAndStaysAsItWas)
{
    testing_support::open_to_all(".");
    const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    write_bytes("PIC001.RAW", picture('p', 921600));
    write_bytes("LOCKED.RAW", picture('l', 921600));
    fs::permissions("LOCKED.RAW", fs::perms::none);
    write_bytes("KEPT.PCX", {'o', 'l', 'd'});
    fs::permissions("KEPT.PCX", read_only);
    fs::create_directory("closed");
    fs::permissions("closed", read_only | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    process_options as_user;
    as_user.as_a_user = true;
    // clang-format off
    struct {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {{"locked", "/c"}, converting("locked.raw", "locked.pcx", failure("Could not open file")),
         "zorraw: cannot open 'locked.raw': Permission denied\n"},
        {{"locked", "/d"}, "\nError: Could not display image 'locked.raw' (Could not open file)!\n",
         "zorraw: cannot open 'locked.raw': Permission denied\n"},
        {{"pic001", "/p:closed/pic001"}, converting("pic001.raw", "closed/pic001.pcx", failure("Could not open file")),
         "zorraw: cannot create 'closed/pic001.pcx': Permission denied\n"},
        {{"pic001", "/p:kept"}, converting("pic001.raw", "kept.pcx", failure("Could not open file")),
         "zorraw: cannot create 'kept.pcx': Permission denied\n"},
    };
    // clang-format on
    for (const auto &c : cases) {
        auto r = run_process(ZORRAW_EXE, c.args, as_user);
        EXPECT_EQ(r.status, 0) << c.args[1];
        EXPECT_EQ(r.out, c.out) << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
    }
    EXPECT_EQ(read_bytes("KEPT.PCX"), (bytes{'o', 'l', 'd'}));
    EXPECT_EQ(listing("closed"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists("locked.pcx"));
    // What the user may write, he may: the log of the last run is his.
    EXPECT_NE(read_text("zorraw.log").find("Closing log file..."), std::string::npos);
}

// An I/O error half-way through the RAW, injected by strace into the third of
// its reads, fails the conversion and leaves the PCX there was.
TEST_F(ZorrawUser, AReadThatFailsHalfWayKeepsTheEarlierPcx)
{
    const bytes raw = picture('r', 921600);
    write_bytes("PIC001.RAW", raw);
    ASSERT_EQ(run_process(ZORRAW_EXE, {"pic001", "/c"}).status, 1);
    const bytes earlier = read_bytes("pic001.pcx");
    write_bytes("PIC001.RAW", picture('n', 921600));
    const std::string raw_path = (dir.path() / "PIC001.RAW").string();
    // The leak checker does not work under ptrace, and would end the run with status 1.
    process_options traced{{{"ASAN_OPTIONS", "detect_leaks=0"}}, {}};
    auto r = run_process("/usr/bin/strace",
                         {"-qq", "-o", "/dev/null", "-P", raw_path, "-e", "trace=read", "-e",
                          "inject=read:error=EIO:when=3", ZORRAW_EXE, "pic001", "/c"},
                         traced);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, converting("pic001.raw", "pic001.pcx", failure("Error reading from file")));
    EXPECT_NE(r.err.find("zorraw: cannot read 'pic001.raw': Input/output error\n"), std::string::npos) << r.err;
    EXPECT_EQ(read_bytes("pic001.pcx"), earlier);
    EXPECT_EQ(listing("."), (std::vector<std::string>{"PIC001.RAW", "pic001.pcx", "zorraw.log"}));
    EXPECT_NE(read_text("zorraw.log").find("Error: Failed to read RAW file 'pic001.raw'"), std::string::npos);
}

TEST_F(ZorrawUser, ARawOfAnotherSizeConvertsAndSaysWhatThePcxHolds)
{
    // clang-format off
    struct {
        size_t size;
        std::string err;  // empty: nothing said
        size_t lines;
    } cases[] = {
        {921600, "", 480},
        {5760, "zorraw: 'pic.raw' is 5760 bytes, not 921600: the PCX will hold 3 lines of 480, which most readers refuse\n", 3},
        // Empty: the PCX is its header alone.
        {0, "zorraw: 'pic.raw' is 0 bytes, not 921600: the PCX will hold 0 lines of 480, which most readers refuse\n", 0},
        {1, "zorraw: 'pic.raw' is 1 byte, not 921600: the PCX will hold 1 line of 480, which most readers refuse\n", 1},
        // One byte short: the last line is short, and still a line of its own.
        {921599,
         "zorraw: 'pic.raw' is 921599 bytes, not 921600: the PCX will hold 480 lines of 480, of which readers show the "
         "first 480\n",
         480},
        {921600 + 1921,
         "zorraw: 'pic.raw' is 923521 bytes, not 921600: the PCX will hold 482 lines of 480, of which readers show the "
         "first 480\n",
         482},
    };
    // clang-format on
    for (const auto &c : cases) {
        write_bytes("PIC.RAW", picture('z', c.size));
        auto r = run_process(ZORRAW_EXE, {"pic", "/c"});
        EXPECT_EQ(r.status, 1) << c.size;
        EXPECT_EQ(r.out, converting("pic.raw", "pic.pcx", success)) << c.size;
        EXPECT_EQ(r.err, c.err) << c.size;
        auto pcx = read_pcx(read_bytes("pic.pcx"));
        EXPECT_EQ(pcx.error, "") << c.size;
        EXPECT_EQ(pcx.lines.size(), c.lines) << c.size;
    }
}

// No name can drive the terminal or split a log entry: its control characters
// are shown escaped, and a name without them as it is.
TEST_F(ZorrawUser, ControlCharactersOfNamesAreShownEscaped)
{
    const std::string evil =
        "shot\x1b]0;owned\x07\n\x1b[2j\xc2\x9b"
        "1m";
    const std::string shown = "shot\\x1B]0;owned\\x07\\n\\x1B[2j\\xC2\\x9B1m";
    write_bytes(evil + ".raw", picture('e'));
    auto r = run_process(ZORRAW_EXE, {evil, "/c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, converting(shown + ".raw", shown + ".pcx", success));
    EXPECT_EQ(decoded(evil + ".pcx"), picture('e'));

    r = run_process(ZORRAW_EXE, {evil + "x", "/d", "/c"});
    EXPECT_EQ(r.out, "\nError: Could not display image '" + shown + "x.raw' (Could not open file)!\n");
    EXPECT_EQ(r.err, "zorraw: cannot open '" + shown + "x.raw': No such file or directory\n");
    const std::string log = read_text("zorraw.log");
    EXPECT_NE(log.find(" - Attempting to open file '" + shown + "x.raw' in mode 'rb'\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" -      Failed to open file " + shown + "x.raw, Mem = "), std::string::npos);
    // Every line of the log is an entry of its own.
    std::regex entry("[ 12]\\d:[0-5]\\d:[0-5]\\d\\.\\d\\d - [^\\x00-\\x1f]*\r\n");
    std::string rest = log;
    std::smatch m;
    while (std::regex_search(rest, m, entry, std::regex_constants::match_continuous))
        rest = m.suffix();
    EXPECT_EQ(rest, "");

    const std::string plain = "Café – 100% ~ shot";
    write_bytes(plain + ".raw", picture('c'));
    r = run_process(ZORRAW_EXE, {plain, "/c"});
    EXPECT_EQ(r.out, converting("café – 100% ~ shot.raw", "café – 100% ~ shot.pcx", success));
}

// What a run leaves out or writes where ls does not show it is said on standard
// error; standard output stays as it is.
TEST_F(ZorrawUser, NamesLeftOutAndAHiddenPcxAreSaid)
{
    for (const char *name : {"A.RAW", "B.RAW", "C.RAW"})
        write_bytes(name, picture(name[0], 921600));
    const std::string loop = " (the README's \"Converting a folder\" has a loop for all)\n";
    // clang-format off
    struct {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {{"a.raw", "b", "c.raw", "/c"}, converting("c.raw", "c.pcx", success),
         "zorraw: one picture a run: not converting 'a.raw', 'b.raw'" + loop},
        {{"a", "b", "/d"}, "", "zorraw: one picture a run: not showing 'a.raw'" + loop},
        {{"a", "b", "/d", "/c"}, converting("b.raw", "b.pcx", success),
         "zorraw: one picture a run: not showing or converting 'a.raw'" + loop},
        // The same name twice leaves nothing out.
        {{"a", "a.raw", "/c"}, converting("a.raw", "a.pcx", success), ""},
        // Nothing done, nothing left out.
        {{"a", "b"}, "\nNothing to do!\n", ""},
        {{"a", "/p:"}, converting("a.raw", ".pcx", success),
         "zorraw: '.pcx' begins with a dot: a hidden file, listed by ls -a\n"},
        {{"a", "/p:shots/.best"}, converting("a.raw", "shots/.best", success),
         "zorraw: 'shots/.best' begins with a dot: a hidden file, listed by ls -a\n"},
        {{"a", "/p:shots.old/best"}, converting("a.raw", "shots.old/best", success), ""},
    };
    // clang-format on
    fs::create_directory("shots");
    fs::create_directory("shots.old");
    for (const auto &c : cases) {
        auto r = run_process(ZORRAW_EXE, c.args);
        EXPECT_EQ(r.out, c.out) << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
    }
    EXPECT_EQ(decoded(".pcx"), picture('A', 921600));
    EXPECT_EQ(decoded("shots/.best"), picture('A', 921600));
}

// --help, -h and --version are no DOS switches: they leave no log. Help by "?"
// keeps it, and so does a run where "?" comes first.
TEST_F(ZorrawUser, LinuxHelpAndVersionLeaveNoLog)
{
    const std::string help = run_process(ZORRAW_EXE, {"/?"}).out;
    ASSERT_NE(help.find("Syntax:  ZORRAW"), std::string::npos);
    // clang-format off
    struct {
        std::vector<std::string> args;
        std::string out;
        bool log;
    } cases[] = {
        {{"--help"}, help, false},
        {{"-H"}, help, false},
        {{"--version"}, "ZORRAW v0.11 - 1998\n", false},
        {{"pic001", "/c", "--VERSION", "/?"}, "ZORRAW v0.11 - 1998\n", false},
        {{"/?"}, help, true},
        {{"what?", "--version"}, help, true},
    };
    // clang-format on
    for (const auto &c : cases) {
        fs::remove("zorraw.log");
        auto r = run_process(ZORRAW_EXE, c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(fs::exists("zorraw.log"), c.log) << c.args[0];
    }
}

// With both outputs on one file, a line on standard error stands after the line
// it explains, as a user reading the file expects.
TEST_F(ZorrawUser, StandardErrorFollowsWhatItExplainsOnOneFile)
{
    write_bytes("SHORT.RAW", picture('s', 5760));
    write_bytes("B.RAW", picture('b', 921600));
    const std::string sh = "exec \"$0\" \"$@\" 2>&1";
    // clang-format off
    struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"missing", "/c"}, converting("missing.raw", "missing.pcx", failure("Could not open file")) +
                                "zorraw: cannot open 'missing.raw': No such file or directory\n"},
        {{"short", "/c"}, "\nConverting file 'short.raw' to PCX file 'short.pcx'\n"
                          "zorraw: 'short.raw' is 5760 bytes, not 921600: the PCX will hold 3 lines of 480, which "
                          "most readers refuse\n" + success},
        {{"b", "/p:"}, converting("b.raw", ".pcx", success) +
                           "zorraw: '.pcx' begins with a dot: a hidden file, listed by ls -a\n"},
    };
    // clang-format on
    for (const auto &c : cases) {
        std::vector<std::string> args{"-c", sh, ZORRAW_EXE};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = run_process("/bin/sh", args);
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.err, "") << c.args[0];
    }
}

}  // namespace
