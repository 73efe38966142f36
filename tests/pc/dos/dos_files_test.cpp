#include "pc/dos/dos_files.h"

#include "pc/host/terminal.h"
#include "support/as_a_user.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::as_a_user;
using testing_support::listing;
using testing_support::read_text;
using testing_support::temp_dir;
using testing_support::write_bytes;

namespace {

std::string read_stream(FILE *f)
{
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    return text;
}

void write_text(const fs::path &path, const std::string &text)
{
    write_bytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

struct stat status_of(const char *path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path, &st), 0) << path;
    return st;
}

// Writes text as the new file of name and keeps it; true when all went well.
bool replace(const char *name, const char *text)
{
    pc::dos_new_file file;
    if (!pc::dos_fopen_new(name, "wb", file))
        return false;
    std::fputs(text, file.stream);
    return pc::dos_close_new(file, true) == 0;
}

// Writes text as the new file of name and gives it up, as a conversion that
// failed part of the way does; true when all went as it should.
bool abandon(const char *name, const char *text)
{
    pc::dos_new_file file;
    if (!pc::dos_fopen_new(name, "wb", file))
        return false;
    std::fputs(text, file.stream);
    std::fflush(file.stream);
    return pc::dos_close_new(file, false) == 0;
}

class DosFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory("SHOTS");
        for (const char *name : {"SHOTS/PIC001.RAW", "Mixed.Txt", "exact.raw", "EXACT.RAW", "Dup.A", "DUP.a"})
            write_text(name, name);
    }
    temp_dir dir;
};

TEST_F(DosFiles, NamesResolveCaseInsensitivelyWithEitherSlash)
{
    // clang-format off
    struct {
        const char *dos_name;
        bool for_create;
        const char *host_path;  // null: the name leads nowhere
    } cases[] = {
        {"shots\\pic001.raw", false, "SHOTS/PIC001.RAW"},
        {"shots/pic001.raw", false, "SHOTS/PIC001.RAW"},
        {"SHOTS\\\\PIC001.RAW", false, "SHOTS/PIC001.RAW"},
        {"mixed.txt", false, "Mixed.Txt"},
        {"exact.raw", false, "exact.raw"},          // an exact match wins
        {"Exact.raw", false, "EXACT.RAW"},          // else the first in byte order
        {"dup.a", false, "DUP.a"},
        {"c:mixed.txt", false, "Mixed.Txt"},        // drive without a root: current directory
        {"missing.raw", false, nullptr},
        {"missing.raw", true, "missing.raw"},
        {"shots\\New.pcx", true, "SHOTS/New.pcx"},
        {"nodir\\x.pcx", true, nullptr},
        {"d:\\x.pcx", true, nullptr},               // the only drive is C:
        {"", false, nullptr},
    };
    // clang-format on
    for (const auto &c : cases) {
        std::string host;
        bool found = pc::dos_host_path(c.dos_name, c.for_create, host);
        if (c.host_path) {
            EXPECT_TRUE(found) << c.dos_name;
            EXPECT_EQ(host, c.host_path) << c.dos_name;
        } else {
            EXPECT_FALSE(found) << c.dos_name << " gave " << host;
        }
    }
}

// In a large directory a short name's spellings are asked for one by one rather
// than read: the answer is the one a reading gives, the first in byte order.
TEST_F(DosFiles, ASpellingIsFoundAlikeInALargeDirectory)
{
    fs::create_directory("big");
    char filler[32];
    for (int i = 0; i < 8000; ++i) {
        std::snprintf(filler, sizeof filler, "big/filler%04d.raw", i);
        std::ofstream(filler).put('x');
    }
    for (const char *file : {"mixed.tXT", "Mixed.Txt", "dup.A", "DUP.a", "Exact.Raw", "zz.zz"})
        std::ofstream(std::string("big/") + file).put('x');
    // clang-format off
    struct {
        const char *dos_name;
        const char *host_path;
    } cases[] = {
        {"big\\MIXED.txt", "big/Mixed.Txt"}, {"big\\dup.a", "big/DUP.a"},  {"big\\exact.raw", "big/Exact.Raw"},
        {"big\\ZZ.ZZ", "big/zz.zz"},         {"big\\FILLER0042.RAW", "big/filler0042.raw"},
        {"big\\missing.raw", nullptr},
    };
    // clang-format on
    for (const auto &c : cases) {
        std::string host;
        bool found = pc::dos_host_path(c.dos_name, false, host);
        EXPECT_EQ(found, c.host_path != nullptr) << c.dos_name;
        if (c.host_path) {
            EXPECT_EQ(host, c.host_path) << c.dos_name;
        }
    }
}

TEST_F(DosFiles, DriveCIsTheHostRoot)
{
    for (char separator : {'\\', '/'}) {
        std::string dos = "C:" + (dir.path() / "shots" / "pic001.raw").string();
        std::replace(dos.begin(), dos.end(), '/', separator);
        std::string host;
        ASSERT_TRUE(pc::dos_host_path(dos.c_str(), false, host)) << dos;
        EXPECT_EQ(fs::path(host), dir.path() / "SHOTS" / "PIC001.RAW") << dos;
    }
}

// A file written takes the spelling of one there as given, as the user typed it,
// in capitals or in lower case, the spellings programs write; no folder is read
// for it, so one in another mix of cases is left alone and the new one written
// beside it.
TEST_F(DosFiles, WritingTakesTheSpellingsProgramsWrite)
{
    write_text("lower.txt", "lower.txt");
    write_text("Typed Name.Txt", "Typed Name.Txt");
    write_text("SHOTS/Long name.txt", "Long name.txt");
    pc::dos_typed_spelling("Typed Name.Txt");
    // clang-format off
    struct {
        const char *dos_name;
        const char *written;
        const char *left;  // a file of that name that keeps what it held
    } cases[] = {
        {"shots\\pic001.raw", "SHOTS/PIC001.RAW", nullptr},
        {"Exact.raw", "EXACT.RAW", "exact.raw"},
        {"LOWER.txt", "lower.txt", nullptr},
        {"typed name.txt", "Typed Name.Txt", nullptr},
        {"shots\\longna~1.txt", "SHOTS/Long name.txt", nullptr},  // an alias names its long name's file
        {"mixed.TXT", "mixed.TXT", "Mixed.Txt"},
        {"dup.a", "dup.a", "DUP.a"},
    };
    // clang-format on
    for (const auto &c : cases) {
        for (bool replacing : {false, true}) {
            if (replacing) {
                ASSERT_TRUE(replace(c.dos_name, "replaced")) << c.dos_name;
            } else {
                FILE *f = pc::dos_fopen(c.dos_name, "wb");
                ASSERT_NE(f, nullptr) << c.dos_name;
                std::fputs("new", f);
                std::fclose(f);
            }
            EXPECT_EQ(read_text(c.written), replacing ? "replaced" : "new") << c.dos_name;
            if (c.left) {
                EXPECT_EQ(read_text(c.left), c.left) << c.dos_name;
                EXPECT_FALSE(pc::dos_same_file(c.left, c.dos_name)) << c.dos_name;
            }
        }
    }
}

TEST_F(DosFiles, TextStreamsStoreCrLfAndReadItBack)
{
    for (const char *mode : {"wt", "w"}) {
        FILE *f = pc::dos_fopen("log.txt", mode);
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "one\ntwo\n");
        std::fflush(f);
        EXPECT_EQ(pc::dos_filelength(f), 10) << mode;
        std::fclose(f);
        EXPECT_EQ(read_text("log.txt"), "one\r\ntwo\r\n") << mode;
    }
    write_text("in.txt", "a\r\nb\rc\r\n\x1Ahidden");
    FILE *f = pc::dos_fopen("in.txt", "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_stream(f), "a\nb\rc\n");
    std::fclose(f);
    write_text("cr.txt", "a\r\nend\r");  // a CR with nothing after it stays
    f = pc::dos_fopen("cr.txt", "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_stream(f), "a\nend\r");
    std::fclose(f);

    f = pc::dos_fopen("in.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_stream(f), "a\r\nb\rc\r\n\x1Ahidden");
    EXPECT_EQ(pc::dos_filelength(f), 15);
    std::fclose(f);
}

// A text file opened afresh over a longer one holds only what is written, from
// the first write on, and nothing when nothing is written.
TEST_F(DosFiles, TextFileWrittenAfreshKeepsNothingOfTheOldOne)
{
    write_text("log.txt", std::string(500, 'x'));
    FILE *f = pc::dos_fopen("log.txt", "wt");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "new\n");
    std::fflush(f);
    EXPECT_EQ(read_text("log.txt"), "new\r\n");
    std::fprintf(f, "more\n");
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(read_text("log.txt"), "new\r\nmore\r\n");

    f = pc::dos_fopen("log.txt", "wt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(read_text("log.txt"), "");
}

TEST_F(DosFiles, OpenFailuresReportErrno)
{
    errno = 0;
    EXPECT_EQ(pc::dos_fopen("missing.raw", "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(pc::dos_fopen("shots", "wb"), nullptr);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(pc::dos_fopen("mixed.txt", "q"), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(DosFiles, DirectoryOpensAsAFileInNoMode)
{
    fs::create_directory_symlink("SHOTS", "linked");
    for (const char *name : {"shots", "SHOTS\\", "linked", ".", "c:\\"}) {
        for (const char *mode : {"r", "rb", "rt", "r+b", "w", "wb", "w+", "a", "ab"}) {
            errno = 0;
            FILE *f = pc::dos_fopen(name, mode);
            EXPECT_EQ(f, nullptr) << name << " " << mode;
            EXPECT_EQ(errno, EACCES) << name << " " << mode;
            if (f)
                std::fclose(f);
        }
    }
    EXPECT_EQ(read_text("SHOTS/PIC001.RAW"), "SHOTS/PIC001.RAW");
}

TEST_F(DosFiles, SameFileSeesThroughSpellingAndLinks)
{
    fs::create_symlink("SHOTS/PIC001.RAW", "link.raw");
    EXPECT_TRUE(pc::dos_same_file("shots\\pic001.raw", "SHOTS/PIC001.RAW"));
    EXPECT_TRUE(pc::dos_same_file("shots\\pic001.raw", "link.raw"));
    EXPECT_FALSE(pc::dos_same_file("shots\\pic001.raw", "mixed.txt"));
    EXPECT_FALSE(pc::dos_same_file("shots\\pic001.raw", "missing.raw"));
}

TEST_F(DosFiles, NewFileReplacesTheTargetOnlyWhenKept)
{
    write_text("OUT.PCX", "old");
    fs::permissions("OUT.PCX", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto before = listing(".");

    pc::dos_new_file file;
    ASSERT_NE(pc::dos_fopen_new("out.pcx", "wb", file), nullptr);
    std::fputs("abandoned", file.stream);
    EXPECT_EQ(pc::dos_close_new(file, false), 0);
    EXPECT_EQ(read_text("OUT.PCX"), "old");
    EXPECT_EQ(listing("."), before);

    ASSERT_NE(pc::dos_fopen_new("out.pcx", "wb", file), nullptr);
    EXPECT_EQ(read_text("OUT.PCX"), "old");  // untouched while the new one is written
    std::fputs("new", file.stream);
    EXPECT_EQ(pc::dos_close_new(file, true), 0);
    EXPECT_EQ(read_text("OUT.PCX"), "new");
    EXPECT_EQ(listing("."), before);
    EXPECT_EQ(fs::status("OUT.PCX").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(DosFiles, NewFileThroughALinkReplacesWhatItPointsAt)
{
    write_text("REAL.PCX", "old");
    fs::create_symlink("REAL.PCX", "link.pcx");
    pc::dos_new_file file;
    ASSERT_NE(pc::dos_fopen_new("link.pcx", "wb", file), nullptr);
    std::fputs("new", file.stream);
    ASSERT_EQ(pc::dos_close_new(file, true), 0);
    EXPECT_TRUE(fs::is_symlink("link.pcx"));
    EXPECT_EQ(read_text("REAL.PCX"), "new");
}

TEST_F(DosFiles, NewFileFailsWhereWritingWould)
{
    write_text("LOCKED.PCX", "old");
    fs::permissions("LOCKED.PCX", fs::perms::owner_read);
    pc::dos_new_file file;
    EXPECT_EQ(pc::dos_fopen_new("shots", "wb", file), nullptr);
    EXPECT_EQ(pc::dos_fopen_new("nodir\\x.pcx", "wb", file), nullptr);
    fs::permissions(".", fs::perms::all);
    EXPECT_TRUE(as_a_user([] {
        pc::dos_new_file locked;
        return pc::dos_fopen_new("locked.pcx", "wb", locked) == nullptr && errno == EACCES;
    }));
    EXPECT_EQ(pc::dos_fopen_new("x.pcx", "rb", file), nullptr);
    EXPECT_EQ(read_text("LOCKED.PCX"), "old");
}

TEST_F(DosFiles, NewFileKeepsModeOwnerAndGroupPastTheUmask)
{
    // As root the file goes to another owner; as a user, to another of its groups
    // where it has one.
    uid_t owner = ::geteuid() == 0 ? 12345 : ::geteuid();
    gid_t group = ::geteuid() == 0 ? 12345 : ::getegid();
    gid_t groups[64];
    int count = ::getgroups(64, groups);
    for (int i = 0; ::geteuid() != 0 && i < count; ++i)
        if (groups[i] != ::getegid())
            group = groups[i];
    mode_t old_umask = ::umask(022);
    for (mode_t mode : {0666, 0640, 0604}) {
        write_text("OUT.PCX", "old");
        ASSERT_EQ(::chown("OUT.PCX", owner, group), 0);
        ASSERT_EQ(::chmod("OUT.PCX", mode), 0);
        ino_t before = status_of("OUT.PCX").st_ino;
        ASSERT_TRUE(replace("out.pcx", "new")) << std::oct << mode;
        struct stat st = status_of("OUT.PCX");
        EXPECT_NE(st.st_ino, before) << "replaced, not written over";
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_EQ(read_text("OUT.PCX"), "new");
    }
    ::umask(old_umask);
    EXPECT_EQ(listing("."),
              (std::vector<std::string>{"DUP.a", "Dup.A", "EXACT.RAW", "Mixed.Txt", "OUT.PCX", "SHOTS", "exact.raw"}));
}

TEST_F(DosFiles, WhatCannotBeReplacedWholeIsWrittenInPlace)
{
    write_text("LINKED.PCX", "old");
    fs::create_hard_link("LINKED.PCX", "SHOTS/OTHER.PCX");
    ASSERT_TRUE(replace("linked.pcx", "new"));
    EXPECT_EQ(status_of("LINKED.PCX").st_ino, status_of("SHOTS/OTHER.PCX").st_ino);
    EXPECT_EQ(read_text("SHOTS/OTHER.PCX"), "new");

    ASSERT_EQ(::mkfifo("PIPE.PCX", 0644), 0);
    std::string piped;
    std::thread reader([&] { piped = read_text("PIPE.PCX"); });
    ASSERT_TRUE(replace("pipe.pcx", "through the pipe"));
    reader.join();
    EXPECT_EQ(piped, "through the pipe");
    EXPECT_TRUE(S_ISFIFO(status_of("PIPE.PCX").st_mode));

    // A dangling link makes the file it points to, relative to the link.
    fs::create_symlink("../MADE.PCX", "SHOTS/LINK.PCX");
    ASSERT_TRUE(replace("shots/link.pcx", "made"));
    EXPECT_TRUE(fs::is_symlink("SHOTS/LINK.PCX"));
    EXPECT_EQ(read_text("MADE.PCX"), "made");
}

// A file mounted over another on its own (as containers are given one file of
// the host's) cannot be renamed over: it is written through, where it is.
TEST_F(DosFiles, NewFileOverAFileMountedAloneIsWrittenInPlace)
{
    write_text("HOST.PCX", "old");
    write_text("OUT.PCX", "covered");
    const std::string host = (dir.path() / "HOST.PCX").string(), out = (dir.path() / "OUT.PCX").string();
    // In a mount namespace of its own, entered as root or as a user in a user
    // namespace, so that nothing of the mount outlives the child.
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(3);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(host.c_str(), out.c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(3);
        bool ok = replace("out.pcx", "new") && read_text("OUT.PCX") == "new";
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "no mount namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_text("HOST.PCX"), "new");
    EXPECT_EQ(read_text("OUT.PCX"), "covered");
    EXPECT_EQ(listing("."), (std::vector<std::string>{"DUP.a", "Dup.A", "EXACT.RAW", "HOST.PCX", "Mixed.Txt", "OUT.PCX",
                                                      "SHOTS", "exact.raw"}));
}

TEST_F(DosFiles, NewFileWhereItCannotBeReplacedWholeAsAUser)
{
    // A writable file in a directory closed to new files, and a file whose owner
    // the writer cannot give the new one: both are written over, but only once
    // the new file is whole; one given up leaves them as they were.
    fs::create_directory("CLOSED");
    write_text("CLOSED/OUT.PCX", "old");
    write_text("THEIRS.PCX", "old");
    fs::permissions("CLOSED/OUT.PCX",
                    fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
    fs::permissions("THEIRS.PCX",
                    fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown("THEIRS.PCX", 12345, 12345), 0);
    }
    fs::permissions("CLOSED", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(".", fs::perms::all);
    ino_t closed = status_of("CLOSED/OUT.PCX").st_ino, theirs = status_of("THEIRS.PCX").st_ino;
    const auto before = listing(".");
    EXPECT_TRUE(as_a_user([] {
        return abandon("closed\\out.pcx", "a longer half") && abandon("theirs.pcx", "a longer half") &&
               read_text("CLOSED/OUT.PCX") == "old" && read_text("THEIRS.PCX") == "old";
    }));
    EXPECT_EQ(listing("."), before);
    EXPECT_EQ(listing("CLOSED"), std::vector<std::string>{"OUT.PCX"});
    EXPECT_TRUE(as_a_user([] { return replace("closed\\out.pcx", "new") && replace("theirs.pcx", "new"); }));
    EXPECT_EQ(read_text("CLOSED/OUT.PCX"), "new");
    EXPECT_EQ(status_of("CLOSED/OUT.PCX").st_ino, closed);
    EXPECT_EQ(listing("CLOSED"), std::vector<std::string>{"OUT.PCX"});
    if (::geteuid() == 0) {
        EXPECT_EQ(read_text("THEIRS.PCX"), "new");
        EXPECT_EQ(status_of("THEIRS.PCX").st_ino, theirs);
        EXPECT_EQ(status_of("THEIRS.PCX").st_uid, 12345u);
    }
    fs::permissions("CLOSED", fs::perms::owner_all);
}

// On a file system with no inode left, no temporary file can be made beside an
// older file: it is replaced only by a new file made whole, never by half of one.
TEST_F(DosFiles, WithNoFreeInodeAnOlderFileIsReplacedOnlyWhole)
{
    fs::create_directory("FULL");
    // In a mount namespace of its own, as in the bind-mount test.
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(3);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "FULL", "tmpfs", 0, "size=1m,nr_inodes=2") != 0)
            ::_exit(3);
        write_text("FULL/OLD.PCX", "old");  // the last inode
        if (::open("FULL/MORE", O_WRONLY | O_CREAT, 0666) >= 0 || errno != ENOSPC)
            ::_exit(4);
        bool kept = abandon("full\\old.pcx", "a longer half") && read_text("FULL/OLD.PCX") == "old";
        // Whole, but larger than the room left: refused before a byte of it is written.
        std::string large(2u << 20, 'x');
        bool refused = !replace("full\\old.pcx", large.c_str()) && read_text("FULL/OLD.PCX") == "old";
        bool replaced = replace("full\\old.pcx", "new") && read_text("FULL/OLD.PCX") == "new";
        ::_exit(kept && refused && replaced ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "no mount namespace or tmpfs could be made here";
    ASSERT_NE(WEXITSTATUS(status), 4) << "the file system still had an inode";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A signal that ends the program while a new file is written takes the
// temporary file with it; one that only asks an interactive program to end later
// leaves the conversion to finish.
TEST_F(DosFiles, SignalThatEndsTheProgramRemovesTheTemporaryFile)
{
    write_text("OUT.PCX", "old");
    const auto before = listing(".");
    // Every signal whose default action ends a process.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM,
                              SIGPROF, SIGPIPE, SIGABRT}) {
        EXPECT_EXIT(
            {
                rlimit no_core;
                no_core.rlim_cur = no_core.rlim_max = 0;
                ::setrlimit(RLIMIT_CORE, &no_core);
                pc::dos_new_file file;
                if (!pc::dos_fopen_new("out.pcx", "wb", file))
                    std::_Exit(1);
                std::fputs("cut short", file.stream);
                std::fflush(file.stream);
                ::raise(signal_number);
                std::_Exit(2);
            },
            ::testing::KilledBySignal(signal_number), "");
        EXPECT_EQ(listing("."), before) << signal_number;
        EXPECT_EQ(read_text("OUT.PCX"), "old");
    }
    // A file grown past the size limit (ulimit -f): the write fails, as on a full
    // disk, and the program goes on to drop the new file.
    EXPECT_EXIT(
        {
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = 4096;
            pc::dos_new_file file;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || !pc::dos_fopen_new("out.pcx", "wb", file))
                std::_Exit(1);
            static char block[65536];
            errno = 0;
            bool short_write = std::fwrite(block, 1, sizeof block, file.stream) < sizeof block;
            bool failed = (short_write || std::fflush(file.stream) == EOF) && errno == EFBIG;
            pc::dos_close_new(file, false);
            std::_Exit(failed ? 3 : 2);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(listing("."), before) << "past the size limit";
    EXPECT_EQ(read_text("OUT.PCX"), "old");
}

TEST_F(DosFiles, SignalChainsToTheTerminalsHandlers)
{
    write_text("OUT.PCX", "old");
    const auto before = listing(".");
    // Deferred: the file stays and is finished; then, no longer deferring, a second
    // signal ends the program at once and takes the next file's temporary file.
    EXPECT_EXIT(
        {
            pc::terminal::defer_termination();
            pc::dos_new_file file;
            if (!pc::dos_fopen_new("out.pcx", "wb", file))
                std::_Exit(1);
            ::raise(SIGINT);
            std::fputs("finished", file.stream);
            if (pc::dos_close_new(file, true) != 0 || pc::terminal::termination_requested() != SIGINT)
                std::_Exit(3);
            if (!pc::dos_fopen_new("out.pcx", "wb", file))
                std::_Exit(4);
            ::raise(SIGTERM);
            std::_Exit(5);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(listing("."), before);
    EXPECT_EQ(read_text("OUT.PCX"), "finished");
}

void count_hangup(int) {}

TEST_F(DosFiles, HandlersFoundComeBackAndIgnoredSignalsStayIgnored)
{
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, count_hangup);
            std::signal(SIGINT, SIG_IGN);
            pc::dos_new_file file;
            if (!pc::dos_fopen_new("out.pcx", "wb", file))
                std::_Exit(1);
            struct sigaction during;
            ::sigaction(SIGINT, nullptr, &during);
            ::raise(SIGINT);  // ignored as before: the conversion goes on
            bool ok = during.sa_handler == SIG_IGN && pc::dos_close_new(file, true) == 0;
            struct sigaction after;
            ::sigaction(SIGHUP, nullptr, &after);
            std::_Exit(ok && !(after.sa_flags & SA_SIGINFO) && after.sa_handler == count_hangup ? 7 : 8);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_TRUE(fs::exists("out.pcx"));
}

}  // namespace
