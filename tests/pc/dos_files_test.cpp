/*
 * Exercises file access by DOS names on a host whose file names are case-sensitive: finding the
 * host path, opening text and binary streams, comparing files, and replacing a file through a
 * temporary one. The tests work on real files in a temporary directory that the fixture fills,
 * mostly by relative names, and read the results back through the host's own calls. Replacement is
 * a pair of calls sharing one dos_new_file: dos_fopen_new fills it, and dos_close_new either puts
 * the new file in place or drops it.
 */
#include "pc/dos_files.h"

#include "support/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testing_support::listing;
using testing_support::read_text;
using testing_support::temp_dir;
using testing_support::write_bytes;

namespace {

// Collects what the stream yields until fread gives 0, so in text mode the result is the
// translated text and not the bytes on disk.
std::string read_stream(FILE *f)
{
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    return text;
}

// The text goes out as bytes, so the CR, LF and 1Ah that a test puts in reach the file as they
// stand.
void write_text(const fs::path &path, const std::string &text)
{
    write_bytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

class DosFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory("SHOTS");
        // Each file holds its own name, so its contents tell which one was reached. Two pairs
        // differ only in case and need a case-sensitive file system to exist side by side.
        for (const char *name : {"SHOTS/PIC001.RAW", "Mixed.Txt", "exact.raw", "EXACT.RAW", "Dup.A", "DUP.a"})
            write_text(name, name);
    }
    // As a member it is made before SetUp runs and outlives the test body, so the relative names
    // stay good throughout.
    temp_dir dir;
};

TEST_F(DosFiles, NamesResolveCaseInsensitivelyWithEitherSlash)
{
    // Byte order puts capitals first. "Exact.raw" matches neither file exactly, and E (45h) sorts
    // before e (65h), which gives EXACT.RAW; for "dup.a" the second letter decides, U (55h) before
    // u (75h), which gives DUP.a.
    struct {
        const char *dos_name;
        // With this set the last component may be missing and keeps the caller's spelling, but its
        // directory must exist: shots\New.pcx becomes SHOTS/New.pcx, while nodir\x.pcx still
        // fails.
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

TEST_F(DosFiles, DriveCIsTheHostRoot)
{
    // The host path begins with a slash, so putting "C:" in front gives a rooted DOS path; only
    // "shots" and "pic001.raw" are in other letters than on disk.
    std::string dos = "C:" + (dir.path() / "shots" / "pic001.raw").string();
    std::replace(dos.begin(), dos.end(), '/', '\\');
    std::string host;
    ASSERT_TRUE(pc::dos_host_path(dos.c_str(), false, host));
    // Compared as paths, component by component, so a doubled separator would not count as a
    // difference.
    EXPECT_EQ(fs::path(host), dir.path() / "SHOTS" / "PIC001.RAW");
}

TEST_F(DosFiles, WritingTakesTheSpellingOfAnExistingFile)
{
    FILE *f = pc::dos_fopen("mixed.TXT", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(read_text("Mixed.Txt"), "new");
    // A second file under the caller's spelling could exist beside the first here, so its absence
    // has to be checked too.
    EXPECT_FALSE(fs::exists("mixed.TXT"));
}

TEST_F(DosFiles, TextStreamsStoreCrLfAndReadItBack)
{
    // A mode with neither t nor b must act as text.
    for (const char *mode : {"wt", "w"}) {
        FILE *f = pc::dos_fopen("log.txt", mode);
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "one\ntwo\n");
        // Text still in the stream's buffer might not count towards the length, so it is flushed
        // first.
        std::fflush(f);
        // Eight characters are written, and each of the two line ends gains a CR: 8 + 2 = 10.
        EXPECT_EQ(pc::dos_filelength(f), 10) << mode;
        std::fclose(f);
        EXPECT_EQ(read_text("log.txt"), "one\r\ntwo\r\n") << mode;
    }
    write_text("in.txt", "a\r\nb\rc\r\n\x1Ahidden");
    FILE *f = pc::dos_fopen("in.txt", "rt");
    ASSERT_NE(f, nullptr);
    // Only a CR directly before an LF goes away, the lone one after b stays, and 1Ah ends the
    // text, so "hidden" is not read.
    EXPECT_EQ(read_stream(f), "a\nb\rc\n");
    std::fclose(f);

    f = pc::dos_fopen("in.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_stream(f), "a\r\nb\rc\r\n\x1Ahidden");
    // In binary nothing is translated or cut: 8 bytes of lines, the 1Ah and the 6 of "hidden" make
    // 15.
    EXPECT_EQ(pc::dos_filelength(f), 15);
    std::fclose(f);
}

TEST_F(DosFiles, OpenFailuresReportErrno)
{
    errno = 0;
    EXPECT_EQ(pc::dos_fopen("missing.raw", "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    // The host's own error for writing to a directory is EISDIR; callers are to see EACCES.
    EXPECT_EQ(pc::dos_fopen("shots", "wb"), nullptr);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(pc::dos_fopen("mixed.txt", "q"), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(DosFiles, DirectoryOpensAsAFileInNoMode)
{
    fs::create_directory_symlink("SHOTS", "linked");
    for (const char *name : {"shots", "SHOTS\\", "linked", ".", "c:\\"}) {
        // The reading modes matter as much as the writing ones: on Linux a plain fopen of a
        // directory with "r" succeeds and only the reads fail.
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
    // The link has another name and path, so comparing resolved paths as text would not be enough.
    EXPECT_TRUE(pc::dos_same_file("shots\\pic001.raw", "link.raw"));
    EXPECT_FALSE(pc::dos_same_file("shots\\pic001.raw", "mixed.txt"));
    EXPECT_FALSE(pc::dos_same_file("shots\\pic001.raw", "missing.raw"));
}

TEST_F(DosFiles, NewFileReplacesTheTargetOnlyWhenKept)
{
    write_text("OUT.PCX", "old");
    // Mode 0640 is not what a new file gets under the common umask of 022 (0644), so the check at
    // the end shows that the mode was carried over.
    fs::permissions("OUT.PCX", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto before = listing(".");

    pc::dos_new_file file;
    ASSERT_NE(pc::dos_fopen_new("out.pcx", "wb", file), nullptr);
    std::fputs("abandoned", file.stream);
    EXPECT_EQ(pc::dos_close_new(file, false), 0);
    EXPECT_EQ(read_text("OUT.PCX"), "old");
    // An equal listing means that no temporary file stays behind and that no second spelling of
    // the name appeared.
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
    // Renaming the new file onto the link's own name would have turned the link into a plain file
    // and left REAL.PCX old.
    EXPECT_TRUE(fs::is_symlink("link.pcx"));
    EXPECT_EQ(read_text("REAL.PCX"), "new");
}

TEST_F(DosFiles, NewFileFailsWhereWritingWould)
{
    write_text("LOCKED.PCX", "old");
    // A rename needs write permission on the directory, not on the file it replaces, so a
    // read-only target is kept only if its own mode is looked at.
    fs::permissions("LOCKED.PCX", fs::perms::owner_read);
    pc::dos_new_file file;
    EXPECT_EQ(pc::dos_fopen_new("shots", "wb", file), nullptr);
    EXPECT_EQ(pc::dos_fopen_new("nodir\\x.pcx", "wb", file), nullptr);
    if (::geteuid() != 0) {  // root may write anything
        EXPECT_EQ(pc::dos_fopen_new("locked.pcx", "wb", file), nullptr);
    }
    // A mode that only reads makes no sense for a new file and is refused.
    EXPECT_EQ(pc::dos_fopen_new("x.pcx", "rb", file), nullptr);
    EXPECT_EQ(read_text("LOCKED.PCX"), "old");
}

}  // namespace
