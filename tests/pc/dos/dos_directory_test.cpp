#include "pc/dos/dos_directory.h"
#include "pc/dos/dos_drives.h"
#include "pc/dos/dos_files.h"
#include "pc/dos/dos_find.h"

#include "support/as_a_user.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::as_a_user;
using testing_support::open_to_all;
using testing_support::read_text;
using testing_support::temp_dir;
using testing_support::write_bytes;

namespace {

void write_text(const fs::path &path, const std::string &text)
{
    write_bytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// The working directory the test began in, put back at its end whatever it did.
class cwd_guard {
public:
    cwd_guard()
    {
        char *path = ::getcwd(nullptr, 0);
        saved_ = path ? path : "";
        std::free(path);
    }
    ~cwd_guard()
    {
        if (!saved_.empty()) {
            int ignored = ::chdir(saved_.c_str());
            (void)ignored;
        }
    }
    cwd_guard(const cwd_guard &) = delete;
    cwd_guard &operator=(const cwd_guard &) = delete;

private:
    std::string saved_;
};

struct found {
    std::string name;
    int attrib;
    bool operator==(const found &) const = default;
};

std::ostream &operator<<(std::ostream &out, const found &f)
{
    return out << f.name << ":" << std::hex << f.attrib << std::dec;
}

std::vector<found> find_all(const std::string &pattern, int attrib)
{
    std::vector<found> all;
    pc::ffblk block;
    for (int done = pc::findfirst(pattern.c_str(), &block, attrib); !done; done = pc::findnext(&block))
        all.push_back({block.ff_name, block.ff_attrib});
    return all;
}

std::vector<std::string> names(const std::string &pattern, int attrib)
{
    std::vector<std::string> all;
    for (const found &f : find_all(pattern, attrib))
        all.push_back(f.name);
    return all;
}

std::string dos_cwd()
{
    char buffer[512];
    return pc::getcwd(buffer, sizeof buffer) ? buffer : "(none)";
}

constexpr int every = pc::FA_DIREC | pc::FA_HIDDEN | pc::FA_SYSTEM;

class DosDirectory : public ::testing::Test {
protected:
    void SetUp() override { base = dos_cwd(); }

    cwd_guard guard;  // restores last, after the temporary directory has gone
    temp_dir dir;
    std::string base;  // the temporary directory in DOS form
};

TEST(DosDrives, COnlyAndAlwaysCurrent)
{
    EXPECT_EQ(pc::getdisk(), 2);
    for (int drive : {0, 1, 3, 4, 25, -1, 2}) {
        EXPECT_EQ(pc::setdisk(drive), 5) << drive;
        EXPECT_EQ(pc::getdisk(), 2) << drive;
    }
}

// Every entry of a directory by its DOS name, in order, and each DOS name leads
// back to its own host entry.
TEST_F(DosDirectory, HostNamesGetDosNamesOrAliases)
{
    // clang-format off
    struct {
        const char *host;
        const char *dos;  // in the order of the listing
        int attrib;
    } entries[] = {
        {"!first.txt", "!FIRST.TXT", 0x20},    // after "." and "..", whatever its bytes
        {"a.tar.gz", "ATAR~1.GZ", 0x20},       // the last extension
        {"a+b.raw", "A_B~1.RAW", 0x20},        // a character DOS does not allow
        {"foo+bar.c", "FOO_BA~1.C", 0x20},
        {".git", "GIT~1", 0x12},               // hidden directory
        {"LONGNA~1.TXT", "LONGNA~1.TXT", 0x20},
        {"Long name.txt", "LONGNA~2.TXT", 0x20},  // no alias takes a real name
        {"Mixed.Txt", "MIXED.TXT", 0x20},
        {"My Pictures", "MYPICT~1", 0x10},
        {"OK_NAME!.{x}", "OK_NAME!.{X}", 0x20},
        {".profile", "PROFIL~1", 0x22},
        {"readme.txt", "README.TXT", 0x20},
        {"r\xc3\xa9sum\xc3\xa9.doc", "R_SUM_~1.DOC", 0x20},  // one "_" a character
        {"Screen Shot 2026.raw", "SCREEN~1.RAW", 0x20},
        {"Screen Shot 2027.raw", "SCREEN~2.RAW", 0x20},
        {"subdir", "SUBDIR", 0x10},
        {"toolongname", "TOOLON~1", 0x20},
        {"trail.", "TRAIL~1", 0x20},
        {"two..dots", "TWO~1.DOT", 0x20},
        {"x.jpeg", "X~1.JPE", 0x20},
        {"[z].raw", "_Z_~1.RAW", 0x20},
        {"+++", "___~1", 0x20},              // nothing DOS allows, yet a name of its own
        {"\xe2\x98\x85.raw", "_~1.RAW", 0x20},
        {" .txt", "~1.TXT", 0x20},
    };
    // clang-format on
    for (const auto &e : entries) {
        if (e.attrib & pc::FA_DIREC)
            fs::create_directory(e.host);
        else
            write_text(e.host, e.host);
    }
    std::vector<found> expected = {{".", 0x10}, {"..", 0x10}};
    for (const auto &e : entries)
        expected.push_back({e.dos, e.attrib});
    EXPECT_EQ(find_all("*.*", every), expected);

    for (const auto &e : entries) {
        std::string host;
        EXPECT_TRUE(pc::dos_host_path(e.dos, false, host)) << e.dos;
        EXPECT_EQ(host, e.host) << e.dos;
    }
}

// Whatever order the directory gives them in (file systems list by creation,
// by hash or newest first: half the pairs are made each way round).
TEST_F(DosDirectory, OfTwoSpellingsTheFirstInByteOrderKeepsTheName)
{
    std::vector<found> expected;
    for (int i = 0; i < 16; ++i) {
        std::string upper = "F" + std::to_string(10 + i) + ".RAW", lower = "f" + std::to_string(10 + i) + ".raw";
        write_text(i % 2 ? upper : lower, i % 2 ? upper : lower);
        write_text(i % 2 ? lower : upper, i % 2 ? lower : upper);
        expected.push_back({upper, 0x20});
        expected.push_back({"F" + std::to_string(10 + i) + "~1.RAW", 0x20});
    }
    EXPECT_EQ(find_all("*.*", 0), expected);
    for (int i = 0; i < 16; ++i) {
        std::string host;
        EXPECT_TRUE(pc::dos_host_path(("F" + std::to_string(10 + i) + "~1.RAW").c_str(), false, host));
        EXPECT_EQ(host, "f" + std::to_string(10 + i) + ".raw");
        // A listed name given back in small letters, as the file dialog shows it, is
        // the listed file, though another file has that spelling.
        std::string listed = "f" + std::to_string(10 + i) + ".raw";
        EXPECT_TRUE(pc::dos_host_path(listed.c_str(), false, host));
        EXPECT_EQ(host, "F" + std::to_string(10 + i) + ".RAW") << listed;
    }
}

TEST_F(DosDirectory, AliasNumbersShortenThePrefix)
{
    for (int i = 0; i < 11; ++i)
        write_text("Holiday photo " + std::string(1, static_cast<char>('a' + i)) + ".raw", "");
    EXPECT_EQ(names("*.RAW", 0),
              (std::vector<std::string>{"HOLIDA~1.RAW", "HOLIDA~2.RAW", "HOLIDA~3.RAW", "HOLIDA~4.RAW", "HOLIDA~5.RAW",
                                        "HOLIDA~6.RAW", "HOLIDA~7.RAW", "HOLIDA~8.RAW", "HOLIDA~9.RAW", "HOLID~10.RAW",
                                        "HOLID~11.RAW"}));
    std::string host;
    ASSERT_TRUE(pc::dos_host_path("holid~11.raw", false, host));
    EXPECT_EQ(host, "Holiday photo k.raw");
}

TEST_F(DosDirectory, AliasesStayForTheRun)
{
    write_text("Long file one.txt", "one");
    EXPECT_EQ(names("*.*", 0), (std::vector<std::string>{"LONGFI~1.TXT"}));
    write_text("Long file alpha.txt", "alpha");  // before it in byte order, yet a new number
    EXPECT_EQ(names("*.*", 0), (std::vector<std::string>{"LONGFI~1.TXT", "LONGFI~2.TXT"}));
    fs::remove("Long file one.txt");
    write_text("Long file zulu.txt", "zulu");
    EXPECT_EQ(names("*.*", 0), (std::vector<std::string>{"LONGFI~2.TXT", "LONGFI~3.TXT"}));
    write_text("Long file one.txt", "back");
    EXPECT_EQ(names("*.*", 0), (std::vector<std::string>{"LONGFI~1.TXT", "LONGFI~2.TXT", "LONGFI~3.TXT"}));
    EXPECT_EQ(read_text("Long file alpha.txt"), "alpha");

    // A file written under the alias of a name that has gone is that file.
    write_text("Long report.txt", "old");
    EXPECT_EQ(names("LONGRE*.*", 0), (std::vector<std::string>{"LONGRE~1.TXT"}));
    fs::remove("Long report.txt");
    FILE *f = pc::dos_fopen("LONGRE~1.TXT", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists("LONGRE~1.TXT"));
    EXPECT_EQ(names("LONGRE*.*", 0), (std::vector<std::string>{"LONGRE~1.TXT"}));
}

TEST_F(DosDirectory, FilesAndDirectoriesOpenByAlias)
{
    fs::create_directory("My Pictures");
    write_text("My Pictures/Shot one.raw", "pixels");
    // No listing has been asked for: the lookup makes the aliases itself.
    FILE *f = pc::dos_fopen("mypict~1\\SHOTON~1.RAW", "rb");
    ASSERT_NE(f, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 6u);
    EXPECT_STREQ(buffer, "pixels");
    std::fclose(f);

    f = pc::dos_fopen("MYPICT~1/shoton~1.raw", "wb");  // writes the long-named file, no new one
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(read_text("My Pictures/Shot one.raw"), "new");
    EXPECT_EQ(testing_support::listing("My Pictures"), (std::vector<std::string>{"Shot one.raw"}));

    ASSERT_EQ(pc::chdir("MYPICT~1"), 0);
    EXPECT_EQ(dos_cwd(), base + "\\MYPICT~1");
    EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(dir.path() / "My Pictures"));
    EXPECT_EQ(read_text("Shot one.raw"), "new");  // the host's own relative names work there
    EXPECT_EQ(names("*.*", 0), (std::vector<std::string>{"SHOTON~1.RAW"}));
}

TEST_F(DosDirectory, ChangesDirectoryAndNamesIt)
{
    fs::create_directories("shots/Day One");
    std::string under = base.substr(2);  // without "C:"
    struct {
        std::string path;
        std::string dos;
    } steps[] = {
        {"shots", base + "\\SHOTS"},
        {"DAYONE~1", base + "\\SHOTS\\DAYONE~1"},
        {"..", base + "\\SHOTS"},
        {".", base + "\\SHOTS"},
        {"day one", base + "\\SHOTS\\DAYONE~1"},  // the host's own name, in any case
        {"..\\..", base},
        {"\\", "C:\\"},
        {"c:" + under + "/Shots/dayone~1", base + "\\SHOTS\\DAYONE~1"},
        {"C:\\", "C:\\"},
        {under.substr(1) + "\\SHOTS", base + "\\SHOTS"},  // relative to the root
        {"C:", base + "\\SHOTS"},
    };
    for (const auto &step : steps) {
        EXPECT_EQ(pc::chdir(step.path.c_str()), 0) << step.path;
        EXPECT_EQ(dos_cwd(), step.dos) << step.path;
    }
}

// The current directory is named as a listing of each directory above it would
// name it: by itself where no other spelling of it is there, else by the order
// of the spellings.
TEST_F(DosDirectory, TheCurrentDirectoryIsNamedAsItsListingWould)
{
    for (const char *made : {"day", "Day", "night", "day/inner", "night/inner"})
        fs::create_directory(made);
    ASSERT_EQ(pc::chdir("night\\inner"), 0);
    EXPECT_EQ(dos_cwd(), base + "\\NIGHT\\INNER");
    ASSERT_EQ(pc::chdir(base.c_str()), 0);
    ASSERT_EQ(::chdir("day/inner"), 0);  // the host's own way in, by its spelling
    EXPECT_EQ(dos_cwd(), base + "\\DAY~1\\INNER");
    EXPECT_EQ(names(base + "\\D*.*", pc::FA_DIREC), (std::vector<std::string>{"DAY", "DAY~1"}));
}

// As in DOS, a name with a dot and nothing after it is the name without the dot.
TEST_F(DosDirectory, ATrailingDotNamesTheNameWithoutIt)
{
    fs::create_directory("lower");
    write_text("lower/inner", "inside");
    write_text("plain", "plain");
    EXPECT_EQ(names("LOWER.", pc::FA_DIREC), (std::vector<std::string>{"LOWER"}));
    EXPECT_EQ(names("lower.\\inner.", 0), (std::vector<std::string>{"INNER"}));
    FILE *f = pc::dos_fopen("lower.\\INNER.", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    f = pc::dos_fopen("PLAIN.", "r");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    f = pc::dos_fopen("made.", "wb");  // created as MADE would be
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists("made"));
    EXPECT_FALSE(fs::exists("made."));
    ASSERT_EQ(pc::chdir("LOWER."), 0);
    EXPECT_EQ(dos_cwd(), base + "\\LOWER");
}

TEST_F(DosDirectory, GetcwdNeedsRoomForTheTerminator)
{
    std::string cwd = dos_cwd();
    std::vector<char> buffer(cwd.size() + 1, 'x');
    EXPECT_EQ(pc::getcwd(buffer.data(), static_cast<int>(buffer.size())), buffer.data());
    EXPECT_EQ(std::string(buffer.data()), cwd);
    errno = 0;
    EXPECT_EQ(pc::getcwd(buffer.data(), static_cast<int>(cwd.size())), nullptr);
    EXPECT_EQ(errno, ERANGE);
    char *made = pc::getcwd(nullptr, 512);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::string(made), cwd);
    std::free(made);
}

// A current directory removed under the program has no ".." of its own: ".."
// leads to the nearest folder above it that is still there.
TEST_F(DosDirectory, UpFromARemovedDirectoryLeadsToTheNearestThereAbove)
{
    fs::create_directories("KEPT/GONE/DEEPER");
    const fs::path kept = fs::current_path() / "KEPT";
    for (const char *removed : {"KEPT\\GONE", "KEPT\\GONE\\DEEPER"}) {
        SCOPED_TRACE(removed);
        fs::create_directories("KEPT/GONE/DEEPER");
        ASSERT_EQ(pc::chdir((base + "\\" + removed).c_str()), 0);
        fs::remove_all(kept / "GONE");
        EXPECT_EQ(pc::chdir(".."), 0);
        EXPECT_EQ(dos_cwd(), base + "\\KEPT");
        ASSERT_EQ(pc::chdir(base.c_str()), 0);
    }
    // Where it is still there, ".." is its parent as ever.
    fs::create_directories("KEPT/GONE");
    ASSERT_EQ(pc::chdir("KEPT\\GONE"), 0);
    EXPECT_EQ(pc::chdir(".."), 0);
    EXPECT_EQ(dos_cwd(), base + "\\KEPT");
}

TEST_F(DosDirectory, ChdirFailuresLeaveTheDirectory)
{
    write_text("file.txt", "");
    fs::create_directory("sub");
    fs::create_directory_symlink(".", "loop");
    fs::create_directory_symlink("..", "up");
    fs::create_directory_symlink("..", "sub/back");
    fs::create_directory_symlink("/", "root");
    fs::create_directory_symlink("sub", "other");

    // Directories one below another down to exactly max_directory_length
    // characters of DOS form, then one more.
    ASSERT_LE(base.size(), 98u);
    std::string deep;
    size_t rest = pc::max_directory_length - base.size();
    for (size_t n = (rest - 2) / 5; n > 0; --n, rest -= 5)
        deep += "DDDD/";
    deep += std::string(rest - 1, 'E');
    fs::create_directories(deep + "/X");

    // clang-format off
    struct {
        std::string path;
        int error;
    } failures[] = {
        {"missing", ENOENT}, {"file.txt", ENOENT}, {"sub\\missing", ENOENT}, {"D:\\", ENOENT},
        {"a:sub", ENOENT},   {"", ENOENT},         {"loop", ENOENT},         {"up", ENOENT},
        {"sub/back", ENOENT}, {"root", ENOENT},
        {"C:\\..", ENOENT}, {"\\..\\" + base.substr(3), ENOENT},  // nothing lies above a root
        {deep + "/X", ENAMETOOLONG},
    };
    // clang-format on
    for (const auto &f : failures) {
        errno = 0;
        EXPECT_EQ(pc::chdir(f.path.c_str()), -1) << f.path;
        EXPECT_EQ(errno, f.error) << f.path;
        EXPECT_EQ(dos_cwd(), base) << f.path;
    }

    ASSERT_EQ(pc::chdir(deep.c_str()), 0);
    char fits[pc::max_directory_length + 1];
    ASSERT_NE(pc::getcwd(fits, sizeof fits), nullptr);
    EXPECT_EQ(std::strlen(fits), 100u);
    errno = 0;
    EXPECT_EQ(pc::chdir("x"), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(dos_cwd(), fits);

    ASSERT_EQ(pc::chdir("C:\\"), 0);
    EXPECT_EQ(pc::chdir(".."), -1);
    EXPECT_EQ(dos_cwd(), "C:\\");

    // A link to a directory elsewhere is a way in; the directory is named as it is.
    ASSERT_EQ(pc::chdir(base.c_str()), 0);
    ASSERT_EQ(pc::chdir("other"), 0);
    EXPECT_EQ(dos_cwd(), base + "\\SUB");
}

TEST_F(DosDirectory, LinksAreFollowedUnlessTheyLeadBackUp)
{
    write_text("file.txt", "12345");
    fs::create_directory("sub");
    fs::create_directory_symlink(".", "loop");
    fs::create_directory_symlink("..", "up");
    fs::create_directory_symlink("/", "root");
    fs::create_directory_symlink("..", "sub/back");
    fs::create_directory_symlink("sub", "other");
    fs::create_symlink("file.txt", "flink");
    fs::create_symlink("missing", "dangling");
    fs::create_directory_symlink("../loop", "sub/cousin");  // up, by way of a link

    pc::ffblk block;
    ASSERT_EQ(pc::findfirst("FLINK", &block, 0), 0);
    EXPECT_EQ(block.ff_fsize, 5);
    EXPECT_EQ(block.ff_attrib, 0x20);
    EXPECT_EQ(find_all("*.*", pc::FA_DIREC),
              (std::vector<found>{
                  {".", 0x10}, {"..", 0x10}, {"FILE.TXT", 0x20}, {"FLINK", 0x20}, {"OTHER", 0x10}, {"SUB", 0x10}}));
    EXPECT_EQ(names("sub\\*.*", pc::FA_DIREC), (std::vector<std::string>{".", ".."}));
    EXPECT_EQ(names("other\\*.*", pc::FA_DIREC), (std::vector<std::string>{".", ".."}));
}

TEST_F(DosDirectory, WildcardsMatchNameAndExtensionApart)
{
    for (const char *name : {"PIC001.RAW", "PIC002.RAW", "pic003.raw", "PIC10.RAW", "NOEXT", "README.TXT", "A.B", "AB",
                             "Long name.raw", ".hidden.raw", "SHOTS/IN1.RAW", "SHOTS/IN2.PCX"}) {
        if (std::strchr(name, '/'))
            fs::create_directory("SHOTS");
        write_text(name, "");
    }
    using list = std::vector<std::string>;
    std::string under = base.substr(2);
    // clang-format off
    struct {
        std::string pattern;
        int attrib;
        list expected;
    } cases[] = {
        {"*.*", 0, {"A.B", "AB", "LONGNA~1.RAW", "NOEXT", "PIC001.RAW", "PIC002.RAW", "PIC003.RAW", "PIC10.RAW", "README.TXT"}},
        {"*.RAW", 0, {"LONGNA~1.RAW", "PIC001.RAW", "PIC002.RAW", "PIC003.RAW", "PIC10.RAW"}},
        {"*.raw", pc::FA_HIDDEN, {"HIDDEN~1.RAW", "LONGNA~1.RAW", "PIC001.RAW", "PIC002.RAW", "PIC003.RAW", "PIC10.RAW"}},
        {"pic00?.raw", 0, {"PIC001.RAW", "PIC002.RAW", "PIC003.RAW"}},
        {"PIC???.RAW", 0, {"PIC001.RAW", "PIC002.RAW", "PIC003.RAW", "PIC10.RAW"}},  // or no character
        {"P*0*.RAW", 0, {"PIC001.RAW", "PIC002.RAW", "PIC003.RAW", "PIC10.RAW"}},  // the rest after "*" is "?"
        {"*", 0, {"AB", "NOEXT"}},             // no extension
        {"*.?", 0, {"A.B", "AB", "NOEXT"}},
        {"A?.*", 0, {"A.B", "AB"}},
        {"readme.txt", 0, {"README.TXT"}},
        {"longna~1.raw", 0, {"LONGNA~1.RAW"}},
        {"Long name.raw", 0, {}},              // a pattern is an 8.3 name
        {"missing.raw", 0, {}},
        {"SHOTS", 0, {}},
        {"SHOTS", pc::FA_DIREC, {"SHOTS"}},
        {"*.*", pc::FA_DIREC, {".", "..", "A.B", "AB", "LONGNA~1.RAW", "NOEXT", "PIC001.RAW", "PIC002.RAW", "PIC003.RAW",
                               "PIC10.RAW", "README.TXT", "SHOTS"}},
        {"shots\\*.raw", 0, {"IN1.RAW"}},
        {"shots/*.*", 0, {"IN1.RAW", "IN2.PCX"}},
        {"C:" + under + "\\SHOTS\\*.PCX", 0, {"IN2.PCX"}},
        {"c:*.TXT", 0, {"README.TXT"}},
        {"D:\\*.*", 0, {}},
        {"nodir\\*.*", 0, {}},
        {"SHOTS\\", 0, {}},
    };
    // clang-format on
    for (const auto &c : cases) {
        EXPECT_EQ(names(c.pattern, c.attrib), c.expected) << c.pattern << " " << c.attrib;
        if (c.expected.empty()) {
            pc::ffblk block;
            errno = 0;
            EXPECT_EQ(pc::findfirst(c.pattern.c_str(), &block, c.attrib), -1);
            EXPECT_EQ(errno, ENOENT) << c.pattern;
        }
    }
}

TEST_F(DosDirectory, AttributeFilterAsDos)
{
    write_text("FILE.TXT", "");
    write_text(".hidden", "");
    fs::create_directory("DIR");
    fs::create_directory(".hdir");
    write_text("LOCKED.TXT", "");
    fs::permissions("LOCKED.TXT", fs::perms::owner_read);
    int locked = ::access("LOCKED.TXT", W_OK) == 0 ? 0x20 : 0x21;  // root may write it

    std::vector<found> files = {{"FILE.TXT", 0x20}, {"LOCKED.TXT", locked}};
    std::vector<found> with_hidden = {{"FILE.TXT", 0x20}, {"HIDDEN~1", 0x22}, {"LOCKED.TXT", locked}};
    std::vector<found> with_dirs = {
        {".", 0x10}, {"..", 0x10}, {"DIR", 0x10}, {"FILE.TXT", 0x20}, {"LOCKED.TXT", locked}};
    std::vector<found> all = {{".", 0x10},      {"..", 0x10},       {"DIR", 0x10},         {"FILE.TXT", 0x20},
                              {"HDIR~1", 0x12}, {"HIDDEN~1", 0x22}, {"LOCKED.TXT", locked}};
    struct {
        int attrib;
        std::vector<found> expected;
    } cases[] = {
        {0, files},
        {pc::FA_RDONLY | pc::FA_ARCH, files},  // these never keep anything out
        {pc::FA_SYSTEM, files},
        {pc::FA_HIDDEN, with_hidden},
        {pc::FA_DIREC, with_dirs},
        {pc::FA_DIREC | pc::FA_HIDDEN, all},
        {0xFF, all},
        {pc::FA_LABEL, {}},  // the volume label alone, and there is none
    };
    for (const auto &c : cases)
        EXPECT_EQ(find_all("*.*", c.attrib), c.expected) << c.attrib;
}

TEST_F(DosDirectory, SizeTimeAndReadOnlyFromTheHost)
{
    write_text("SMALL.TXT", "1234567");
    int handle = ::open("BIG.DAT", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(::ftruncate(handle, off_t{3} << 30), 0);  // sparse: nothing written
    ::close(handle);
    write_text("OLD.TXT", "");
    fs::create_directory("DIR");

    // A file's time, in local time.
    auto date = [](const char *name, int year, int month, int day, int hour, int minute, int second) {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        local.tm_isdst = -1;
        timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
        return ::utimensat(AT_FDCWD, name, times, 0) == 0;
    };
    ASSERT_TRUE(date("SMALL.TXT", 2021, 6, 15, 13, 45, 23));
    ASSERT_TRUE(date("OLD.TXT", 1971, 1, 1, 12, 0, 0));
    write_text("LATE79.TXT", "");
    ASSERT_TRUE(date("LATE79.TXT", 1979, 12, 31, 23, 59, 58));

    pc::ffblk block;
    ASSERT_EQ(pc::findfirst("small.txt", &block, 0), 0);
    EXPECT_EQ(block.ff_fsize, 7);
    EXPECT_EQ(block.ff_ftime, 13 << 11 | 45 << 5 | 11);
    EXPECT_EQ(block.ff_fdate, 41 << 9 | 6 << 5 | 15);
    EXPECT_EQ(block.ff_attrib, 0x20);
    ASSERT_EQ(pc::findfirst("BIG.DAT", &block, 0), 0);
    EXPECT_EQ(block.ff_fsize, INT32_MAX);
    ASSERT_EQ(pc::findfirst("OLD.TXT", &block, 0), 0);
    EXPECT_EQ(block.ff_fdate, 1 << 5 | 1);  // 1 January 1980
    EXPECT_EQ(block.ff_ftime, 0);
    ASSERT_EQ(pc::findfirst("LATE79.TXT", &block, 0), 0);  // the last seconds before DOS's first day
    EXPECT_EQ(block.ff_fdate, 1 << 5 | 1);
    EXPECT_EQ(block.ff_ftime, 0);
    ASSERT_EQ(pc::findfirst("DIR", &block, pc::FA_DIREC), 0);
    EXPECT_EQ(block.ff_attrib, 0x10);
    EXPECT_EQ(block.ff_fsize, 0);

    // No one may write this one, root included.
    ASSERT_NE(::access("/proc/sys/kernel/ostype", W_OK), 0);
    ASSERT_EQ(pc::findfirst("C:\\PROC\\SYS\\KERNEL\\OSTYPE", &block, 0), 0);
    EXPECT_STREQ(block.ff_name, "OSTYPE");
    EXPECT_EQ(block.ff_attrib, 0x21);
}

// Read-only is what the user may not write; a folder keeps only its directory
// attribute, also one he may not write in. As a user: root may write anything.
TEST_F(DosDirectory, ReadOnlyIsWhatTheUserMayNotWrite)
{
    open_to_all(".");
    write_text("OPEN.TXT", "");
    write_text("SHUT.TXT", "");
    fs::create_directory("OPENDIR");
    fs::create_directory("SHUTDIR");
    fs::permissions("OPEN.TXT",
                    fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    fs::permissions("SHUT.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions("OPENDIR", fs::perms::all);
    fs::permissions("SHUTDIR", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::vector<found> expected = {
        {"OPEN.TXT", pc::FA_ARCH},
        {"OPENDIR", pc::FA_DIREC},
        {"SHUT.TXT", pc::FA_ARCH | pc::FA_RDONLY},
        {"SHUTDIR", pc::FA_DIREC},
    };
    EXPECT_TRUE(as_a_user([&] {
        auto all = find_all("*.*", pc::FA_DIREC);
        std::erase_if(all, [](const found &f) { return f.name == "." || f.name == ".."; });
        std::sort(all.begin(), all.end(), [](const found &a, const found &b) { return a.name < b.name; });
        if (all == expected)
            return true;
        for (const found &f : all)
            std::cerr << f << "\n";
        return false;
    }));
}

// A directory large enough to be asked about in pieces side by side: every
// entry still comes with its own size, time and kind.
TEST_F(DosDirectory, EveryEntryOfALargeDirectoryIsDescribed)
{
    constexpr int count = 3000;
    std::tm local{};
    local.tm_year = 110;
    local.tm_mday = 1;
    local.tm_isdst = -1;
    const time_t base_time = std::mktime(&local);
    struct expected_entry {
        int attrib;
        int32_t size;
        time_t when;
    };
    std::map<std::string, expected_entry> expected;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d.DAT", i);
        time_t when = base_time + i * 7 * 60;  // a different minute, hour and day
        if (i % 50 == 0) {
            fs::create_directory(name);
            expected[name] = {pc::FA_DIREC, 0, when};
        } else {
            write_text(name, std::string(static_cast<size_t>(i % 97), 'x'));
            expected[name] = {pc::FA_ARCH, i % 97, when};
        }
        timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, name, times, 0), 0);
    }
    std::map<std::string, expected_entry> seen;
    pc::ffblk block;
    for (int done = pc::findfirst("*.*", &block, pc::FA_DIREC); !done; done = pc::findnext(&block))
        if (block.ff_name[0] != '.')
            seen[block.ff_name] = {block.ff_attrib, block.ff_fsize, block.ff_ftime << 16 | block.ff_fdate};
    ASSERT_EQ(seen.size(), expected.size());
    for (const auto &[name, want] : expected) {
        std::tm at{};
        ASSERT_TRUE(::localtime_r(&want.when, &at));
        const expected_entry &got = seen[name];
        EXPECT_EQ(got.attrib, want.attrib) << name;
        EXPECT_EQ(got.size, want.size) << name;
        EXPECT_EQ(got.when, (at.tm_hour << 11 | at.tm_min << 5 | at.tm_sec / 2) << 16 |
                                ((at.tm_year - 80) << 9 | (at.tm_mon + 1) << 5 | at.tm_mday))
            << name;
    }
}

// A listing serves the next search while nothing has changed: each change
// between two searches shows in the second.
TEST_F(DosDirectory, EachSearchSeesTheDirectoryAsItIsNow)
{
    fs::create_directory("elsewhere");
    write_text("elsewhere/target", "12");
    fs::create_symlink("elsewhere/target", "LINK");
    write_text("GROWS", "1");
    write_text("GOES", "");
    auto sizes = [] {
        std::vector<std::pair<std::string, int32_t>> all;
        pc::ffblk block;
        for (int done = pc::findfirst("*.*", &block, 0); !done; done = pc::findnext(&block))
            all.emplace_back(block.ff_name, block.ff_fsize);
        return all;
    };
    using sized = std::vector<std::pair<std::string, int32_t>>;
    EXPECT_EQ(sizes(), (sized{{"GOES", 0}, {"GROWS", 1}, {"LINK", 2}}));
    EXPECT_EQ(sizes(), (sized{{"GOES", 0}, {"GROWS", 1}, {"LINK", 2}}));
    write_text("GROWS", "123");
    EXPECT_EQ(sizes(), (sized{{"GOES", 0}, {"GROWS", 3}, {"LINK", 2}}));
    write_text("elsewhere/target", "1234");  // outside the directory searched
    EXPECT_EQ(sizes(), (sized{{"GOES", 0}, {"GROWS", 3}, {"LINK", 4}}));
    fs::remove("GOES");
    write_text("NEW", "12345");
    EXPECT_EQ(sizes(), (sized{{"GROWS", 3}, {"LINK", 4}, {"NEW", 5}}));
    fs::rename("NEW", "RENAMED");
    EXPECT_EQ(sizes(), (sized{{"GROWS", 3}, {"LINK", 4}, {"RENAMED", 5}}));
    std::tm then{};
    then.tm_year = 100;
    then.tm_mday = 1;
    then.tm_isdst = -1;
    timespec times[2] = {{std::mktime(&then), 0}, {std::mktime(&then), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "GROWS", times, 0), 0);
    pc::ffblk block;
    ASSERT_EQ(pc::findfirst("GROWS", &block, 0), 0);
    EXPECT_EQ(block.ff_fdate, 20 << 9 | 1 << 5 | 1);
}

// The host's watches are shared by all the user's programs: a walk through many
// directories keeps only the one of the listing kept.
TEST_F(DosDirectory, AWalkThroughManyDirectoriesHoldsFewWatches)
{
    for (int i = 0; i < 200; ++i) {
        char sub[16];
        std::snprintf(sub, sizeof sub, "D%d", i);
        fs::create_directory(sub);
        write_text(fs::path(sub) / "F", "");
        std::string pattern = sub;
        pattern += "\\*.*";
        EXPECT_EQ(names(pattern, 0), (std::vector<std::string>{"F"}));
    }
    int watches = 0;
    for (const auto &info : fs::directory_iterator("/proc/self/fdinfo")) {
        std::ifstream in(info.path());
        for (std::string line; std::getline(in, line);)
            watches += line.rfind("inotify wd:", 0) == 0;
    }
    EXPECT_LE(watches, 2);
}

TEST_F(DosDirectory, SearchesNestAndLiveInTheRecord)
{
    for (const char *name : {"A1", "A2", "A3", "SUB/B1", "SUB/B2"}) {
        fs::create_directories("SUB");
        write_text(name, "");
    }
    const std::vector<std::string> outer_names = {"A1", "A2", "A3"};

    // Another directory, then this same one, searched in full at every step.
    std::vector<std::string> outer;
    pc::ffblk block;
    for (int done = pc::findfirst("A*", &block, 0); !done; done = pc::findnext(&block)) {
        outer.push_back(block.ff_name);
        EXPECT_EQ(names("SUB\\*", 0), (std::vector<std::string>{"B1", "B2"}));
        EXPECT_EQ(names("A*", 0), outer_names);
    }
    EXPECT_EQ(outer, outer_names);
    errno = 0;
    EXPECT_EQ(pc::findnext(&block), -1);  // still at its end
    EXPECT_EQ(errno, ENOENT);

    // A copy of the record goes on by itself, whichever ends first.
    ASSERT_EQ(pc::findfirst("A*", &block, 0), 0);
    pc::ffblk copy = block;
    std::vector<std::string> first, second;
    for (int done = 0; !done; done = pc::findnext(&block))
        first.push_back(block.ff_name);
    for (int done = 0; !done; done = pc::findnext(&copy))
        second.push_back(copy.ff_name);
    EXPECT_EQ(first, outer_names);
    EXPECT_EQ(second, outer_names);

    // An abandoned search leaves nothing in the way of the next.
    ASSERT_EQ(pc::findfirst("SUB\\*", &block, 0), 0);
    EXPECT_EQ(names("SUB\\*", 0), (std::vector<std::string>{"B1", "B2"}));

    // Each findfirst reads the directory as it is then; a search begun before
    // goes on after the name it gave last.
    ASSERT_EQ(pc::findfirst("A*", &block, 0), 0);
    EXPECT_STREQ(block.ff_name, "A1");
    write_text("A0", "");
    fs::remove("A2");
    EXPECT_EQ(names("A*", 0), (std::vector<std::string>{"A0", "A1", "A3"}));
    ASSERT_EQ(pc::findnext(&block), 0);
    EXPECT_STREQ(block.ff_name, "A3");
    EXPECT_EQ(pc::findnext(&block), -1);
}

}  // namespace

// Names that differ only late in their twelve bytes, or only by their length,
// come in the order of their bytes all the same.
TEST_F(DosDirectory, NamesAlikeToTheirLastBytesComeInByteOrder)
{
    const std::vector<std::string> listed = {"ABCDEFG",      "ABCDEFG.RAW",  "ABCDEFGH",     "ABCDEFGH.R",
                                             "ABCDEFGH.RA",  "ABCDEFGH.RA1", "ABCDEFGH.RA2", "ABCDEFGH.RB",
                                             "ABCDEFGI.RA1", "ABCDEFG~.RA1"};
    for (auto it = listed.rbegin(); it != listed.rend(); ++it)
        write_text(*it, "x");
    EXPECT_EQ(names("*.*", 0), listed);
}
