/*
 * Makes real files and directories in a temporary directory and checks what the directory, drive
 * and search helpers answer for them. Entries are made in upper case and asked for in lower case,
 * so the matching has to ignore case. isdirectory and search_dirfile move the current directory
 * when they succeed, so their tests also compare it with root plus the expected part.
 */
#include "common/fileutil.h"

#include "pc/dos/dos_directory.h"
#include "pc/dos/dos_drives.h"
#include "pc/rtl/farheap.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;
using testing_support::temp_dir;
using testing_support::write_bytes;

namespace {

std::string dos_cwd()
{
    char here[pc::max_directory_length + 1];
    return pc::getcwd(here, sizeof here) ? here : "";
}

// A small tree in a fresh directory; `root` is its DOS name.
class DirHelpers : public ::testing::Test {
protected:
    void SetUp() override { root = dos_cwd(); }
    void make_file(const fs::path &path) { write_bytes(path, {'x'}); }
    void back_to_root() { fs::current_path(dir.path()); }
    temp_dir dir;
    std::string root;
};

TEST_F(DirHelpers, Wildcards)
{
    struct {
        const char *name;
        int result;
    } cases[] = {{"pic001.raw", 0}, {"*.raw", 1}, {"pic?.raw", 1}, {"pic001.ra*", 1}, {"shots\\*", 1}, {"", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(iswildcard(c.name), c.result) << c.name;
}

TEST_F(DirHelpers, FileExistsForFilesOnly)
{
    make_file("PIC001.RAW");
    fs::create_directory("SHOTS");
    EXPECT_EQ(fileexists("pic001.raw"), 1);
    EXPECT_EQ(fileexists("missing.raw"), 0);
    EXPECT_EQ(fileexists("shots"), 0);
}

TEST_F(DirHelpers, IsDirectoryTestsTheWholePathAndStaysThere)
{
    fs::create_directories("LONGNAME/INNER");
    fs::create_directories("ABCDEFGH/IJKLMNOP");
    // The first 12 characters of abcdefgh\ijklmnop spell abcdefgh\ijk, so a helper that cut the
    // path there would find this directory and still answer 1. Only the comparison of the current
    // directory tells the two apart.
    fs::create_directory("ABCDEFGH/IJK");
    make_file("PIC001.RAW");
    struct {
        const char *path;
        int result;
        std::string cwd;  // below the root after the call
    } cases[] = {
        {"longname", 1, "\\LONGNAME"},
        {"abcdefgh\\ijklmnop", 1, "\\ABCDEFGH\\IJKLMNOP"},  // its first 12 characters lead elsewhere
        {"longname\\missing", 0, ""},                       // its first 12 characters are a directory
        {"longname\\inner \t ", 1, "\\LONGNAME\\INNER"},
        {"pic001.raw", 0, ""},
        {"missing", 0, ""},
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        // A case that answered 1 has left the current directory deeper, and the next relative path
        // would be looked up from there.
        back_to_root();
        EXPECT_EQ(isdirectory(c.path), c.result) << c.path;
        EXPECT_EQ(dos_cwd(), root + c.cwd) << c.path;
    }
}

// A test helper answers 1 or 0 and never ends the program: it needs none of
// the program's memory.
TEST_F(DirHelpers, IsDirectoryWithTheHeapUsedUp)
{
    fs::create_directory("SUB");
    // The statement runs in a child process, so the heap budget of 0 and the move into SUB do not
    // reach other tests. The exit code packs three results: missing adds 1, inside adds 2 and the
    // right directory adds 4, so success is 10 + 2 + 0 + 4 = 16.
    EXPECT_EXIT(
        {
            pc::test::set_heap_budget(0);
            int missing = isdirectory("missing");
            int inside = isdirectory("sub  ");
            std::_Exit(10 + 2 * inside + missing + (dos_cwd() == root + "\\SUB" ? 4 : 0));
        },
        ::testing::ExitedWithCode(16), "");
}

TEST_F(DirHelpers, CheckDiskAnswersOnlyForADriveThereIs)
{
    struct {
        int drive;
        int result;
    } cases[] = {{2, 1}, {0, 0}, {3, 0}, {25, 0}, {-1, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(check_disk(c.drive), c.result) << c.drive;
        EXPECT_EQ(pc::getdisk(), 2) << c.drive;
        EXPECT_EQ(dos_cwd(), root) << c.drive;
    }
    // A drive that cannot be searched is no drive to use.
    fs::create_directory("GONE");
    fs::current_path("GONE");
    // Removing the directory while it is current leaves drive 2 selected but with nothing there to
    // search, so the number that answered 1 above now answers 0.
    fs::remove(dir.path() / "GONE");
    EXPECT_EQ(check_disk(2), 0);
    EXPECT_EQ(pc::getdisk(), 2);
}

TEST_F(DirHelpers, SearchFileAndSearchDir)
{
    make_file("A.RAW");
    fs::create_directory("B");
    fs::create_directory("SHOTS.RAW");
    fs::create_directory(".HIDDEN");
    make_file("B/C.TXT");
    struct {
        const char *name;
        int file;
        int dir;
    } cases[] = {
        {"*.raw", 1, 1},  // the file comes first, the directory after it
        {"a.raw", 1, 0}, {"*.pcx", 0, 0}, {"b", 0, 1}, {"b\\*.txt", 1, 0}, {".hidden", 0, 0}, {"missing\\*.*", 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(search_file(c.name), c.file) << c.name;
        EXPECT_EQ(search_dir(c.name), c.dir) << c.name;
    }
}

TEST_F(DirHelpers, SearchDirfileGoesDepthFirstThroughSubdirectories)
{
    make_file("TOP.RAW");
    fs::create_directories("A/A1");
    fs::create_directories("B/B1");
    make_file("B/B1/DEEP.RAW");
    fs::create_directory("C");
    make_file("C/NOTE.TXT");
    make_file("C/TOP.RAW");
    struct {
        const char *name;
        int result;
        // Subdirectories entered up to and including the one with the match: deep.raw is found
        // after A, A1, B and B1, which makes 4, and a search that fails has entered all 5.
        int count;
        std::string cwd;
    } cases[] = {
        {"deep.raw", 1, 4, "\\B\\B1"},
        {"*.txt", 1, 5, "\\C"},
        {"top.raw", 1, 5, "\\C"},  // not the one in the start directory
        {"missing.raw", 0, 5, ""},
    };
    for (const auto &c : cases) {
        back_to_root();
        int count = 0;
        EXPECT_EQ(search_dirfile(c.name, count), c.result) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
        EXPECT_EQ(dos_cwd(), root + c.cwd) << c.name;
    }
    fs::remove("C/TOP.RAW");
    back_to_root();
    int count = 0;
    EXPECT_EQ(search_dirfile("top.raw", count), 0);
    EXPECT_EQ(dos_cwd(), root);
}

TEST_F(DirHelpers, SearchDirfileSkipsADirectoryItCannotEnter)
{
    // So deep that a subdirectory of eight letters is too deep to enter, and one
    // of one letter is not.
    std::string path = root;
    fs::path host = dir.path();
    while (path.size() + 9 <= 98) {
        path += "\\DDDDDDDD";
        host /= "DDDDDDDD";
    }
    // For a root of at most 98 characters the loop stops at 90 to 98. At 90 or 91 an eight-letter
    // child would end at 99 or 100 and still fit, so \E adds 2 more: a root of 18 gives 18 + 8 * 9
    // = 90, then 92.
    if (path.size() < 92) {
        path += "\\E";
        host /= "E";
    }
    ASSERT_GE(path.size() + 9, 101u);
    ASSERT_LE(path.size() + 2, 100u);
    fs::create_directories(host / "AAAAAAAA");
    fs::create_directories(host / "B");
    make_file(host / "X.RAW");
    make_file(host / "AAAAAAAA" / "Y.RAW");
    fs::current_path(host);
    ASSERT_EQ(dos_cwd(), path);

    int count = 0;
    EXPECT_EQ(search_dirfile("x.raw", count), 0);  // only in the start directory
    // Only B counts; AAAAAAAA is left out of the count and does not end the search.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(dos_cwd(), path);

    make_file(host / "B" / "X.RAW");
    count = 0;
    EXPECT_EQ(search_dirfile("x.raw", count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(dos_cwd(), path + "\\B");
}

TEST_F(DirHelpers, SearchDirfileComesBackFromALinkedDirectory)
{
    // START\LINK leads to ELSE, whose ".." is the root, not START.
    fs::create_directories("ELSE/E1");
    fs::create_directories("START/Z");
    fs::create_directory_symlink("../ELSE", "START/LINK");
    make_file("START/Z/FILE.TXT");
    fs::current_path("START");
    int count = 0;
    // From LINK a plain step to .. would land in the root and Z would not be reached, so finding
    // the file shows that the search returned to START itself.
    EXPECT_EQ(search_dirfile("file.txt", count), 1);
    EXPECT_EQ(count, 3);  // LINK, its E1, Z
    EXPECT_EQ(dos_cwd(), root + "\\START\\Z");

    fs::current_path(dir.path() / "START");
    count = 0;
    EXPECT_EQ(search_dirfile("missing.txt", count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(dos_cwd(), root + "\\START");
}

}  // namespace
