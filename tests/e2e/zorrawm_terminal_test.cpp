// zorrawm in a real (pseudo-)terminal, as a person uses it: the window cell for
// cell, the file dialog driven by mouse and keys, the PCX it writes read back by
// independent readers, the picture, the message boxes, and the way out.
//
// Columns and rows count from 1 here, as in the program and in the mouse reports.
// Colours are VGA indexes: in true colour the terminal gets the exact palette.
#include "support/as_a_user.h"
#include "support/log_stamp.h"
#include "support/pcx_reader.h"
#include "support/run_process.h"
#include "support/screen_driver.h"
#include "support/temp_dir.h"
#include "support/vga_cells.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using bytes = std::vector<unsigned char>;

namespace {

using namespace testing_support;
const environment &xterm = xterm_truecolor;

struct button_place {
    const char *caption;
    int left, width, caption_column;
};
constexpr int button_top = 21;
constexpr button_place load_place{"Load", 11, 10, 14}, display_place{"Display", 26, 11, 28},
    convert_place{"Convert", 42, 11, 44}, exit_place{"Exit", 58, 10, 61};

constexpr int field_column = 31, current_row = 12, pcx_row = 14, field_width = 24;

std::string padded(const std::string &text, int width) { return text + std::string(width - text.size(), ' '); }

// The main window as the program draws it, showing these names in its fields.
screen main_window(const std::string &current, const std::string &pcx)
{
    const std::string line = "\u2550", side = "\u2551", thin = "\u2500", bar = "\u2502";
    screen s(25 * 80, shown{" ", 15, 1});
    put(s, 1, 1, "\u2554" + times(line, 78) + "\u2557", 15, 1);
    put(s, 33, 1, " ", 15, 1);
    put(s, 34, 1, "ZorRAWM v0.10", 14, 1);
    put(s, 47, 1, " ", 15, 1);
    for (int row = 2; row <= 24; ++row) {
        put(s, 1, row, side, 15, 1);
        put(s, 80, row, side, 15, 1);
    }
    put(s, 1, 25, "\u255A" + times(line, 78) + "\u255D", 15, 1);
    // A field: its title ending two columns before the text, one blank of the
    // text's colours before it.
    put(s, 16, current_row, "Current File:", 14, 1);
    put(s, field_column - 1, current_row, " " + padded(current, field_width), 7, 0);
    put(s, 20, pcx_row, "PCX File:", 14, 1);
    put(s, field_column - 1, pcx_row, " " + padded(pcx.substr(0, field_width - 1), field_width), 7, 0);
    for (const button_place &b : {load_place, display_place, convert_place, exit_place}) {
        int right = b.left + b.width - 1;
        put(s, b.left, button_top, "\u250C" + times(thin, b.width - 2) + "\u2510", 0, 3);
        put(s, b.left, button_top + 1, bar + std::string(b.width - 2, ' ') + bar, 0, 3);
        put(s, b.caption_column, button_top + 1, b.caption, 4, 3);
        put(s, b.left, button_top + 2, "\u2514" + times(thin, b.width - 2) + "\u2518", 0, 3);
        // The shadow, black on the window's blue.
        put(s, right + 1, button_top, "\u2584", 0, 1);
        put(s, right + 1, button_top + 1, "\u2588", 0, 1);
        put(s, right + 1, button_top + 2, "\u2588", 0, 1);
        put(s, b.left + 1, button_top + 3, times("\u2580", b.width), 0, 1);
    }
    return s;
}

// The file dialog: a window of 30 x 18 at column 20, row 5.
constexpr int name_column = 23, name_row = 7, directory_row = 8;
constexpr int accept_column = 39, accept_row = 10, cancel_row = 12;
constexpr int list_column = 22, list_row = 11;

// Where the pointer waits between actions: free in the window, clear of every dialog.
constexpr int rest_column = 70, rest_row = 3;

// Two halves of pure colours, so the picture's placement and colours show.
bytes halves()
{
    bytes raw(921600);
    for (size_t p = 0; p < 307200; ++p)
        raw[p * 3 + (p % 640 < 320 ? 0 : 2)] = 0xFF;
    return raw;
}

std::string find_pillow()
{
    auto r = run_process("/bin/sh", {"-c",
                                     "for p in /usr/bin/python3 python3; do if $p -c 'import PIL' 2>/dev/null; "
                                     "then command -v $p; exit 0; fi; done; exit 1"});
    return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

// The helpers are public for the tables of cases, which drive the program through them.
class ZorrawmTerminal : public ::testing::Test, public in_temp_dir, public screen_driver {
public:
    // The program starts in the test's fresh directory, which temp_dir made current.
    void start(const testing_support::environment &extra = {}, const std::function<void()> &in_child = {})
    {
        testing_support::environment env = xterm;
        env.insert(env.end(), extra.begin(), extra.end());
        term.start(ZORRAWM_EXE, {}, env, in_child);
        // The PCX field is the last widget drawn.
        ASSERT_TRUE(term.wait_for([&] {
            return at(field_column + field_width - 1, pcx_row) == shown{" ", 7, 0} && at(80, 25).glyph == "\u255D";
        })) << term.screen_text();
        bool mouse = std::find(extra.begin(), extra.end(),
                               std::pair<std::string, std::string>{"ZORPC_MOUSE", "none"}) == extra.end();
        if (mouse)
            point(rest_column, rest_row);
    }

    // The main window whole, showing these names, the pointer at rest.
    void expect_window(const std::string &current, const std::string &pcx, const char *what)
    {
        // The pointer moves on only once the dialog or box is gone and the window
        // is back above its buttons (which the pointer may have made hot): a
        // dialog polls the position after the events, so a move read with the
        // release of its button can give up the press before the release counts.
        const screen window = main_window(current, pcx);
        ASSERT_TRUE(term.wait_for([&] {
            for (int row = 1; row < button_top; ++row)
                for (int column = 1; column <= 80; ++column)
                    if (std::pair{column, row} != pointer && at(column, row) != cell_of(window, column, row))
                        return false;
            return true;
        })) << what
            << "\n"
            << term.screen_text();
        point(rest_column, rest_row);
        screen want = with_pointer(window, rest_column, rest_row);
        EXPECT_TRUE(term.wait_for([&] { return grab() == want; }))
            << what << ": " << differences(want, grab()) << term.screen_text();
    }

    void click_main(const button_place &b)
    {
        click_button(b.caption_column + 1, button_top + 1, b.left, button_top, 1);
    }
    void click_accept() { click_button(accept_column + 3, accept_row, accept_column, accept_row, 1); }

    // The file dialog with this title and accepting button, its parts in place.
    void expect_dialog(const std::string &title, const std::string &caption)
    {
        ASSERT_TRUE(term.wait_for([&] { return row_text(5).find(" " + title + " ") != std::string::npos; }))
            << title << "\n"
            << term.screen_text();
        point(rest_column, rest_row);
        int title_column = 20 + (30 - static_cast<int>(title.size())) / 2;
        expect_runs({
            {20, 5, "\u2554", 15, 1},
            {title_column, 5, title, 14, 1},
            {49, 5, "\u2557", 15, 1},
            {20, 22, "\u255A" + times("\u2550", 28) + "\u255D", 15, 1},
            {name_column - 1, name_row, " ", 7, 0},
            {accept_column, accept_row, " ", 0, 3},
            {accept_column + 2, accept_row, caption, 4, 3},
            {accept_column + 8, accept_row, "\u2584", 0, 1},
            {accept_column + 1, cancel_row, "Cancel", 4, 3},
            {list_column, list_row, " ", 7, 0},
            {42, 16, "C:", 7, 0},
        });
    }
    std::string name_field() const { return text_at(name_column, name_row, 16); }
    std::string list_entry(int index) const { return text_at(list_column + 1, list_row + index, 13); }

    // A field takes the click on its release; the cursor shows it has the focus.
    void type_name(const std::string &keys)
    {
        click(name_column + 2, name_row);
        ASSERT_TRUE(term.wait_for([&] { return term.cursor_visible(); })) << "the name field has the focus";
        term.send(keys);
    }

    // A click on an entry: the press selects it (the name follows), the release
    // counts as the first of a double click.
    void click_entry(int index, const std::string &entry)
    {
        press(list_column + 3, list_row + index);
        ASSERT_TRUE(term.wait_for([&] { return name_field() == entry; })) << entry << "\n" << term.screen_text();
        release(list_column + 3, list_row + index);
    }
    // The second click of a double click on the entry. The driver counts
    // releases, so the first one, still untaken, would merge with this one: the
    // pointer first lights the list's arrow and leaves it, and the list draws
    // that only after taking the events of its pass, one pass after the other.
    void click_again(int index)
    {
        const int arrow_column = list_column + 14;
        point(arrow_column, list_row);
        ASSERT_TRUE(term.wait_for([&] {
            return at(arrow_column, list_row) == shown{"\u2191", 15 ^ 7, 3 ^ 7};
        })) << "lit";
        point(rest_column, rest_row);
        ASSERT_TRUE(term.wait_for([&] { return at(arrow_column, list_row) == shown{"\u2191", 0, 3}; })) << "unlit";
        click(list_column + 3, list_row + index);
    }

    void load_by_typing(const std::string &name)
    {
        click_main(load_place);
        expect_dialog("Load RAW", "Load");
        type_name(type(name) + key::enter);
        std::string pcx = name.substr(0, name.rfind('.')) + ".pcx";
        expect_window(name, pcx, "loaded");
    }

    int quit()
    {
        term.send(type("q"));
        return term.wait_exit();
    }

    // The PCX as the project's reader and Pillow see it: the RAW's pixels.
    void expect_pcx_of(const fs::path &pcx, const fs::path &raw)
    {
        bytes want = read_bytes(raw);
        ASSERT_EQ(want.size(), 921600u) << raw;
        testing_support::pcx_image image = testing_support::read_pcx(read_bytes(pcx));
        ASSERT_EQ(image.error, "") << pcx;
        ASSERT_EQ(image.lines.size(), 480u) << pcx;
        bytes pixels;
        for (const auto &l : image.lines)
            pixels.insert(pixels.end(), l.begin(), l.end());
        EXPECT_TRUE(pixels == want) << pcx << " differs from " << raw;

        static const std::string python = find_pillow();
        ASSERT_FALSE(python.empty()) << "Pillow is needed to read the PCX back";
        auto decoded = run_process("/bin/sh", {"-c", python + " " PIL_DECODER " '" + pcx.string() + "'"});
        ASSERT_EQ(decoded.status, 0) << pcx;
        EXPECT_TRUE(bytes(decoded.out.begin(), decoded.out.end()) == want) << "Pillow: " << pcx;
    }
};

void make_samples(const fs::path &where, int count)
{
    fs::create_directories(where);
    auto made = run_process(ZORSAMPLE_EXE, {where.string(), std::to_string(count)});
    ASSERT_EQ(made.status, 0) << made.out;
}

TEST_F(ZorrawmTerminal, StartScreenIsTheWindowCellForCell)
{
    start();
    EXPECT_TRUE(term.alternate_screen());
    EXPECT_FALSE(term.cursor_visible());
    // The pieces one by one first, so that a fault names its place.
    const std::string thin = "\u2500";
    expect_runs({
        {1, 1, "\u2554" + times("\u2550", 31), 15, 1},
        {33, 1, " ", 15, 1},
        {34, 1, "ZorRAWM v0.10", 14, 1},
        {47, 1, " ", 15, 1},
        {48, 1, times("\u2550", 32) + "\u2557", 15, 1},
        {1, 25, "\u255A", 15, 1},
        {80, 25, "\u255D", 15, 1},
        {16, 12, "Current File:", 14, 1},
        {29, 12, " ", 15, 1},
        {30, 12, std::string(25, ' '), 7, 0},
        {55, 12, " ", 15, 1},
        {20, 14, "PCX File:", 14, 1},
        {30, 14, std::string(25, ' '), 7, 0},
        {11, 21, "\u250C" + times(thin, 8) + "\u2510", 0, 3},
        {11, 22, "\u2502  ", 0, 3},
        {14, 22, "Load", 4, 3},
        {28, 22, "Display", 4, 3},
        {44, 22, "Convert", 4, 3},
        {61, 22, "Exit", 4, 3},
        {21, 21, "\u2584", 0, 1},
        {21, 22, "\u2588", 0, 1},
        {21, 23, "\u2588", 0, 1},
        {11, 24, " ", 15, 1},
        {12, 24, times("\u2580", 10), 0, 1},
        {37, 21, "\u2584", 0, 1},
        {27, 24, times("\u2580", 11), 0, 1},
        {53, 22, "\u2588", 0, 1},
        {43, 24, times("\u2580", 11), 0, 1},
        {68, 23, "\u2588", 0, 1},
        {59, 24, times("\u2580", 10), 0, 1},
    });
    expect_window("", "", "the whole window");
}

struct load_case {
    const char *name;
    std::function<void()> files;                    // made in the program's directory
    std::vector<std::string> load_list;             // what the Load dialog lists
    std::function<void(ZorrawmTerminal &)> choose;  // in the open Load dialog
    std::string current, pcx;                       // the fields' names then
    std::vector<std::string> convert_list;          // what the Convert dialog lists
    bool in_sub;                                    // chosen in the subdirectory SUB
    fs::path raw, written;                          // the RAW chosen, the PCX written
    std::function<void()> after = [] {};            // what else must hold at the end
};

void PrintTo(const load_case &c, std::ostream *os) { *os << c.name; }

class ZorrawmLoad : public ZorrawmTerminal, public ::testing::WithParamInterface<load_case> {};

// The .pcx files in the directory tree, but for those made beforehand.
std::vector<fs::path> pcx_files_made()
{
    std::vector<fs::path> found;
    for (const auto &entry : fs::recursive_directory_iterator("."))
        if (entry.path().extension() == ".pcx" && entry.path().filename() != "old.pcx" &&
            entry.path().filename() != "screenshot of the tower.pcx")
            found.push_back(entry.path().lexically_relative("."));
    return found;
}

TEST_P(ZorrawmLoad, LoadedFileConvertsWhereItWasChosen)
{
    const load_case &c = GetParam();
    c.files();
    start();
    click_main(load_place);
    expect_dialog("Load RAW", "Load");
    std::string home;
    ASSERT_TRUE(term.wait_for([&] { return !(home = text_at(name_column, directory_row, 25)).empty(); }));
    EXPECT_EQ(name_field(), "");
    auto expect_list = [&](const std::vector<std::string> &entries) {
        std::vector<std::string> want = entries, got;
        want.push_back("");  // and nothing after them
        for (size_t i = 0; i < want.size(); ++i)
            got.push_back(list_entry(static_cast<int>(i)));
        EXPECT_EQ(got, want);
    };
    expect_list(c.load_list);
    c.choose(*this);
    expect_window(c.current, c.pcx, "loaded");

    click_main(convert_place);
    expect_dialog("Convert to PCX", "Save");
    // The name field holds 15 characters of a longer name; accepted, it is the whole.
    EXPECT_TRUE(term.wait_for([&] { return name_field() == c.pcx.substr(0, 15); })) << name_field();
    expect_list(c.convert_list);
    std::string directory = text_at(name_column, directory_row, 25);
    if (c.in_sub)
        EXPECT_TRUE(directory.ends_with("\\SUB")) << directory;
    else
        EXPECT_EQ(directory, home);
    click_accept();
    expect_window(c.current, c.pcx, "converted");
    ASSERT_EQ(quit(), 1);

    EXPECT_EQ(pcx_files_made(), std::vector<fs::path>{c.written});
    expect_pcx_of(c.written, c.raw);
    c.after();
}

void pick(ZorrawmTerminal &t, int index, const std::string &entry)
{
    t.click_entry(index, entry);
    t.click_accept();
}

// clang-format off
const load_case load_cases[] = {
    {"PickedFromTheList",
     [] {
         make_samples(".", 2);
         testing_support::write_bytes("old.pcx", bytes(200, 0x0A));
     },
     {"\\..", "pic001.raw", "pic002.raw"},
     [](ZorrawmTerminal &t) { pick(t, 2, "pic002.raw"); },
     "pic002.raw", "pic002.pcx", {"\\..", "old.pcx"}, false, "PIC002.RAW", "pic002.pcx"},
    {"TypedIntoTheNameField", [] { make_samples(".", 1); }, {"\\..", "pic001.raw"},
     [](ZorrawmTerminal &t) { t.type_name(type("pic001.raw") + key::enter); },
     "pic001.raw", "pic001.pcx", {"\\.."}, false, "PIC001.RAW", "pic001.pcx"},
    {"LongNameByItsAlias",
     [] {
         make_samples(".", 1);
         fs::rename("PIC001.RAW", "Screen Shot 2026.raw");
     },
     {"\\..", "screen~1.raw"},
     [](ZorrawmTerminal &t) { pick(t, 1, "screen~1.raw"); },
     "screen~1.raw", "screen shot 2026.pcx", {"\\.."}, false, "Screen Shot 2026.raw", "screen shot 2026.pcx"},
    // The tower's PCX is SCREEN~1.PCX: the castle gate, picked by its alias
    // SCREEN~1.RAW, must not be written over it.
    {"AliasOfAnotherPicturesPcx",
     [] {
         make_samples(".", 2);
         fs::rename("PIC001.RAW", "Screenshot of the castle gate.raw");
         fs::rename("PIC002.RAW", "Screenshot of the tower.raw");
         testing_support::write_bytes("screenshot of the tower.pcx", bytes(300, 0x0A));
     },
     {"\\..", "screen~1.raw", "screen~2.raw"},
     [](ZorrawmTerminal &t) { pick(t, 1, "screen~1.raw"); },
     "screen~1.raw", "screenshot of the castle gate.pcx", {"\\..", "screen~1.pcx"}, false,
     "Screenshot of the castle gate.raw", "screenshot of the castle gate.pcx",
     [] { EXPECT_EQ(read_bytes("screenshot of the tower.pcx"), bytes(300, 0x0A)); }},
    // The same three long-named folders deep, where the long path passes 260
    // characters, as archives have it.
    {"AliasOfAnotherPicturesPcxInALongPath",
     [] {
         fs::path deep = fs::path("archive of old screenshots from the nineteen nineties and two thousands") /
                         "the second big folder of castle pictures and dungeon maps and more" /
                         "the third level of long folder names here for testing the limits";
         fs::create_directories(deep);
         fs::current_path(deep);
         make_samples(".", 2);
         fs::rename("PIC001.RAW", "screenshot of the castle gate at dusk number 01.raw");
         fs::rename("PIC002.RAW", "screenshot of the tower.raw");
         testing_support::write_bytes("screenshot of the tower.pcx", bytes(300, 0x0A));
     },
     {"\\..", "screen~1.raw", "screen~2.raw"},
     [](ZorrawmTerminal &t) { pick(t, 1, "screen~1.raw"); },
     "screen~1.raw", "screenshot of the castle gate at dusk number 01.pcx", {"\\..", "screen~1.pcx"}, false,
     "screenshot of the castle gate at dusk number 01.raw", "screenshot of the castle gate at dusk number 01.pcx",
     [] { EXPECT_EQ(read_bytes("screenshot of the tower.pcx"), bytes(300, 0x0A)); }},
    // Only the extension goes, not what follows a first dot.
    {"SeveralDotsByTheAlias",
     [] {
         make_samples(".", 1);
         fs::rename("PIC001.RAW", "my.shot.raw");
     },
     {"\\..", "myshot~1.raw"},
     [](ZorrawmTerminal &t) { pick(t, 1, "myshot~1.raw"); },
     "myshot~1.raw", "my.shot.pcx", {"\\.."}, false, "my.shot.raw", "my.shot.pcx"},
    {"TypedWithADottedFolder",
     [] { make_samples("A.B", 1); },
     {"\\..", "\\A.B"},
     [](ZorrawmTerminal &t) { t.type_name(type("a.b\\pic001.raw") + key::enter); },
     "a.b\\pic001.raw", "a.b\\pic001.pcx", {"\\..", "\\A.B"}, false, "A.B/PIC001.RAW", "A.B/pic001.pcx"},
    // A RAW of the same name beside SUB, with another picture, would show a
    // conversion that read or wrote in the wrong directory.
    {"InASubdirectory",
     [] {
         make_samples("sub", 1);
         make_samples(".", 2);
         fs::rename("PIC002.RAW", "PIC001.RAW");
     },
     {"\\..", "\\SUB", "pic001.raw"},
     [](ZorrawmTerminal &t) {
         t.click_entry(1, "\\SUB");
         t.click_again(1);
         ASSERT_TRUE(t.term.wait_for([&] {
             return t.text_at(name_column, directory_row, 25).ends_with("\\SUB") && t.list_entry(1) == "pic001.raw";
         })) << t.term.screen_text();
         t.click_entry(1, "pic001.raw");
         t.click_accept();
     },
     "pic001.raw", "pic001.pcx", {"\\.."}, true, "sub/PIC001.RAW", "sub/pic001.pcx"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Ways, ZorrawmLoad, ::testing::ValuesIn(load_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The message box the program shows, centred on the screen: its title in the top
// row, the message two rows down, the Ok button four rows from the bottom.
void expect_message_box(ZorrawmTerminal &t, const std::string &title, const std::string &message)
{
    int width = static_cast<int>(message.size()) + 2, left = 39 - width / 2;
    int title_column = left - 1 + (width + 5 - static_cast<int>(title.size())) / 2;
    ASSERT_TRUE(t.term.wait_for([&] { return t.text_at(37, 14, 8) == "   Ok" && t.at(45, 14).glyph == "\u2584"; }))
        << t.term.screen_text();
    t.expect_runs({
        {left, 9, "\u2554", 15, 7},
        {title_column, 9, " ", 15, 7},
        {title_column + 1, 9, title, 1, 7},
        {title_column + 1 + static_cast<int>(title.size()), 9, " ", 15, 7},
        {left + width + 4, 9, "\u2557", 15, 7},
        {left + 2, 11, message, 0, 7},
        {37, 14, "   Ok   ", 0, 2},
        {left, 17, "\u255A", 15, 7},
    });
}

TEST_F(ZorrawmTerminal, ConvertBeforeAnyLoadReportsNoFile)
{
    start();
    click_main(convert_place);
    expect_dialog("Convert to PCX", "Save");
    type_name(type("out.pcx") + key::enter);
    expect_message_box(*this, "Convert Error", "Could not convert image, No file specified");
    term.send(key::enter);
    expect_window("", "out.pcx", "the box closed");
    EXPECT_EQ(quit(), 1);
    EXPECT_EQ(pcx_files_made(), std::vector<fs::path>{});
}

struct failed_display {
    const char *name;
    testing_support::environment env;
    const char *title, *message;
    bool console;  // the console's two lines about the VESA mode
};

void PrintTo(const failed_display &c, std::ostream *os) { *os << c.name; }

class ZorrawmFailedDisplay : public ZorrawmTerminal, public ::testing::WithParamInterface<failed_display> {};

TEST_P(ZorrawmFailedDisplay, ReportsInABoxAndTheWindowComesBackWhole)
{
    const failed_display &c = GetParam();
    start(c.env);
    click_main(display_place);
    expect_message_box(*this, c.title, c.message);
    // What the program wrote on the console beside the box, and only that.
    for (const char *line : {"ERROR: Failed to Init VESA Mode", "   Error Code Returned"}) {
        bool shown = false;
        for (int row = 1; row <= 25; ++row)
            shown = shown || row_text(row).starts_with(std::string(line).substr(0, 13));
        EXPECT_EQ(shown, c.console) << line << "\n" << term.screen_text();
    }
    term.send(key::enter);
    expect_window("", "", "the box closed");
    EXPECT_EQ(quit(), 1);
    // The same entry as zorraw's.
    EXPECT_EQ(
        read_text("zorrawm.log").find(" - Error: Failed to Install VESA Mode 640x480x16bit (VESA Not Found!)\r\n") !=
            std::string::npos,
        c.console)
        << read_text("zorrawm.log");
}

const failed_display failed_displays[] = {
    {"NoFileLoaded", {}, "Display Error", "Could not display image, No file specified", false},
    {"NoVesaCard", {{"ZORPC_VIDEO", "vga"}}, "VESA Error", "VESA mode 640x480x16 failed, VESA Not Found!", true},
};

INSTANTIATE_TEST_SUITE_P(Causes, ZorrawmFailedDisplay, ::testing::ValuesIn(failed_displays),
                         [](const auto &info) { return std::string(info.param.name); });

bool red(const testing_support::cell &c) { return c.bg_red > 200 && c.bg_green < 60 && c.bg_blue < 60; }
bool blue(const testing_support::cell &c) { return c.bg_blue > 200 && c.bg_red < 60 && c.bg_green < 60; }

// The picture fills the terminal's height at 4:3, from the left: 66 of 80
// columns, red in its left half and blue in its right.
bool picture_shown(const pty_terminal &term)
{
    for (int row : {0, 12, 24})
        if (!red(term.at(row, 16)) || !blue(term.at(row, 49)))
            return false;
    return true;
}

// Beside the picture, centred, nothing is left of the window it replaced.
bool blank_beside_the_picture(const pty_terminal &term)
{
    for (int row = 0; row < 25; ++row)
        for (int column : {0, 1, 2, 3, 4, 5, 74, 75, 76, 77, 78, 79}) {
            testing_support::cell c = term.at(row, column);
            if (!(c.text.empty() || c.text == " ") || !c.default_background)
                return false;
        }
    return true;
}

TEST_F(ZorrawmTerminal, DisplayShowsThePictureUntilAKeyThatTheWindowThenTakes)
{
    testing_support::write_bytes("PIC001.RAW", halves());
    start();
    load_by_typing("pic001.raw");
    // x means nothing to the window; q ends the program, as it would there.
    for (const std::string &key : {type("x"), type("q")}) {
        SCOPED_TRACE(key);
        click_main(display_place);
        ASSERT_TRUE(term.wait_for([&] { return picture_shown(term); })) << term.screen_text();
        EXPECT_TRUE(term.wait_for([&] { return blank_beside_the_picture(term); })) << term.screen_text();
        EXPECT_TRUE(term.alternate_screen());
        EXPECT_FALSE(term.cursor_visible());
        term.send(key);
        if (key == type("x"))
            expect_window("pic001.raw", "pic001.pcx", "after the picture");
        else
            EXPECT_EQ(term.wait_exit(), 1);
    }
}

// Inside tmux, the terminal's own answer, not the variables from the terminal
// outside, tells whether sixels can be sent.
TEST_F(ZorrawmTerminal, InTmuxThePictureIsInSixelsOnlyWhenTheTerminalSaysSo)
{
    testing_support::write_bytes("PIC001.RAW", halves());
    term.answer("\x1b[c", "\x1b[?62;4;22c");
    start({{"TERM", "tmux-256color"}, {"TMUX", "default,1,0"}});
    load_by_typing("pic001.raw");
    size_t before = term.output().size();
    click_main(display_place);
    ASSERT_TRUE(term.wait_for([&] { return term.output().find("\x1bP", before) != std::string::npos; }))
        << term.screen_text();
    term.send(type("q"));
    EXPECT_EQ(term.wait_exit(), 1);
}

// Keys typed while a button holds the frame fill the keyboard; the release behind
// them must still end the drag, and the window take keys again.
TEST_F(ZorrawmTerminal, ReleaseBehindAFullKeyboardEndsAFrameDrag)
{
    start();
    press(40, 25);
    term.send(repeat(type("x"), 400));
    // The release comes once the program has read the rest, in a read of its own.
    term.wait_for([] { return false; }, 300);
    release(40, 25);
    int status = -1;
    for (int i = 0; i < 25 && status == -1; ++i) {
        term.send(type("q"));
        status = term.wait_exit(200);
    }
    EXPECT_EQ(status, 1) << term.screen_text();
}

struct escaped_dialog {
    const char *name;
    button_place opener;
    const char *title, *caption, *shown_name, *changed_name;
};

void PrintTo(const escaped_dialog &c, std::ostream *os) { *os << c.name; }

class ZorrawmEscape : public ZorrawmTerminal, public ::testing::WithParamInterface<escaped_dialog> {};

TEST_P(ZorrawmEscape, LeavesTheFieldsAsTheyWere)
{
    const escaped_dialog &c = GetParam();
    make_samples(".", 2);
    start();
    load_by_typing("pic001.raw");
    click_main(c.opener);
    expect_dialog(c.title, c.caption);
    EXPECT_EQ(name_field(), c.shown_name);
    type_name(type("2"));  // after the first two characters
    ASSERT_TRUE(term.wait_for([&] { return name_field() == c.changed_name; })) << name_field();
    term.send(key::escape);
    expect_window("pic001.raw", "pic001.pcx", "escaped");
    EXPECT_EQ(quit(), 1);
    EXPECT_EQ(pcx_files_made(), std::vector<fs::path>{});
}

const escaped_dialog escaped_dialogs[] = {
    {"Load", load_place, "Load RAW", "Load", "pic001.raw", "pi2c001.raw"},
    {"Convert", convert_place, "Convert to PCX", "Save", "pic001.pcx", "pi2c001.pcx"},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, ZorrawmEscape, ::testing::ValuesIn(escaped_dialogs),
                         [](const auto &info) { return std::string(info.param.name); });

struct quitting {
    const char *name;
    std::function<void(ZorrawmTerminal &)> quit;
    testing_support::environment env = {};
};

void PrintTo(const quitting &c, std::ostream *os) { *os << c.name; }

// The sanitizers' shadow memory does not fit in a small address space.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool small_address_space_fits = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool small_address_space_fits = false;
#else
constexpr bool small_address_space_fits = true;
#endif
#else
constexpr bool small_address_space_fits = true;
#endif

// A folder of 50,000 files listed with little memory: the dialog shows what fits,
// or the program ends through its failure report; it never aborts.
TEST_F(ZorrawmTerminal, ALargeFolderInLittleMemoryNeverAborts)
{
    if (!small_address_space_fits)
        GTEST_SKIP() << "an address-sanitized program does not start in 12 MiB";
    char name[32];
    for (int i = 0; i < 50000; ++i) {
        std::snprintf(name, sizeof name, i % 2 ? "Screen shot %05d.raw" : "S%05d.RAW", i);
        std::ofstream(name).put('x');
    }
    term.start(ZORRAWM_EXE, {}, xterm, [] {
        rlimit space{12u << 20, 12u << 20};  // as ulimit -v 12288
        ::setrlimit(RLIMIT_AS, &space);
    });
    ASSERT_TRUE(term.wait_for([&] { return at(80, 25).glyph == "\u255D"; })) << term.screen_text();
    point(rest_column, rest_row);
    click_main(load_place);
    int status = -1;
    bool shown = term.wait_for(
        [&] {
            status = term.wait_exit(1);
            return status != -1 || row_text(5).find(" Load RAW ") != std::string::npos;
        },
        20000);
    ASSERT_TRUE(shown) << term.screen_text();
    if (status == -1) {
        term.send(key::escape);
        ASSERT_TRUE(term.wait_for([&] { return row_text(5).find(" Load RAW ") == std::string::npos; }))
            << term.screen_text();
        status = quit();
    }
    EXPECT_FALSE(term.killed_by(SIGABRT)) << term.screen_text();
    EXPECT_TRUE(status == 1 || status == 0) << status << "\n" << term.screen_text();
    EXPECT_TRUE(read_text("zorrawm.log").ends_with("Closing log file...\r\n"));
}

class ZorrawmQuit : public ZorrawmTerminal, public ::testing::WithParamInterface<quitting> {};

TEST_P(ZorrawmQuit, EndsWithTheBannerTheLogAndTheTerminalHandedBack)
{
    log_moment before = log_moment_now();
    start(GetParam().env);
    GetParam().quit(*this);
    ASSERT_EQ(term.wait_exit(), 1) << term.screen_text();
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());

    std::vector<std::string> lines;
    for (int row = 1; row <= 25; ++row)
        lines.push_back(row_text(row));
    auto first = std::find(lines.begin(), lines.end(), "ZORRAWM v0.10 - February 1998: Created by Quillan");
    ASSERT_GE(lines.end() - first, 5) << term.screen_text();
    // The shell's screen is back as it was (empty here), with the banner and
    // nothing else of the program on it.
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        if (line < first || line > first + 4) {
            EXPECT_EQ(*line, "") << "row " << line - lines.begin() + 1 << "\n" << term.screen_text();
        }
    }
    EXPECT_TRUE(first[1].starts_with("     Comments, Bugs, Suggestions Welcome - ")) << first[1];
    EXPECT_EQ(first[2], "");
    EXPECT_TRUE(std::regex_match(first[3], std::regex(R"(   Initial / Final Memory = \d+ / \d+ bytes)"))) << first[3];
    EXPECT_EQ(first[4], "   FarHeapCheck() = 2");

    std::string log = read_text("zorrawm.log");
    auto count = [&](const std::string &what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("\n"), count("\r\n")) << "every line ends in CR LF";
    EXPECT_EQ(count("\r"), count("\r\n")) << "every line ends in CR LF";
    ASSERT_TRUE(log.ends_with("\r\n")) << log;
    std::string first_line = log.substr(0, log.find("\r\n"));
    std::string last_line = log.substr(log.rfind("\r\n", log.size() - 3) + 2);
    last_line.resize(last_line.size() - 2);
    // The hour is padded with a space, the day and the month not at all.
    const std::string stamp = R"([ \d]\d:\d\d:\d\d\.\d\d - )";
    EXPECT_TRUE(
        std::regex_match(first_line, std::regex(stamp + R"(Opened Log File zorrawm\.log on \d{1,2}/\d{1,2}/\d{4})")))
        << first_line;
    EXPECT_TRUE(opened_between(first_line, before, log_moment_now())) << first_line;
    EXPECT_TRUE(std::regex_match(last_line, std::regex(stamp + R"(Closing log file\.\.\.)"))) << last_line;
}

const quitting quittings[] = {
    {"KeyQ",
     [](ZorrawmTerminal &t) {
         // Q is not q. A button turns hot and cold again only in the window's
         // own passes, after the one that took the key.
         t.term.send(type("Q"));
         auto border = [&] { return t.at(load_place.left, button_top).fg; };
         t.point(load_place.caption_column, button_top + 1);
         ASSERT_TRUE(t.term.wait_for([&] { return border() == 15; })) << "hot, still running after Q";
         t.point(rest_column, rest_row);
         ASSERT_TRUE(t.term.wait_for([&] { return border() == 0; })) << "cold, still running after Q";
         t.term.send(type("q"));
     }},
    {"ExitButton", [](ZorrawmTerminal &t) { t.click_main(exit_place); }},
    // Without a mouse the terminal is first taken after the program's own exit
    // handler was registered; the banner still replaces the window.
    {"KeyQWithoutAMouse", [](ZorrawmTerminal &t) { t.term.send(type("q")); }, {{"ZORPC_MOUSE", "none"}}},
};

INSTANTIATE_TEST_SUITE_P(Ways, ZorrawmQuit, ::testing::ValuesIn(quittings),
                         [](const auto &info) { return std::string(info.param.name); });

// Without a mouse the keys do what the buttons' clicks do: load from a
// subdirectory, convert, display and exit, keys alone.
TEST_F(ZorrawmTerminal, KeysAloneLoadConvertDisplayAndExit)
{
    make_samples("sub", 1);
    start({{"ZORPC_MOUSE", "none"}});
    auto dialog_open = [&](const std::string &title) {
        return term.wait_for([&] { return row_text(5).find(" " + title + " ") != std::string::npos; });
    };
    term.send(key::alt('l'));
    ASSERT_TRUE(dialog_open("Load RAW")) << term.screen_text();
    term.send(key::tab + type("sub") + key::enter);
    ASSERT_TRUE(term.wait_for([&] { return text_at(name_column, directory_row, 25).ends_with("\\SUB"); }))
        << term.screen_text();
    term.send(key::tab + repeat(key::backspace, 3) + type("pic001.raw") + key::enter);
    ASSERT_TRUE(term.wait_for([&] { return text_at(field_column, current_row, 10) == "pic001.raw"; }))
        << term.screen_text();
    term.send(type("c"));
    ASSERT_TRUE(dialog_open("Convert to PCX")) << term.screen_text();
    term.send(key::tab + key::enter);
    ASSERT_TRUE(term.wait_for([&] {
        return fs::exists("sub/pic001.pcx") && row_text(5).find("Convert") == std::string::npos;
    })) << term.screen_text();
    testing_support::write_bytes("sub/PIC001.RAW", halves());
    term.send(type("d"));
    ASSERT_TRUE(term.wait_for([&] { return picture_shown(term); })) << term.screen_text();
    term.send(key::space);
    ASSERT_TRUE(term.wait_for([&] { return text_at(field_column, pcx_row, 10) == "pic001.pcx"; }));
    term.send(key::alt('d'));
    ASSERT_TRUE(term.wait_for([&] { return picture_shown(term); })) << term.screen_text();
    term.send(key::space);
    ASSERT_TRUE(term.wait_for([&] { return text_at(field_column, pcx_row, 10) == "pic001.pcx"; }))
        << term.screen_text();
    // The other form of Load's and Convert's keys opens their dialog too.
    for (const auto &[shortcut, named] :
         {std::pair{type("l"), "Load RAW"}, std::pair{key::alt('c'), "Convert to PCX"}}) {
        std::string title = named;  // a structured binding is not captured by every compiler
        term.send(shortcut);
        ASSERT_TRUE(dialog_open(title)) << term.screen_text();
        term.send(key::escape);
        ASSERT_TRUE(term.wait_for([&] { return row_text(5).find(title) == std::string::npos; })) << term.screen_text();
    }
    term.send(key::alt('x'));
    EXPECT_EQ(term.wait_exit(), 1);
    EXPECT_EQ(pcx_files_made(), std::vector<fs::path>{"sub/pic001.pcx"});
}

// Tab walks over the six parts and back; on the two fields the cursor shows, but
// typing there changes nothing, and the letters of the buttons' keys do nothing.
TEST_F(ZorrawmTerminal, TabWalksTheSixPartsAndTheFieldsTakeNoText)
{
    make_samples(".", 1);
    start();
    load_by_typing("pic001.raw");
    // The click on Load gave it the focus: index 0.
    for (int tabs = 1; tabs <= 12; ++tabs) {
        int index = tabs % 6;
        SCOPED_TRACE(std::to_string(tabs) + " tabs");
        term.send(key::tab);
        if (index < 4) {
            // On a button nothing shows: the next Tab must still reach the fields.
            ASSERT_TRUE(term.wait_for([&] { return !term.cursor_visible(); }));
            continue;
        }
        int row = index == 4 ? current_row : pcx_row;
        ASSERT_TRUE(term.wait_for([&] { return term.cursor_visible() && term.cursor().second == row; }))
            << term.cursor().first << "," << term.cursor().second;
        term.send(type("xl") + key::backspace + key::del);  // a letter, a button's letter
    }
    expect_window("pic001.raw", "pic001.pcx", "typed into the fields");
    EXPECT_EQ(row_text(5).find("Load RAW"), std::string::npos);
    EXPECT_EQ(quit(), 1);
}

struct cancelled_dialog {
    const char *name;
    button_place opener;
    const char *title, *caption;
    bool by_escape;
};

void PrintTo(const cancelled_dialog &c, std::ostream *os) { *os << c.name; }

class ZorrawmCancelled : public ZorrawmTerminal, public ::testing::WithParamInterface<cancelled_dialog> {};

// A q typed into a dialog is a letter of a name there: cancelled, the program runs on.
TEST_P(ZorrawmCancelled, AQTypedThereDoesNotEndTheProgram)
{
    const cancelled_dialog &c = GetParam();
    make_samples(".", 1);
    start();
    load_by_typing("pic001.raw");
    click_main(c.opener);
    expect_dialog(c.title, c.caption);
    type_name(type("q"));
    ASSERT_TRUE(term.wait_for([&] { return name_field().find('q') != std::string::npos; })) << name_field();
    if (c.by_escape)
        term.send(key::escape);
    else
        click_button(accept_column + 3, cancel_row, accept_column, cancel_row, 1);
    expect_window("pic001.raw", "pic001.pcx", "cancelled");
    EXPECT_EQ(quit(), 1);
    EXPECT_EQ(pcx_files_made(), std::vector<fs::path>{});
}

const cancelled_dialog cancelled_dialogs[] = {
    {"LoadByEscape", load_place, "Load RAW", "Load", true},
    {"LoadByCancel", load_place, "Load RAW", "Load", false},
    {"ConvertByEscape", convert_place, "Convert to PCX", "Save", true},
    {"ConvertByCancel", convert_place, "Convert to PCX", "Save", false},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, ZorrawmCancelled, ::testing::ValuesIn(cancelled_dialogs),
                         [](const auto &info) { return std::string(info.param.name); });

// Clicks made while the picture is shown are used up there: neither Exit nor Load
// acts once the window is back.
TEST_F(ZorrawmTerminal, ClicksDuringThePictureDoNotActAfterIt)
{
    testing_support::write_bytes("PIC001.RAW", halves());
    start();
    load_by_typing("pic001.raw");
    click_main(display_place);
    ASSERT_TRUE(term.wait_for([&] { return picture_shown(term); })) << term.screen_text();
    for (const button_place &b : {exit_place, load_place}) {
        click(b.caption_column + 1, button_top + 1);
    }
    // The key follows at once: the clicks may come in with it.
    term.send(type("x"));
    expect_window("pic001.raw", "pic001.pcx", "after the picture");
    EXPECT_EQ(row_text(5).find("Load RAW"), std::string::npos);
    EXPECT_EQ(quit(), 1);
}

}  // namespace

namespace {

// --help and -h print the keys in 80 columns, --version the version, and end,
// the window never shown.
TEST(ZorrawmArguments, HelpAndVersionAnswerAtOnce)
{
    testing_support::temp_dir dir;
    const std::string help =
        "zorrawm: the interactive RAW to PCX converter; no arguments.\n"
        "Keys: Alt+L or l Load, Alt+D or d Display, Alt+C or c Convert,\n"
        "      Alt+X or q Exit, Tab the next part.\n";
    // clang-format off
    struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--help"}, help},
        {{"-h"}, help},
        {{"--version"}, "ZORRAWM v0.10 - February 1998\n"},
        {{"x", "--version", "--help"}, "ZORRAWM v0.10 - February 1998\n"},
    };
    // clang-format on
    for (const auto &c : cases) {
        // No terminal to take: a run that started the window would end at the
        // end of its input, with the banner.
        auto r = testing_support::run_process(ZORRAWM_EXE, c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_FALSE(fs::exists("zorrawm.log")) << c.args[0];
    }
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
}

bool temporary_file_left()
{
    for (const auto &entry : fs::directory_iterator("."))
        if (entry.path().extension() == ".TMP")
            return true;
    return false;
}

// Under a file size limit (ulimit -f) the conversion fails as on a full disk:
// its box, the older PCX kept, and the program goes on.
TEST_F(ZorrawmTerminal, ConvertPastTheFileSizeLimitFailsInABox)
{
    bytes noise(921600);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<unsigned char>(i * 2654435761u >> 13);  // a PCX past the limit
    write_bytes("noise.raw", noise);
    write_bytes("noise.pcx", {'o', 'l', 'd'});
    start({}, [] {
        ::signal(SIGXFSZ, SIG_DFL);  // as a shell leaves it
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    load_by_typing("noise.raw");
    click_main(convert_place);
    expect_dialog("Convert to PCX", "Save");
    ASSERT_TRUE(term.wait_for([&] { return name_field() == "noise.pcx"; })) << name_field();
    click_accept();
    expect_message_box(*this, "Convert Error", "Could not convert image, Error writing to file");
    term.send(key::enter);
    expect_window("noise.raw", "noise.pcx", "the box closed");
    EXPECT_EQ(quit(), 1);
    EXPECT_EQ(read_bytes("noise.pcx"), (bytes{'o', 'l', 'd'}));
    EXPECT_FALSE(temporary_file_left());
    EXPECT_NE(read_text("zorrawm.log").find("Closing log file..."), std::string::npos);
}

// As a user (root may write anywhere): a folder he cannot write in is listed
// and entered as any folder, and a conversion into it fails in a box.
TEST_F(ZorrawmTerminal, AsAUserAFolderHeCannotWriteInIsListedAndAConversionThereFails)
{
    testing_support::open_to_all(".");
    make_samples("closed", 1);
    fs::permissions("closed", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    start({}, [] {
        if (!testing_support::drop_to_a_user())
            ::_exit(126);
    });
    click_main(load_place);
    expect_dialog("Load RAW", "Load");
    ASSERT_TRUE(term.wait_for([&] {
        return list_entry(0) == "\\.." && list_entry(1) == "\\CLOSED" && list_entry(2) == "";
    })) << term.screen_text();
    type_name(type("closed") + key::enter);
    ASSERT_TRUE(term.wait_for([&] { return text_at(name_column, directory_row, 25).ends_with("\\CLOSED"); }))
        << term.screen_text();
    type_name(key::end + repeat(key::backspace, 6) + type("pic001.raw") + key::enter);
    expect_window("pic001.raw", "pic001.pcx", "loaded");
    click_main(convert_place);
    expect_dialog("Convert to PCX", "Save");
    ASSERT_TRUE(term.wait_for([&] { return name_field() == "pic001.pcx"; })) << name_field();
    click_accept();
    expect_message_box(*this, "Convert Error", "Could not convert image, Could not open file");
    term.send(key::enter);
    expect_window("pic001.raw", "pic001.pcx", "the box closed");
    EXPECT_EQ(quit(), 1);
    EXPECT_EQ(listing("closed"), std::vector<std::string>{"PIC001.RAW"});
}

// A loaded RAW written anew under its name keeps it; one whose folder is renamed
// is followed there by Convert, which also starts in its new folder; once it is
// removed, Display names it in its box.
TEST_F(ZorrawmTerminal, ALoadedRawIsFollowedWhereItsFolderWentOrNamedWhenGone)
{
    make_samples("sub", 1);
    start();
    click_main(load_place);
    expect_dialog("Load RAW", "Load");
    type_name(type("sub") + key::enter);
    ASSERT_TRUE(term.wait_for([&] { return text_at(name_column, directory_row, 25).ends_with("\\SUB"); }))
        << term.screen_text();
    type_name(key::end + repeat(key::backspace, 3) + type("pic001.raw") + key::enter);
    expect_window("pic001.raw", "pic001.pcx", "loaded");

    // Written anew under its name (a new file renamed over it): the name holds.
    fs::copy_file("sub/PIC001.RAW", "sub/new.tmp");
    fs::rename("sub/new.tmp", "sub/PIC001.RAW");
    click_main(convert_place);
    expect_dialog("Convert to PCX", "Save");
    ASSERT_TRUE(term.wait_for([&] { return text_at(name_column, directory_row, 25).ends_with("\\SUB"); }))
        << term.screen_text();
    click_accept();
    expect_window("pic001.raw", "pic001.pcx", "converted in its folder");
    EXPECT_TRUE(fs::exists("sub/pic001.pcx"));

    fs::rename("sub", "moved");
    click_main(convert_place);
    expect_dialog("Convert to PCX", "Save");
    ASSERT_TRUE(term.wait_for([&] { return text_at(name_column, directory_row, 25).ends_with("\\MOVED"); }))
        << term.screen_text();
    click_accept();
    expect_window("pic001.raw", "pic001.pcx", "converted");
    expect_pcx_of("moved/pic001.pcx", "moved/PIC001.RAW");

    fs::remove("moved/PIC001.RAW");
    click_main(display_place);
    expect_message_box(*this, "Display Error", "Could not display image, pic001.raw is gone");
    term.send(key::enter);
    expect_window("pic001.raw", "pic001.pcx", "the box closed");
    EXPECT_EQ(quit(), 1);
}

// A FIFO whose other end nobody has opened yet, as the RAW or the PCX: the
// program waits for it, but goes on answering: Escape gives up with the box a
// file that cannot be opened gives, and q ends the program.
struct fifo_case {
    const char *name;
    bool raw_is_fifo;  // else the PCX is
    std::string key;
};

void PrintTo(const fifo_case &c, std::ostream *os) { *os << c.name; }

class ZorrawmFifo : public ZorrawmTerminal, public ::testing::WithParamInterface<fifo_case> {};

TEST_P(ZorrawmFifo, WaitingForTheOtherEndStillAnswersKeys)
{
    const fifo_case &c = GetParam();
    if (c.raw_is_fifo) {
        ASSERT_EQ(::mkfifo("wait.raw", 0644), 0);
    } else {
        write_bytes("wait.raw", bytes(921600));
        ASSERT_EQ(::mkfifo("wait.pcx", 0644), 0);
    }
    start();
    load_by_typing("wait.raw");
    click_main(convert_place);
    expect_dialog("Convert to PCX", "Save");
    ASSERT_TRUE(term.wait_for([&] { return name_field() == "wait.pcx"; })) << name_field();
    click_accept();
    const std::string waited_for = c.raw_is_fifo ? "wait.raw' in mode 'rb'" : "wait.pcx' in mode 'wb'";
    ASSERT_TRUE(term.wait_for([&] { return read_text("zorrawm.log").find(waited_for) != std::string::npos; }))
        << read_text("zorrawm.log");
    term.send(c.key);
    if (c.key == type("q")) {
        EXPECT_EQ(term.wait_exit(), 1);
        EXPECT_NE(read_text("zorrawm.log").find("Closing log file..."), std::string::npos);
        return;
    }
    expect_message_box(*this, "Convert Error", "Could not convert image, Could not open file");
    term.send(key::enter);
    expect_window("wait.raw", "wait.pcx", "the box closed");
    EXPECT_EQ(quit(), 1);
    EXPECT_FALSE(temporary_file_left());
}

// A continue while it waits (fg after Ctrl-Z) sets the terminal up again, which
// clears it: the window is drawn again at once, not when the wait ends.
TEST_F(ZorrawmTerminal, ContinuedWhileWaitingForAFifoDrawsTheWindowAgain)
{
    ASSERT_EQ(::mkfifo("wait.raw", 0644), 0);
    start();
    load_by_typing("wait.raw");
    click_main(convert_place);
    expect_dialog("Convert to PCX", "Save");
    ASSERT_TRUE(term.wait_for([&] { return name_field() == "wait.pcx"; })) << name_field();
    click_accept();
    ASSERT_TRUE(term.wait_for([&] {
        return read_text("zorrawm.log").find("wait.raw' in mode 'rb'") != std::string::npos;
    })) << read_text("zorrawm.log");
    auto window_shown = [&] {
        return term.row_text(0).find("ZorRAWM v0.10") != std::string::npos &&
               term.row_text(11).find("wait.raw") != std::string::npos &&
               term.row_text(21).find("Load") != std::string::npos;
    };
    term.wait_for([] { return false; }, 200);  // what it drew before the wait
    size_t mark = term.output().size();
    term.signal(SIGCONT);
    ASSERT_TRUE(term.wait_for([&] { return term.output().find("\x1b[2J", mark) != std::string::npos; }));
    EXPECT_TRUE(term.wait_for(window_shown)) << term.screen_text();
    term.send(key::escape);
    expect_message_box(*this, "Convert Error", "Could not convert image, Could not open file");
    term.send(key::enter);
    expect_window("wait.raw", "wait.pcx", "the box closed");
    EXPECT_EQ(quit(), 1);
}

const fifo_case fifo_cases[] = {
    {"RawWithoutAWriterEscape", true, key::escape},
    {"RawWithoutAWriterQ", true, type("q")},
    {"PcxWithoutAReaderEscape", false, key::escape},
    {"PcxWithoutAReaderQ", false, type("q")},
};
INSTANTIATE_TEST_SUITE_P(Ends, ZorrawmFifo, ::testing::ValuesIn(fifo_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

// zorsample's help is an answer, not a folder to draw into.
TEST(ZorsampleArguments, HelpAnswers)
{
    testing_support::temp_dir dir;
    for (const char *asked : {"--help", "-h"}) {
        auto r = testing_support::run_process(ZORSAMPLE_EXE, {asked});
        EXPECT_EQ(r.status, 0) << asked;
        EXPECT_EQ(r.out,
                  "Usage: zorsample [DIRECTORY] [COUNT]\n"
                  "Draws COUNT (1 to 999, default 3) sample RAW screenshots, PIC001.RAW on,\n"
                  "in DIRECTORY (default the current one).\n")
            << asked;
        EXPECT_EQ(testing_support::listing("."), std::vector<std::string>{}) << asked;
    }
}

}  // namespace

namespace {

// The key that ends the picture counts in the window, but stands for no button:
// d there would show the picture again at once, l or c open a dialog. q still
// ends the program.
TEST_F(ZorrawmTerminal, TheKeyThatEndsThePictureStartsNoButton)
{
    testing_support::write_bytes("PIC001.RAW", halves());
    start();
    load_by_typing("pic001.raw");
    for (const std::string &key : {type("d"), key::alt('d'), type("l"), key::alt('l'), type("c"), key::alt('c')}) {
        SCOPED_TRACE(key);
        click_main(display_place);
        ASSERT_TRUE(term.wait_for([&] { return picture_shown(term); })) << term.screen_text();
        term.send(key);
        expect_window("pic001.raw", "pic001.pcx", "after the picture");
        EXPECT_FALSE(picture_shown(term));
    }
    // In the window, d is Display as before; the q that ends the picture ends the program.
    term.send(type("d"));
    ASSERT_TRUE(term.wait_for([&] { return picture_shown(term); })) << term.screen_text();
    term.send(type("q"));
    EXPECT_EQ(term.wait_exit(), 1);
}

}  // namespace

namespace {

// Until the mouse reports, the terminal shows its own pointer, wherever it is:
// the window has no second one of its own, at the driver's start-up place
// (column 21, row 4) or anywhere. The first report brings it.
TEST_F(ZorrawmTerminal, NoPointerIsDrawnBeforeTheMouseReports)
{
    term.start(ZORRAWM_EXE, {}, xterm);
    const screen window = main_window("", "");
    ASSERT_TRUE(term.wait_for([&] { return at(80, 25).glyph == "\u255D" && at(field_column, pcx_row).bg == 0; }))
        << term.screen_text();
    EXPECT_TRUE(term.wait_for([&] { return grab() == window; })) << differences(window, grab());
    EXPECT_EQ(at(21, 4), (shown{" ", 15, 1}));
    point(rest_column, rest_row);
    EXPECT_TRUE(term.wait_for([&] { return grab() == with_pointer(window, rest_column, rest_row); }))
        << differences(with_pointer(window, rest_column, rest_row), grab());
    EXPECT_EQ(quit(), 1);
}

// The bytes of one key that come apart in time, as over a slow link, are still
// one key while ESCDELAY has not passed: Down in the list, not Escape closing
// the dialog and "[B" typed. A lone Escape acts once it has passed.
TEST_F(ZorrawmTerminal, AKeySplitInTimeIsOneKeyAndALoneEscapeActsAfterESCDELAY)
{
    make_samples(".", 1);
    start({{"ESCDELAY", "1000"}});
    click_main(load_place);
    expect_dialog("Load RAW", "Load");
    term.send(repeat(key::tab, 4));
    ASSERT_TRUE(term.wait_for([&] { return !term.cursor_visible(); })) << "the list has the focus";
    term.send("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    term.send("[B");
    ASSERT_TRUE(term.wait_for([&] { return name_field() == "\\.."; })) << term.screen_text();
    EXPECT_NE(row_text(5).find(" Load RAW "), std::string::npos) << term.screen_text();
    term.send(key::escape);
    ASSERT_TRUE(term.wait_for([&] { return row_text(5).find(" Load RAW ") == std::string::npos; }))
        << term.screen_text();
    EXPECT_EQ(quit(), 1);
}

}  // namespace
