// get_long_name: the long form of a path reached by aliases or in other letters.
#include "pc/dos/dos_long_names.h"

#include "support/temp_dir.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::temp_dir;
using testing_support::write_bytes;

namespace {

TEST(LongName, EachComponentAsTheHostSpellsIt)
{
    // The relative names here and the absolute one built from dir.path() have to reach the same
    // files, so the current directory must be the temporary one while dir lives.
    temp_dir dir;
    fs::create_directory("My Shots");
    write_bytes("My Shots/Screenshot of the castle gate.raw", {1});
    write_bytes("My Shots/PIC001.RAW", {2});
    const std::string root = dir.path().string();
    struct {
        std::string path, long_form;
    } cases[] = {
        {"myshot~1\\screen~1.raw", "My Shots\\Screenshot of the castle gate.raw"},
        {"MYSHOT~1/SCREEN~1.RAW", "My Shots/Screenshot of the castle gate.raw"},
        {"my shots/pic001.raw", "My Shots/PIC001.RAW"},
        {"./myshot~1/../myshot~1/pic001.raw", "./My Shots/../My Shots/PIC001.RAW"},
        {"myshot~1/", "My Shots/"},
        {"C:" + root + "/myshot~1/pic001.raw", "C:" + root + "/My Shots/PIC001.RAW"},
    };
    for (const auto &c : cases) {
        char buffer[pc::max_long_path];
        // ASSERT stops at a failed call before the buffer is read, as it need not hold a
        // terminated string then.
        ASSERT_EQ(pc::get_long_name(c.path.c_str(), buffer, sizeof buffer), 0) << c.path;
        EXPECT_EQ(std::string(buffer), c.long_form) << c.path;
    }
}

TEST(LongName, FailsForWhatIsNotThereOrDoesNotFit)
{
    temp_dir dir;
    write_bytes("Screenshot of the tower.raw", {1});
    char buffer[pc::max_long_path];
    errno = 0;
    // A single file has this stem, so ~1 is its alias and ~2 leads nowhere, although the letters
    // before the tilde fit.
    EXPECT_EQ(pc::get_long_name("screen~2.raw", buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(pc::get_long_name("", buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, ENOENT);
    char small[27];  // one short of the name and its terminator
    EXPECT_EQ(pc::get_long_name("screen~1.raw", small, sizeof small), -1);
    EXPECT_EQ(errno, ERANGE);
    // The 27 characters and the terminator fill these 28 bytes exactly: the size passed in counts
    // the terminator.
    char exact[28];
    EXPECT_EQ(pc::get_long_name("screen~1.raw", exact, sizeof exact), 0);
    EXPECT_STREQ(exact, "Screenshot of the tower.raw");
}

// A file is no folder: a path that goes on past one, even by "." or "..", leads
// nowhere (the host refuses it), so it has no long form, not even that of the
// file it would come back to.
TEST(LongName, FailsForAPathThatGoesOnPastAFile)
{
    temp_dir dir;
    write_bytes("FILE.RAW", {1});
    write_bytes("OTHER.RAW", {2});
    fs::create_directory("SHOTS");
    const char *paths[] = {
        "file.raw\\..\\other.raw", "FILE.RAW/../OTHER.RAW", "file.raw\\.\\other.raw", "file.raw\\..", "file.raw/.",
        "file.raw\\other.raw"};
    for (const char *path : paths) {
        char buffer[pc::max_long_path] = "untouched";
        errno = 0;
        EXPECT_EQ(pc::get_long_name(path, buffer, sizeof buffer), -1) << path;
        EXPECT_EQ(errno, ENOENT) << path;
        EXPECT_STREQ(buffer, "untouched") << path;
    }
    // Through a folder the same path is sound.
    char buffer[pc::max_long_path];
    ASSERT_EQ(pc::get_long_name("shots\\..\\other.raw", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "SHOTS\\..\\OTHER.RAW");
    ASSERT_EQ(pc::get_long_name("shots\\..", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "SHOTS\\..");
}

}  // namespace
