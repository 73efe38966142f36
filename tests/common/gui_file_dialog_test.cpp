#include "common/fileutil.h"
#include "common/guitext.h"
#include "pc/dos/dos_directory.h"
#include "pc/rtl/farheap.h"
#include "pc/rtl/rtl_clock.h"
#include "support/gui_screen.h"
#include "support/log_entries.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace testing_support;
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
        for (const char *dir : {"alpha", "beta", "alpha/inner", ".hdir"})  // .hdir: hidden, so not listed
            fs::create_directory(dir);
        for (const char *file : {"b.raw", "a.raw", "note.txt", "Long Screen Shot.raw", "alpha/x.raw", ".hidden.raw"})
            std::ofstream(file) << "x";
        char here[128];
        pc::getcwd(here, sizeof here);
        start = here;
    }
    void TearDown() override { pc::test::clear_clock_ticks(); }

    // Runs the dialog on queued input; look runs at the dialog's wait numbered look_at.
    int run(const script &input, int look_at = 0, const std::function<void()> &look = nullptr)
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
    // The file list's rows when it shows these entries.
    static Strings listing(const Strings &entries)
    {
        Strings out;
        for (const std::string &entry : entries)
            out.push_back(" " + entry + std::string(13 - entry.size(), ' '));
        out.resize(10, std::string(14, ' '));
        return out;
    }
    std::string directory_line() const { return rows(22, 8, 27, 1)[0]; }
    // Clears the name field (it starts with "first") and types text into it.
    static script typed(const std::string &text)
    {
        return {key::tab, key::end, repeat(key::backspace, 5) + type(text)};
    }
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
    Strings box, box_colours;
    int result = run({key::escape}, 0, [&] {
        box = rows(20, 5, 30, 18);
        box_colours = colours(
            20, 5, 30, 18, {{'F', 0x1F}, {'T', 0x1E}, {'E', 0x07}, {'D', 0x13}, {'B', 0x30}, {'C', 0x34}, {'S', 0x10}});
    });
    EXPECT_EQ(result, 0);
    // The directory line: the start directory, or its end if it is longer than 25.
    std::string directory = start.size() > 25 ? "..." + start.substr(start.size() - 22) : start;
    std::string line = " " + directory + std::string(26 - directory.size(), ' ');
    EXPECT_EQ(box, (Strings{
                       "╔═══════════ Load ═══════════╗",
                       "║                            ║",
                       "║  first                     ║",
                       // clang-format off
                       "║ " + line + "║",
                       "║                            ║",
                       "║                     Ok   ▄ ║",
                       "║  \\..          ↑   ▀▀▀▀▀▀▀▀ ║",
                       "║  \\BETA        ■   Cancel ▄ ║",
                       "║  \\ALPHA       ▒   ▀▀▀▀▀▀▀▀ ║",
                       "║  a.raw        ▒            ║",
                       "║  b.raw        ▒            ║",
                       "║  longsc~1.raw ▒     C: ↑   ║",
                       "║               ▒        ■   ║",
                       "║               ▒        ▒   ║",
                       "║               ▒        ▒   ║",
                       "║               ↓        ↓   ║",
                       "║                            ║",
                       "╚════════════════════════════╝",
                   }));
    // clang-format on
    // White on blue with a yellow title; the name field and the lists light grey on
    // black, the directory line cyan; the buttons and bars black on cyan, the
    // captions red, the shadows black.
    EXPECT_EQ(box_colours, (Strings{
                               "FFFFFFFFFFFFFTTTTFFFFFFFFFFFFF",
                               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                               "FFEEEEEEEEEEEEEEEEEFFFFFFFFFFF",
                               "FFDDDDDDDDDDDDDDDDDDDDDDDDDDDF",
                               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                               "FFFFFFFFFFFFFFFFFFFBBBCCBBBSFF",
                               "FFEEEEEEEEEEEEEEBFFFSSSSSSSSFF",
                               "FFEEEEEEEEEEEEEEBFFBCCCCCCBSFF",
                               "FFEEEEEEEEEEEEEEBFFFSSSSSSSSFF",
                               "FFEEEEEEEEEEEEEEBFFFFFFFFFFFFF",
                               "FFEEEEEEEEEEEEEEBFFFFFFFFFFFFF",
                               "FFEEEEEEEEEEEEEEBFFFFEEEEBFFFF",
                               "FFEEEEEEEEEEEEEEBFFFFEEEEBFFFF",
                               "FFEEEEEEEEEEEEEEBFFFFEEEEBFFFF",
                               "FFEEEEEEEEEEEEEEBFFFFEEEEBFFFF",
                               "FFEEEEEEEEEEEEEEBFFFFEEEEBFFFF",
                               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                           }));
    EXPECT_EQ(after, before);
    EXPECT_STREQ(name, "first");
    EXPECT_STREQ(path, "");
}

TEST_F(FileDialog, KeysOnly)
{
    // Tab four times reaches the file list; Down selects the parent entry, then \BETA, then \ALPHA.
    std::string shown_field;
    Strings inside;
    int result = run(
        {repeat(key::tab, 4), key::down, key::down, key::down, key::enter, key::down, key::down, key::down, key::enter},
        5, [&] {
            shown_field = field();
            inside = list_rows();
        });
    // Enter on \ALPHA entered it; x.raw is the third entry there, after \.. and \INNER.
    EXPECT_EQ(inside, listing({"\\..", "\\INNER", "x.raw"}));
    EXPECT_EQ(shown_field, "\\ALPHA");  // the name field followed the keys
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(name, "x.raw");
    EXPECT_EQ(std::string(path), start + (start.size() > 3 ? "\\" : "") + "ALPHA");
    EXPECT_EQ(cwd(), start);  // the program's own directory is unchanged
    EXPECT_EQ(after, before);
}

TEST_F(FileDialog, TypedNames)
{
    // clang-format off
    struct {
        const char *name;
        script input;
        int result;
        const char *chosen;
        const char *in_dir;  // under the start directory, "" for it
    } cases[] = {
        {"a name that is no directory is accepted", {typed("new.pcx"), key::enter}, 1, "new.pcx", ""},
        {"a directory typed and Ok",
         {typed("beta"), click(40, 10), click(25, 7), key::end, repeat(key::backspace, 4) + type("y.pcx"), key::enter},
         1, "y.pcx", "BETA"},
        {"a blank name is ignored", {typed(""), key::enter, click(40, 10), key::escape}, 0, "first", nullptr},
        {"Cancel", {click(40, 12)}, 0, "first", nullptr},
    };
    // clang-format on
    for (const auto &c : cases) {
        std::strcpy(name, "first");
        path[0] = 0;
        EXPECT_EQ(run(c.input), c.result) << c.name;
        EXPECT_STREQ(name, c.chosen) << c.name;
        if (c.in_dir)
            EXPECT_EQ(std::string(path),
                      start + (*c.in_dir ? (start.size() > 3 ? "\\" : "") + std::string(c.in_dir) : ""))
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
    run({typed("*.txt"), key::enter, key::escape}, 4, [&] {
        list = list_rows();
        kept = field();
    });
    EXPECT_EQ(list, listing({"\\..", "\\BETA", "\\ALPHA", "note.txt"}));
    EXPECT_EQ(kept, "*.txt");
}

TEST_F(FileDialog, APatternWithADirectoryListsAndChoosesThere)
{
    // The list in ALPHA: \.., \INNER, x.raw; Enter took the focus away, four Tabs reach the list.
    int result = run({key::tab, key::end, repeat(key::backspace, 5), type("alpha\\*.raw"), key::enter,
                      repeat(key::tab, 4), key::down, key::down, key::down, key::enter});
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(name, "x.raw");
    EXPECT_EQ(std::string(path), start + (start.size() > 3 ? "\\" : "") + "ALPHA");
    EXPECT_EQ(cwd(), start);
}

// A pattern may name its directory with either separator, and both at once:
// the last one ends the directory, and the name before it may hold the other.
TEST_F(FileDialog, APatternWithBothSeparatorsListsItsDirectory)
{
    fs::create_directories("sub/deeper");
    for (const char *file : {"sub/s.raw", "sub/deeper/d.raw", "sub/deeper/n.txt"})
        std::ofstream(file) << "x";
    struct {
        const char *typed;
        Strings list;
    } cases[] = {
        {"sub/deeper\\*.r*", {"\\..", "d.raw"}},
        {"sub\\deeper/*.r*", {"\\..", "d.raw"}},
        // The field keeps 15 characters: the last one is left out and *.ra matches nothing.
        {"sub/deeper\\*.raw", {"\\.."}},
    };
    for (const auto &c : cases) {
        Strings list;
        std::string line;
        run({typed(c.typed), key::enter, key::escape}, 4, [&] {
            list = list_rows();
            line = trimmed(directory_line());
        });
        EXPECT_EQ(list, listing(c.list)) << c.typed;
        EXPECT_EQ(line.substr(line.size() - 11), "\\SUB\\DEEPER") << c.typed << ": " << line;
        EXPECT_EQ(cwd(), start) << c.typed;
    }
}

TEST_F(FileDialog, MouseOnly)
{
    // A click on \BETA (row 12) selects it; a second click there within the double-click
    // time enters it; the parent entry's double click comes back; then a file is chosen.
    std::string line_inside;
    pc::test::set_clock_ticks(1000);
    script input = {
        click(25, 12), click(25, 12),  // into BETA
        click(25, 11), click(25, 11),  // back up
        click(25, 14), click(40, 10),  // a.raw, Ok
    };
    // The first pass takes two pieces (its mouse query and its key test wait), later ones one.
    int result = run(input, 5, [&] { line_inside = trimmed(rows(22, 8, 27, 1)[0]); });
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
    run({repeat(key::tab, 5), key::enter, key::escape}, 2, [&] { list = list_rows(); });
    EXPECT_EQ(list, listing({"\\..", "\\INNER"}));  // no file called "first" there
    EXPECT_STREQ(path, "C:alpha");                  // cancelled: as it was
    EXPECT_EQ(cwd(), start);

    std::strcpy(path, "no such place");
    run({key::escape}, 0, [&] { list = list_rows(); });
    // A bad start directory is ignored.
    EXPECT_EQ(list, listing({"\\..", "\\BETA", "\\ALPHA", "a.raw", "b.raw", "longsc~1.raw"}));
}

TEST_F(FileDialog, ALongDirectoryStaysInsideTheWindow)
{
    fs::create_directories("a-rather-long-directory-name/and-another-one-below");
    std::strcpy(path, "a-rather-long-directory-name/and-another-one-below");
    std::string line_row, directory;
    run({key::escape}, 0, [&] {
        line_row = rows(20, 8, 30, 1)[0];
        directory = cwd();
    });
    ASSERT_GT(directory.size(), 25u) << directory;
    // Its end is shown, marked as cut, and the frame stays.
    EXPECT_EQ(line_row, "║  ..." + directory.substr(directory.size() - 22) + " ║");
    EXPECT_EQ(after, before);
}

TEST_F(FileDialog, AListFocusedLastTimeIsNotFocusedTheNextTime)
{
    run({repeat(key::tab, 4), key::down, key::escape});
    // A click on \BETA must give the list the focus, so that Down then moves it.
    std::string shown_field;
    run({click(25, 12), key::down, key::escape}, 3, [&] { shown_field = field(); });
    EXPECT_EQ(shown_field, "\\ALPHA");
}

TEST_F(FileDialog, APatternWithADriveAndTheRootListsTheRoot)
{
    std::string line;
    run({typed("C:\\*.zzz"), key::enter, key::escape}, 4, [&] { line = trimmed(directory_line()); });
    EXPECT_EQ(line, " C:\\");
    EXPECT_EQ(cwd(), start);
}

// The drive entry splits a pattern with a directory as Ok does: the directory
// line and the path handed back are where the list is.
TEST_F(FileDialog, TheDriveEntryListsAPatternInItsDirectory)
{
    std::string line;
    Strings list;
    int result = run({typed("alpha\\*.raw"), repeat(key::tab, 4), key::enter, repeat(key::tab, 4), key::down, key::down,
                      key::down, key::enter},
                     6, [&] {
                         line = trimmed(directory_line());
                         list = list_rows();
                     });
    EXPECT_EQ(list, listing({"\\..", "\\INNER", "x.raw"}));
    EXPECT_NE(line.find("\\ALPHA"), std::string::npos) << line;
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(name, "x.raw");
    EXPECT_EQ(std::string(path), start + (start.size() > 3 ? "\\" : "") + "ALPHA");
    EXPECT_EQ(cwd(), start);
}

TEST_F(FileDialog, EnteringADirectoryListsAllItsFiles)
{
    std::strcpy(pattern, "*.txt");
    Strings list;
    run({typed("\\alpha"), key::enter, key::escape}, 4, [&] { list = list_rows(); });
    EXPECT_EQ(list, listing({"\\..", "\\INNER", "x.raw"}));
}

// A \NAME that cannot be entered: nothing changes, and the dialog goes on.
TEST_F(FileDialog, AFailedChangeToADirectoryEntryChangesNothing)
{
    std::vector<uint8_t> typed_in, after_enter;
    auto look = [](std::vector<uint8_t> &into) { return [&into] { into = screen(); }; };
    queue(typed("\\nosuch"));
    pc::test::queue_action(look(typed_in));
    queue(key::enter);
    pc::test::queue_action(look(after_enter));
    queue(key::escape);
    EXPECT_EQ(dialog.open(name, pattern, path, 20, 5), 0);  // still open for the Escape
    EXPECT_EQ(after_enter, typed_in);
    EXPECT_EQ(cwd(), start);
}

// At the root the parent entry leads nowhere: the list keeps its pattern and its selection.
TEST_F(FileDialog, TheParentEntryAtTheRootChangesNothing)
{
    std::strcpy(path, "C:\\");
    std::strcpy(pattern, "*.zzz");
    std::vector<uint8_t> selected, after_enter;
    std::string line;
    queue(repeat(key::tab, 4));
    queue(key::down);
    pc::test::queue_action([&] {
        selected = screen();
        line = trimmed(directory_line());
    });
    queue(key::enter);
    pc::test::queue_action([&] { after_enter = screen(); });
    queue(key::escape);
    dialog.open(name, pattern, path, 20, 5);
    EXPECT_EQ(line, " C:\\");
    EXPECT_EQ(after_enter, selected);
    EXPECT_EQ(cwd(), start);
}

// A folder that is there but cannot be entered says why in a box, typed or
// picked from the list; Enter on the box leaves the dialog where it was, and
// the folder's name is no name chosen.
TEST_F(FileDialog, AFolderTooDeepToEnterSaysWhy)
{
    std::string host, dos = start;
    while (dos.size() + 9 <= static_cast<size_t>(pc::max_directory_length)) {
        host += "DDDDDDDD/";
        dos += "\\DDDDDDDD";
    }
    fs::create_directories(host + "TOODEEP");
    std::strcpy(path, dos.c_str());
    const script typed_name = {typed("toodeep"), key::enter};
    const script picked = {repeat(key::tab, 4), key::down, key::down, key::enter};
    for (const script *choose : {&typed_name, &picked}) {
        std::string shown, line;
        for (const std::string &keys : *choose)
            queue(keys);
        pc::test::queue_action([&] {
            for (const std::string &row : rows(1, 1, 80, 25))
                shown += row + "\n";
        });
        queue(key::enter);
        pc::test::queue_action([&] { line = trimmed(directory_line()); });
        queue(key::escape);
        EXPECT_EQ(dialog.open(name, pattern, path, 20, 5), 0);
        EXPECT_NE(shown.find("Directory Error"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Could not enter"), std::string::npos) << shown;
        EXPECT_NE(shown.find("longer than 100"), std::string::npos) << shown;
        EXPECT_TRUE(line.ends_with("DDDDDDDD")) << line;
        EXPECT_EQ(cwd(), start);
    }
}

// A start in a directory whose DOS name is too long to be given: the dialog
// still comes back to it, cancelled or accepted elsewhere.
TEST_F(FileDialog, TheDirectoryComesBackThoughItCannotBeNamed)
{
    fs::path deep = fs::current_path();
    for (int i = 0; i < 12; ++i)
        deep /= "DDDDDDDD";
    fs::create_directories(deep);
    ASSERT_EQ(::chdir(deep.c_str()), 0);
    ASSERT_EQ(pc::getcwd(path, sizeof path), nullptr);  // too long for DOS
    std::strcpy(path, start.c_str());
    EXPECT_EQ(run({key::escape}), 0);
    EXPECT_EQ(fs::current_path(), deep);
    EXPECT_EQ(run({typed("\\alpha"), key::enter, key::tab, key::end, repeat(key::backspace, 6) + type("new.pcx"),
                   key::enter}),
              1);
    EXPECT_EQ(std::string(path), start + (start.size() > 3 ? "\\" : "") + "ALPHA");
    EXPECT_EQ(fs::current_path(), deep);
}

TEST_F(FileDialog, FilesSortByTheirSmallLetterNames)
{
    for (const char *file : {"AAB.RAW", "a_b.raw", "A^B.RAW", "a`b.raw", "abb.raw"})
        std::ofstream(std::string("beta/") + file) << "x";
    ASSERT_EQ(pc::chdir("beta"), 0);
    dialog.find_files("*.raw");
    Strings listed;
    for (int i = 0; i < dialog.file_list->items.count(); ++i) {
        dialog.file_list->move_abs(i);
        listed.push_back(dialog.file_list->get_name());
    }
    EXPECT_EQ(listed, (Strings{"\\..", "a^b.raw", "a_b.raw", "a`b.raw", "aab.raw", "abb.raw"}));
    pc::chdir(start.c_str());
}

// More entries than a list can count: the parent entry and every directory stay.
TEST_F(FileDialog, AtTheListingCapTheDirectoriesStay)
{
    fs::create_directory("many");
    fs::create_directory("many/zsub");
    fs::create_directory("many/asub");
    char file[16];
    for (int i = 0; i < 32800; ++i) {
        std::snprintf(file, sizeof file, "many/f%05d.raw", i);
        std::ofstream(file).put('x');
    }
    open_log_file("dialog.log");
    ASSERT_EQ(pc::chdir("many"), 0);
    dialog.find_files("*.*");
    pc::chdir(start.c_str());
    LIST_TYPE &list = *dialog.file_list;
    ASSERT_EQ(list.items.count(), 32766);
    // The dialog has no room to say how many are left out: the log says it.
    close_log_file();
    EXPECT_EQ(log_entries("dialog.log"),
              Strings{"File dialog: 37 entries of '*.*' not listed, past the 32766 a list holds; type a name or a "
                      "pattern to reach them"});
    Strings first, last;
    for (int i : {0, 1, 2, 3}) {
        list.move_abs(i);
        first.push_back(list.get_name());
    }
    list.move_abs(32765);
    EXPECT_EQ(first, (Strings{"\\..", "\\ZSUB", "\\ASUB", "f00000.raw"}));
    EXPECT_STREQ(list.get_name(), "f32762.raw");

    // Found last, in the order of capitals, but first by small letters: it
    // still takes its place once the list is full.
    std::ofstream("many/_late.raw").put('x');
    open_log_file("dialog.log");
    ASSERT_EQ(pc::chdir("many"), 0);
    dialog.find_files("*.*");
    pc::chdir(start.c_str());
    ASSERT_EQ(list.items.count(), 32766);
    close_log_file();
    EXPECT_EQ(log_entries("dialog.log"),
              Strings{"File dialog: 38 entries of '*.*' not listed, past the 32766 a list holds; type a name or a "
                      "pattern to reach them"});
    list.move_abs(3);
    EXPECT_STREQ(list.get_name(), "_late.raw");
    list.move_abs(32765);
    EXPECT_STREQ(list.get_name(), "f32761.raw");
}

TEST_F(FileDialog, ADirectoryLineOfTwentyFiveCharactersShowsWhole)
{
    // Directories below the start until its DOS name is 25 characters long.
    ASSERT_LE(start.size(), 23u);
    std::string inner;
    size_t need = 25 - start.size() - 1;  // the names below it and their backslashes
    while (need > 8) {
        size_t part = need == 9 ? 7 : 8;
        inner += std::string(part, 'N') + "/";
        need -= part + 1;
    }
    inner += std::string(need, 'N');
    fs::create_directories(inner);
    std::strcpy(path, inner.c_str());
    std::string line, shown_directory;
    run({key::escape}, 0, [&] {
        line = directory_line();
        shown_directory = cwd();
    });
    ASSERT_EQ(shown_directory.size(), 25u) << shown_directory;
    EXPECT_EQ(line, " " + shown_directory + " ");
}

}  // namespace

// A large folder's list takes the far heap little beyond its names, and gives
// it all back with the list.
TEST_F(FileDialog, AListOfManyNamesTakesLittleMoreThanTheNames)
{
    fs::create_directory("many");
    char file[48];
    for (int i = 0; i < 4000; ++i) {
        std::snprintf(file, sizeof file, "many/Screenshot of level %04d.raw", i);
        std::ofstream(file).put('x');
    }
    ASSERT_EQ(pc::chdir("many"), 0);
    int32_t before = pc::farcoreleft();
    dialog.find_files("*.raw");
    int32_t taken = before - pc::farcoreleft();
    pc::chdir(start.c_str());
    LIST_TYPE &list = *dialog.file_list;
    ASSERT_EQ(list.items.count(), 4001);
    list.move_abs(4000);
    EXPECT_STREQ(list.get_name(), "scr~4000.raw");
    EXPECT_LE(taken, 4001 * 48) << taken / 4001 << " bytes an entry";
    list.destroy();
    EXPECT_EQ(pc::farcoreleft(), before);
}
