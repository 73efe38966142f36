// The file dialog in a real (pseudo-)terminal, through toolkit_demo's key "f":
// a directory of long and short names as a person sees it, browsed with the
// keys and with the mouse.
//
// Columns and rows count from 1, as in the toolkit and in the mouse reports;
// colours are VGA indexes. The dialog is centred at (25, 3), 30 x 18: the name
// field from (28, 5), the directory line on row 6, Take at (44, 8), Cancel at
// (44, 10), the file list from (27, 9) with its bar in column 41, the drive list
// from (46, 14). The demo puts the answer on row 25.
#include "support/screen_driver.h"
#include "support/temp_dir.h"
#include "support/vga_cells.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

using namespace testing_support;
const environment &xterm = xterm_truecolor;

// --- the DOS form of a host path, worked out here apart from the emulated PC

bool dos_char(unsigned char c)
{
    return std::isalnum(c) || (c && std::string("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string::npos);
}

bool plain_dos_name(const std::string &name)
{
    size_t dot = name.find('.');
    size_t base = dot == std::string::npos ? name.size() : dot;
    size_t extension = dot == std::string::npos ? 0 : name.size() - dot - 1;
    if (base == 0 || base > 8 || (dot != std::string::npos && (extension == 0 || extension > 3)))
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (i != dot && !dos_char(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

std::string capitals_of_dos_chars(const std::string &text, size_t count)
{
    std::string out;
    for (char c : text)
        if (out.size() < count && dos_char(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string literal(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// A valid 8.3 name in capitals; any other by an alias: up to six capitals of its
// name, "~", a number, and up to three of its extension.
std::string dos_component_pattern(const std::string &host_name)
{
    if (plain_dos_name(host_name))
        return literal(capitals_of_dos_chars(host_name, host_name.size()));
    std::string name = host_name.substr(host_name.find_first_not_of('.'));
    size_t dot = name.rfind('.');
    std::string prefix = capitals_of_dos_chars(name.substr(0, dot), 6);
    std::string extension = dot == std::string::npos ? "" : capitals_of_dos_chars(name.substr(dot + 1), 3);
    std::string out = "(?:";
    for (size_t digits = 1; digits <= 6; ++digits) {
        size_t keep = std::min(prefix.size(), 7 - digits);
        if (digits > 1)
            out += '|';
        out += literal(prefix.substr(0, keep)) + "~[0-9]{" + std::to_string(digits) + "}";
    }
    out += ")";
    if (!extension.empty())
        out += "\\." + literal(extension);
    return out;
}

std::string dos_path_pattern(const fs::path &host)
{
    std::string out = "C:";
    for (const fs::path &part : host.relative_path())
        out += "\\\\" + dos_component_pattern(part.string());
    return out;
}

// The directory line: the path, or its end behind "..." when it is longer than the line.
std::string directory_line_of(const std::string &dos)
{
    return dos.size() > 25 ? "..." + dos.substr(dos.size() - 22) : dos;
}

// The line for a directory below the one a line shows: where only the end of the
// path shows, that end is all the new line needs.
std::string line_below(const std::string &line, const std::string &below)
{
    if (line.rfind("...", 0) != 0)
        return directory_line_of(line + below);
    std::string end = line.substr(3) + below;
    return "..." + end.substr(end.size() - 22);
}

class FileDialogTerminal : public ::testing::Test, public in_temp_dir, public screen_driver {
protected:
    void SetUp() override
    {
        fs::create_directory("Holiday Shots");
        fs::create_directory("sub");
        std::ofstream("sub/inner.raw") << "x";
        for (const char *file : {"pic001.raw", "Screen Shot 2026.raw", "notes.txt", ".hidden.raw"})
            std::ofstream(file) << "x";
        start_pattern = dos_path_pattern(fs::canonical(dir.path()));
        // The temporary directory is our working directory: the program starts in it.
        term.start(TOOLKIT_DEMO_EXE, {}, xterm);
        ASSERT_TRUE(term.wait_for([&] { return at(23, 9).glyph == "\u2580" && row_text(25) == "toolkit demo"; }))
            << term.screen_text();
        point(rest_column, rest_row);
    }

    // The parts of the dialog as text.
    Strings list() const
    {
        Strings out;
        for (int row = 9; row < 19; ++row)
            out.push_back(text_at(28, row, 13));
        while (!out.empty() && out.back().empty())
            out.pop_back();
        return out;
    }
    std::string field() const { return text_at(28, 5, 16); }
    std::string directory_line() const { return text_at(28, 6, 25); }
    int list_row(const std::string &entry) const
    {
        for (int row = 9; row < 19; ++row)
            if (text_at(28, row, 13) == entry)
                return row;
        return 0;
    }
    bool dialog_shown() const
    {
        return text_at(38, 3, 4) == "Pick" && at(25, 20).glyph == "\u255A" && at(54, 20).glyph == "\u255D" &&
               !directory_line().empty() && list_row("\\..") == 9;
    }

    void open_dialog()
    {
        term.send(type("f"));
        ASSERT_TRUE(term.wait_for([&] { return dialog_shown(); })) << term.screen_text();
    }
    // Waits for the list and the name field, then tells what differs.
    ::testing::AssertionResult shows(const Strings &entries, const std::string &name)
    {
        if (term.wait_for([&] { return list() == entries && field() == name; }))
            return ::testing::AssertionSuccess();
        std::string got;
        for (const std::string &e : list())
            got += "[" + e + "] ";
        return ::testing::AssertionFailure() << "list " << got << "name [" << field() << "]\n" << term.screen_text();
    }
    // The dialog has closed, and row 25 gives the answer. Until it has closed no
    // other input may follow: a lone Escape is told from a sequence by the quiet after it.
    ::testing::AssertionResult answered(const std::string &pattern)
    {
        const std::regex answer(pattern);
        if (term.wait_for([&] { return !dialog_shown() && std::regex_match(row_text(25), answer); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "row 25 [" << row_text(25) << "] is not /" << pattern << "/";
    }
    // The path an answer on row 25 names.
    std::string answered_path() const
    {
        std::string status = row_text(25);
        size_t in = status.find(" in ");
        return in == std::string::npos ? "" : status.substr(in + 4);
    }
    // Rows 1 to 24, where the demo's own screen lies under the dialog.
    void expect_restored(const screen &want, const char *what)
    {
        auto same = [&] {
            screen got = grab();
            return std::equal(want.begin(), want.begin() + 24 * 80, got.begin());
        };
        EXPECT_TRUE(term.wait_for(same)) << what << ": " << differences(want, grab(), 24);
    }

    // Two pointer moves outside the dialog, each seen: the program has taken what
    // came before. The driver counts presses and releases apart and asks for the
    // presses first, so a release read in the same pass as a press may come out
    // before it, and two releases left unread come out as one: each button event
    // waits for the one before it to be taken.
    void settle()
    {
        point(rest_column + 1, rest_row);
        point(rest_column, rest_row);
    }
    // A click on a list row that moves the selection there, which shows in the name field.
    void select_by_click(int row, const std::string &entry)
    {
        press(30, row);
        ASSERT_TRUE(term.wait_for([&] { return field() == entry; })) << "pressed on row " << row << "\n"
                                                                     << term.screen_text();
        release(30, row);
        settle();
    }
    // The second click well within the double-click time (15 ticks, 0.8 s).
    void double_click(int row, const std::string &entry)
    {
        select_by_click(row, entry);
        press(30, row);
        settle();
        release(30, row);
    }
    // A plain button's release counts only once it shows pushed in: a column to
    // the right, its left column the window's blue.
    void click_button(int column, int row, int left_column)
    {
        press(column, row);
        ASSERT_TRUE(term.wait_for([&] {
            shown corner = at(left_column, row);
            return corner.glyph == " " && corner.bg == 1;
        })) << "pushed in at "
            << column << "," << row << "\n"
            << term.screen_text();
        release(column, row);
    }

    static constexpr int rest_column = 70, rest_row = 22;  // outside the window and the dialog
    std::string start_pattern;                             // the start directory in DOS form, as a regular expression
};

const Strings start_listing = {"\\..", "\\SUB", "\\HOLIDA~1", "pic001.raw", "screen~1.raw"};

TEST_F(FileDialogTerminal, FirstScreenListsTheDirectoryInDosForm)
{
    const screen before = grab();
    open_dialog();
    // Directories first, in the reverse of their DOS names' order, then the files
    // matching *.raw in small letters, long names by their aliases; nothing hidden.
    EXPECT_TRUE(shows(start_listing, ""));
    const std::string line = "\u2550", side = "\u2551";
    std::vector<run> runs = {
        {25, 3, "\u2554" + times(line, 11), 15, 1},
        {37, 3, " ", 15, 1},
        {38, 3, "Pick", 14, 1},
        {42, 3, " ", 15, 1},
        {43, 3, times(line, 11) + "\u2557", 15, 1},
        {25, 20, "\u255A" + times(line, 28) + "\u255D", 15, 1},
        {27, 5, " " + std::string(16, ' '), 7, 0},  // the name field, empty
        {46, 8, "Take", 4, 3},
        {45, 10, "Cancel", 4, 3},
        {27, 9, " \\..          ", 7, 0},  // no list has the focus: no selection shows
        {27, 12, " pic001.raw   ", 7, 0},
        {41, 9, "\u2191", 0, 3},
        {41, 18, "\u2193", 0, 3},
        {46, 14, " C: ", 7, 0},
        {46, 15, "    ", 7, 0},
    };
    for (int row = 4; row <= 19; ++row) {
        runs.push_back({25, row, side, 15, 1});
        runs.push_back({54, row, side, 15, 1});
    }
    expect_runs(runs);
    const std::string shown_line = directory_line();
    EXPECT_EQ(at(28, 6).fg, 3);  // cyan on the window's blue
    EXPECT_EQ(at(28, 6).bg, 1);
    // Around the dialog the demo's screen is as it was.
    const screen now = grab();
    screen around = before;
    for (int row = 3; row <= 20; ++row)
        for (int column = 25; column <= 54; ++column)
            around[(row - 1) * 80 + column - 1] = cell_of(now, column, row);
    EXPECT_TRUE(around == now) << differences(around, now, 24);

    // A typed name that is no directory is taken as it is, in the directory shown.
    term.send(key::tab + type("new.raw") + key::enter);
    ASSERT_TRUE(answered("file answered 1: new\\.raw in " + start_pattern));
    EXPECT_EQ(shown_line, directory_line_of(answered_path()));
    expect_restored(before, "after the dialog");
}

TEST_F(FileDialogTerminal, KeysAloneBrowseIntoADirectoryAndChooseAFile)
{
    open_dialog();
    const std::string start_line = directory_line();
    // Tab order: name field, Take, Cancel, file list, drive list; the name follows
    // the selection.
    term.send(repeat(key::tab, 4) + key::down);
    ASSERT_TRUE(shows(start_listing, "\\.."));
    term.send(key::down);
    ASSERT_TRUE(shows(start_listing, "\\SUB"));
    expect_runs({{27, 10, " \\SUB         ", 0, 7}});
    term.send(key::enter);
    ASSERT_TRUE(shows({"\\..", "inner.raw"}, "\\SUB"));
    const std::string inside = directory_line();
    EXPECT_EQ(inside, line_below(start_line, "\\SUB"));

    // Given up there, the dialog leaves the program where it was: with no path
    // to start from, the next one starts in the program's directory.
    term.send(key::escape);
    ASSERT_TRUE(answered("file answered 0:  in"));
    open_dialog();
    ASSERT_TRUE(shows(start_listing, ""));
    EXPECT_EQ(directory_line(), start_line);

    term.send(repeat(key::tab, 4) + repeat(key::down, 2) + key::enter);
    ASSERT_TRUE(shows({"\\..", "inner.raw"}, "\\SUB"));
    term.send(repeat(key::down, 2));
    ASSERT_TRUE(shows({"\\..", "inner.raw"}, "inner.raw"));
    term.send(key::enter);
    ASSERT_TRUE(answered("file answered 1: inner\\.raw in " + start_pattern + "\\\\SUB"));
    EXPECT_EQ(inside, directory_line_of(answered_path()));

    // The path it gave is where the next dialog starts, the name in the field.
    open_dialog();
    EXPECT_TRUE(shows({"\\..", "inner.raw"}, "inner.raw"));
    EXPECT_EQ(directory_line(), inside);
    term.send(key::escape);
    EXPECT_TRUE(answered("file answered 0: inner\\.raw in " + start_pattern + "\\\\SUB"));
}

TEST_F(FileDialogTerminal, TheMouseAloneSelectsEntersLeavesAndTakes)
{
    open_dialog();
    const std::string start_line = directory_line();

    // One click selects the entry and names it; nothing is entered, even in the
    // program's first ticks, where a click time of 0 would be a moment ago.
    select_by_click(10, "\\SUB");
    expect_runs({{27, 10, " \\SUB         ", 0, 7}});
    EXPECT_EQ(list(), start_listing);
    EXPECT_EQ(directory_line(), start_line);

    // A double click enters a directory; one on \.. goes back up. Below
    // HOLIDA~1 the path is likely too long for its line: its end shows.
    double_click(11, "\\HOLIDA~1");
    ASSERT_TRUE(shows({"\\.."}, "\\HOLIDA~1"));
    EXPECT_EQ(directory_line(), line_below(start_line, "\\HOLIDA~1"));
    double_click(9, "\\..");
    ASSERT_TRUE(term.wait_for([&] { return directory_line() == start_line; })) << term.screen_text();
    EXPECT_EQ(list_row("\\HOLIDA~1"), 11) << term.screen_text();

    // A long-named file by its alias, then Take: its DOS name in small letters comes back.
    int row = list_row("screen~1.raw");
    ASSERT_NE(row, 0) << term.screen_text();
    select_by_click(row, "screen~1.raw");
    click_button(47, 8, 44);
    EXPECT_TRUE(answered("file answered 1: screen~1\\.raw in " + start_pattern));
}

TEST_F(FileDialogTerminal, APatternListsWhatItMatches)
{
    const Strings directories = {"\\..", "\\SUB", "\\HOLIDA~1"};
    auto with = [&](Strings files) {
        Strings all = directories;
        all.insert(all.end(), files.begin(), files.end());
        return all;
    };
    struct pattern_case {
        const char *how;
        std::string keys;
        Strings entries;
        const char *field;
    } cases[] = {
        {"typed into the name field", key::tab + type("*.txt") + key::enter, with({"notes.txt"}), "*.txt"},
        // Enter in the drive list lists the drive with the field's text as the pattern, or all.
        {"the drive chosen, no name", repeat(key::tab, 5) + key::enter,
         with({"notes.txt", "pic001.raw", "screen~1.raw"}), ""},
        {"the drive chosen under a typed pattern", key::tab + type("S*.RAW") + repeat(key::tab, 4) + key::enter,
         with({"screen~1.raw"}), "S*.RAW"},
    };
    for (const pattern_case &c : cases) {
        SCOPED_TRACE(c.how);
        open_dialog();
        ASSERT_TRUE(shows(start_listing, ""));
        term.send(c.keys);
        EXPECT_TRUE(shows(c.entries, c.field));
        term.send(key::escape);
        ASSERT_TRUE(answered("file answered 0:  in"));
    }
}

TEST_F(FileDialogTerminal, EscapeFromEveryWidgetKeepsTheNameThePathAndTheScreen)
{
    open_dialog();
    term.send(key::tab + type("pic001.raw") + key::enter);
    ASSERT_TRUE(answered("file answered 1: pic001\\.raw in " + start_pattern));
    const std::string kept = "file answered 0: pic001\\.raw in " + literal(answered_path());

    // clang-format off
    struct widget_case {
        const char *widget;
        std::string keys;  // Tabs to it, and a change that Escape must drop
        const char *field;
        int selected_column, selected_row;  // a selection that shows the focus there, or 0
    } cases[] = {
        {"name field", key::tab + type("zz"), "zzpic001.raw", 0, 0},
        {"Take", repeat(key::tab, 2), "pic001.raw", 0, 0},
        {"Cancel", repeat(key::tab, 3), "pic001.raw", 0, 0},
        {"file list", repeat(key::tab, 4) + key::down, "\\..", 28, 9},
        {"drive list", repeat(key::tab, 5), "pic001.raw", 47, 14},
    };
    // clang-format on
    for (const widget_case &c : cases) {
        SCOPED_TRACE(c.widget);
        const screen before = grab();
        open_dialog();
        ASSERT_TRUE(shows(start_listing, "pic001.raw"));
        term.send(c.keys);
        ASSERT_TRUE(shows(start_listing, c.field));
        if (c.selected_row) {
            EXPECT_TRUE(term.wait_for([&] { return at(c.selected_column, c.selected_row).bg == 7; }))
                << term.screen_text();
        }
        term.send(key::escape);
        EXPECT_TRUE(answered(kept));
        expect_restored(before, c.widget);
        EXPECT_FALSE(term.cursor_visible());
    }
}

// A notch of the wheel over the file list or its bar moves the selection three
// entries, as far as there are, and the name follows; the list takes the focus,
// as a click on it would. Elsewhere the wheel does nothing.
TEST_F(FileDialogTerminal, TheWheelMovesTheListThreeEntries)
{
    open_dialog();
    auto notch = [&](bool down, int column, int row) { mouse(sgr(down ? 65 : 64, column, row, 'M'), column, row); };
    notch(true, 35, 5);  // over the name field
    settle();
    EXPECT_EQ(field(), "");
    // Nothing is selected yet: as three Downs would, the notch selects the third entry.
    notch(true, 30, 12);
    ASSERT_TRUE(shows(start_listing, "\\HOLIDA~1"));
    expect_runs({{27, 11, " \\HOLIDA~1    ", 0, 7}});
    notch(true, 41, 16);  // on the bar; two entries are left
    ASSERT_TRUE(shows(start_listing, "screen~1.raw"));
    notch(false, 28, 18);
    ASSERT_TRUE(shows(start_listing, "\\SUB"));
    term.send(key::enter);
    ASSERT_TRUE(shows({"\\..", "inner.raw"}, "\\SUB"));
    term.send(key::escape);
    EXPECT_TRUE(answered("file answered 0:  in"));
}

}  // namespace
