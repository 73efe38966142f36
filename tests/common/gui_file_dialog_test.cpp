#include "common/guitext.h"
#include "pc/dos_directory.h"
#include "pc/rtl_clock.h"
#include "support/gui_screen.h"
#include "support/temp_dir.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

using testing_support::GuiTest;
using testing_support::temp_dir;

namespace {

using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// The dialog at (20, 5): name field from (23, 7), directory line on row 8, Ok at
// (39, 10), Cancel at (39, 12), the file list from (22, 11) with its bar in column
// 36, the drive list from (41, 16).
class FileDialog : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        pc::test::set_clock_ticks(1000);
        for (const char *dir : {"alpha", "beta", "alpha/inner"})
            fs::create_directory(dir);
        for (const char *file : {"b.raw", "a.raw", "note.txt", "Long Screen Shot.raw", "alpha/x.raw", ".hidden.raw"})
            std::ofstream(file) << "x";
        char here[128];
        pc::getcwd(here, sizeof here);
        start = here;
    }
    void TearDown() override { pc::test::clear_clock_ticks(); }

    // Runs the dialog on queued input; the screen is taken at the waits named in looks.
    int run(const std::vector<std::string> &input, const std::function<void()> &look = nullptr, int look_at = 0)
    {
        before = screen();
        for (size_t i = 0; i < input.size(); ++i) {
            if (look && static_cast<int>(i) == look_at)
                pc::test::queue_action(look);
            pc::test::queue_input(input[i].c_str());
        }
        if (look && look_at >= static_cast<int>(input.size()))
            pc::test::queue_action(look);
        int result = dialog.open(name, pattern, path, 20, 5);
        after = screen();
        return result;
    }
    std::vector<std::string> list_rows() const { return rows(22, 11, 14, 10); }
    static std::string trimmed(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }
    std::string field() const { return trimmed(rows(23, 7, 16, 1)[0]); }
    std::string cwd() const
    {
        char here[128];
        return pc::getcwd(here, sizeof here) ? here : "";
    }

    temp_dir dir;
    std::string start;
    FILE_TEXT dialog;
    char name[16] = "first";
    char pattern[8] = "*.raw";
    char path[101] = "";
    std::vector<uint8_t> before, after;
};

TEST_F(FileDialog, FirstScreen)
{
    Strings list, names;
    std::string line;
    uint8_t line_colour = 0;
    int result = run({"\x1b"}, [&] {
        list = list_rows();
        names = rows(41, 16, 4, 1);
        line = trimmed(rows(22, 8, 27, 1)[0]);
        line_colour = attribute(23, 8);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(list, (Strings{" \\..          ", " \\BETA        ", " \\ALPHA       ", " a.raw        ",
                             " b.raw        ", " longsc~1.raw ", "              ", "              ",
                             "              ", "              "}));
    EXPECT_EQ(names, Strings{" C: "});
    std::string expected = start.size() > 25 ? "..." + start.substr(start.size() - 22) : start;
    EXPECT_EQ(line, " " + expected);
    EXPECT_EQ(line_colour, 0x13);  // cyan on the window's blue
    EXPECT_EQ(after, before);
    EXPECT_STREQ(name, "first");
    EXPECT_STREQ(path, "");
}

TEST_F(FileDialog, KeysOnly)
{
    // Tab four times reaches the file list; Down selects the parent entry, then \BETA, then \ALPHA.
    std::string shown_field;
    Strings inside;
    int result = run({"\t\t\t\t", "\x1b[B", "\x1b[B", "\x1b[B", "\r", "\x1b[B", "\x1b[B", "\x1b[B", "\r"},
                     [&] {
                         shown_field = field();
                         inside = list_rows();
                     },
                     5);
    // Enter on \ALPHA entered it; x.raw is the third entry there, after \.. and \INNER.
    EXPECT_EQ(inside[1], " \\INNER       ");
    EXPECT_EQ(shown_field, "\\ALPHA");  // the name field followed the keys
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(name, "x.raw");
    EXPECT_EQ(std::string(path), start + (start.size() > 3 ? "\\" : "") + "ALPHA");
    EXPECT_EQ(cwd(), start);  // the program's own directory is unchanged
    EXPECT_EQ(after, before);
}

TEST_F(FileDialog, TypedNames)
{
    struct {
        const char *name;
        std::vector<std::string> input;
        int result;
        const char *chosen;
        const char *in_dir;  // under the start directory, "" for it
    } cases[] = {
        {"a name that is no directory is accepted", {"\t", "\x1b[F", "\x7f\x7f\x7f\x7f\x7fnew.pcx", "\r"}, 1, "new.pcx", ""},
        {"a directory typed and Ok",
         {"\t", "\x1b[F", "\x7f\x7f\x7f\x7f\x7f" "beta", "\x1b[<0;40;10M", "\x1b[<0;40;10m", "\x1b[<0;25;7M",
          "\x1b[<0;25;7m", "\x1b[F", "\x7f\x7f\x7f\x7f" "y.pcx", "\r"},
         1, "y.pcx", "BETA"},
        {"a blank name is ignored", {"\t", "\x1b[F", "\x7f\x7f\x7f\x7f\x7f", "\r", "\x1b[<0;40;10M", "\x1b[<0;40;10m", "\x1b"}, 0, "first", nullptr},
        {"Cancel", {"\x1b[<0;40;12M", "\x1b[<0;40;12m"}, 0, "first", nullptr},
    };
    for (const auto &c : cases) {
        std::strcpy(name, "first");
        path[0] = 0;
        EXPECT_EQ(run(c.input), c.result) << c.name;
        EXPECT_STREQ(name, c.chosen) << c.name;
        if (c.in_dir)
            EXPECT_EQ(std::string(path), start + (*c.in_dir ? (start.size() > 3 ? "\\" : "") + std::string(c.in_dir) : ""))
                << c.name;
        else
            EXPECT_STREQ(path, "") << c.name;
        EXPECT_EQ(cwd(), start) << c.name;
        EXPECT_EQ(after, before) << c.name;
    }
}

TEST_F(FileDialog, APatternInTheNameField)
{
    Strings list;
    std::string kept;
    run({"\t", "\x1b[F", "\x7f\x7f\x7f\x7f\x7f*.txt", "\r", "\x1b"},
        [&] {
            list = list_rows();
            kept = field();
        },
        4);
    EXPECT_EQ(list[3], " note.txt     ");
    EXPECT_EQ(list[4], "              ");
    EXPECT_EQ(kept, "*.txt");
}

TEST_F(FileDialog, APatternWithADirectoryListsAndChoosesThere)
{
    // The list in ALPHA: \.., \INNER, x.raw; Enter took the focus away, four Tabs reach the list.
    int result = run({"\t", "\x1b[F", "\x7f\x7f\x7f\x7f\x7f", "alpha\\*.raw", "\r", "\t\t\t\t", "\x1b[B", "\x1b[B",
                      "\x1b[B", "\r"});
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(name, "x.raw");
    EXPECT_EQ(std::string(path), start + (start.size() > 3 ? "\\" : "") + "ALPHA");
    EXPECT_EQ(cwd(), start);
}

TEST_F(FileDialog, MouseOnly)
{
    // A click on \BETA (row 12) selects it; a second click there within the double-click
    // time enters it; the parent entry's double click comes back; then a file is chosen.
    std::string line_inside;
    pc::test::set_clock_ticks(1000);
    std::vector<std::string> input = {
        "\x1b[<0;25;12M", "\x1b[<0;25;12m", "\x1b[<0;25;12M", "\x1b[<0;25;12m",  // into BETA
        "\x1b[<0;25;11M", "\x1b[<0;25;11m", "\x1b[<0;25;11M", "\x1b[<0;25;11m",  // back up
        "\x1b[<0;25;14M", "\x1b[<0;25;14m", "\x1b[<0;40;10M", "\x1b[<0;40;10m",  // a.raw, Ok
    };
    // The first pass takes two pieces (its mouse query and its key test wait), later ones one.
    int result = run(input, [&] { line_inside = trimmed(rows(22, 8, 27, 1)[0]); }, 5);
    EXPECT_NE(line_inside.find("BETA"), std::string::npos) << line_inside;
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(name, "a.raw");
    EXPECT_EQ(std::string(path), start);
    EXPECT_EQ(after, before);
}

TEST_F(FileDialog, DrivesAndTheStartDirectory)
{
    // The drive list's Enter lists the drive with the field's text as the pattern.
    Strings list;
    std::strcpy(path, "C:alpha");
    run({"\t\t\t\t\t", "\r", "\x1b"}, [&] { list = list_rows(); }, 2);
    EXPECT_EQ(list[1], " \\INNER       ");
    EXPECT_EQ(list[2], "              ");  // no file called "first" there
    EXPECT_STREQ(path, "C:alpha");          // cancelled: as it was
    EXPECT_EQ(cwd(), start);

    std::strcpy(path, "no such place");
    run({"\x1b"}, [&] { list = list_rows(); });
    EXPECT_EQ(list[1], " \\BETA        ");  // a bad start directory is ignored
}

TEST_F(FileDialog, ALongDirectoryStaysInsideTheWindow)
{
    fs::create_directories("a-rather-long-directory-name/and-another-one-below");
    std::strcpy(path, "a-rather-long-directory-name/and-another-one-below");
    Strings start_of_line, frame;
    run({"\x1b"}, [&] {
        start_of_line = rows(22, 8, 4, 1);
        frame = rows(48, 8, 2, 1);
    });
    EXPECT_EQ(start_of_line, Strings{" ..."});  // its end is shown, marked as cut
    EXPECT_EQ(frame, Strings{" ║"});
    EXPECT_EQ(after, before);
}

TEST_F(FileDialog, AListFocusedLastTimeIsNotFocusedTheNextTime)
{
    run({"\t\t\t\t", "\x1b[B", "\x1b"});
    // A click on \BETA must give the list the focus, so that Down then moves it.
    std::string shown_field;
    run({"\x1b[<0;25;12M", "\x1b[<0;25;12m", "\x1b[B", "\x1b"}, [&] { shown_field = field(); }, 3);
    EXPECT_EQ(shown_field, "\\ALPHA");
}

}  // namespace
