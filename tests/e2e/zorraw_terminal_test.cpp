// zorraw in a real (pseudo-)terminal: the picture is drawn, a key ends it, and
// the terminal is handed back as it was.
#include "support/pty_terminal.h"
#include "support/scripted_input.h"
#include "support/temp_dir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sys/syscall.h>

namespace fs = std::filesystem;
using bytes = std::vector<unsigned char>;
using testing_support::picture_extent;
using testing_support::pty_terminal;
using testing_support::temp_dir;
using testing_support::type;
using testing_support::write_bytes;
namespace key = testing_support::key;

namespace {

const std::vector<std::pair<std::string, std::string>> xterm = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};

// Left half pure red, right half pure blue.
bytes halves()
{
    bytes raw(921600);
    for (size_t p = 0; p < 307200; ++p)
        raw[p * 3 + (p % 640 < 320 ? 0 : 2)] = 0xFF;
    return raw;
}

// The picture's extent on a row: its first column and its width (from 0).
bool picture_shown(const pty_terminal &term) { return term.coloured_cells() > 66 * 24; }

class ZorrawTerminal : public ::testing::Test {
protected:
    void SetUp() override { write_bytes("PIC001.RAW", halves()); }
    temp_dir dir;
    pty_terminal term{25, 80};
};

TEST_F(ZorrawTerminal, PictureShowsUntilAKeyThenTheConversionRuns)
{
    term.start(ZORRAW_EXE, {"pic001", "/d", "/c"}, xterm);
    ASSERT_TRUE(term.wait_for([&] { return picture_shown(term); })) << term.screen_text();
    EXPECT_TRUE(term.alternate_screen());
    EXPECT_FALSE(term.cursor_visible());
    // The picture keeps its shape and its colours, red on the left and blue on
    // the right, and stands in the middle.
    auto [first, width] = picture_extent(term, 10);
    EXPECT_NEAR(width, 25 * 2 * 4 / 3, 2);  // 25 rows of cells twice as high as wide, at 4:3
    EXPECT_NEAR(first, (80 - width) / 2, 1);
    EXPECT_EQ(picture_extent(term, 0), picture_extent(term, 24));  // from the top row to the bottom one
    auto left = term.at(10, first + width / 4), right = term.at(10, first + width * 3 / 4);
    EXPECT_GT(left.bg_red, 200);
    EXPECT_LT(left.bg_blue, 60);
    EXPECT_GT(right.bg_blue, 200);
    EXPECT_LT(right.bg_red, 60);
    EXPECT_FALSE(fs::exists("pic001.pcx"));  // not before the key

    term.send(type("x"));
    EXPECT_EQ(term.wait_exit(), 1);
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());
    std::string screen = term.screen_text();
    EXPECT_NE(screen.find("Converting file 'pic001.raw' to PCX file 'pic001.pcx'"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Conversion Successful"), std::string::npos) << screen;
    EXPECT_TRUE(fs::exists("pic001.pcx"));
}

// The key that ends the picture stays for what runs next, as under DOS, unless
// it would act on the shell by itself: Ctrl-D left there logs the user out.
TEST_F(ZorrawTerminal, APrintableKeyIsLeftForWhatRunsNextAControlKeyIsTaken)
{
    struct {
        const char *name;
        std::string key;
        const char *left;
    } cases[] = {{"printable", type("q"), "q"},
                 {"Ctrl-D", key::ctrl('d'), ""},
                 {"Up", key::up, ""},
                 {"Enter", key::enter, ""},
                 // Either byte a Backspace key sends would rub out what the user types next.
                 {"Backspace", key::backspace, ""},
                 {"Ctrl-H", key::ctrl('h'), ""}};
    for (const auto &c : cases) {
        // A key can be taken only where the system lets a program give the rest
        // of what was typed back (TIOCSTI); where it refuses, every key stays.
        // Asked in the new process, as the program asks it.
        int answer[2];
        ASSERT_EQ(::pipe(answer), 0);
        pty_terminal t(25, 80);
        t.start("/bin/sh",
                {"-c", std::string(ZORRAW_EXE) +
                           R"( pic001 /d; read -r line; s=$?; echo "read [$(printf %s "$line" | cat -v)] $s")"},
                xterm, [&] {
                    char allowed = ::syscall(SYS_ioctl, STDIN_FILENO, TIOCSTI, nullptr) == -1 && errno == EFAULT;
                    (void)::write(answer[1], &allowed, 1);
                    ::close(answer[0]);
                    ::close(answer[1]);
                });
        ::close(answer[1]);
        char allowed = 0;
        ASSERT_EQ(::read(answer[0], &allowed, 1), 1);
        ::close(answer[0]);
        if (!allowed && std::string(c.left) != c.key)
            continue;  // nothing can be taken there: the key stays, as it always did
        // Not before the modes are set: a Backspace on a cooked line would be rubbed out there.
        ASSERT_TRUE(t.wait_for([&] { return picture_shown(t) && t.unechoed(); })) << c.name;
        t.send(c.key);
        ASSERT_TRUE(t.wait_for([&] { return !t.alternate_screen(); })) << c.name;
        t.send(type("rest") + key::enter);
        EXPECT_EQ(t.wait_exit(), 0) << c.name;
        EXPECT_NE(t.screen_text().find("read [" + std::string(c.left) + "rest] 0"), std::string::npos)
            << c.name << "\n"
            << t.screen_text();
    }
}

// Under a job-control shell, as a person runs it: Ctrl-Z hands the shell its
// screen and its modes, and fg brings the picture back whole, keys unechoed.
TEST_F(ZorrawTerminal, SuspendAndResume)
{
    std::string script = std::string("set -m; '") + ZORRAW_EXE +
                         "' pic001 /d; echo stopped-now; read line; fg; echo ended=$?";
    term.start("/bin/bash", {"-c", script}, xterm);
    ASSERT_TRUE(term.wait_for([&] { return picture_shown(term) && term.unechoed(); })) << term.screen_text();
    term.send(key::ctrl('z'));
    ASSERT_TRUE(term.wait_for([&] { return term.screen_text().find("stopped-now") != std::string::npos; }))
        << term.screen_text();
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_TRUE(term.cooked());
    term.send(key::enter);
    EXPECT_TRUE(term.wait_for([&] { return term.alternate_screen() && picture_shown(term) && term.unechoed(); }))
        << term.screen_text();
    EXPECT_FALSE(term.cursor_visible());
    term.send(type("x"));
    ASSERT_TRUE(term.wait_for([&] { return term.screen_text().find("ended=1") != std::string::npos; }))
        << term.screen_text();
    EXPECT_TRUE(term.cooked());
}

// Stopped by a signal no program sees (SIGSTOP), while the shell put its own
// modes back and wrote on the screen: SIGCONT sets the terminal up again and
// draws the picture whole.
TEST_F(ZorrawTerminal, ContinuedAfterAStopItCouldNotSee)
{
    term.start(ZORRAW_EXE, {"pic001", "/d"}, xterm);
    ASSERT_TRUE(term.wait_for([&] { return picture_shown(term) && term.unechoed(); })) << term.screen_text();
    term.signal(SIGSTOP);
    termios shell = term.modes();
    shell.c_lflag |= ECHO | ICANON;
    term.set_modes(shell);
    term.written_elsewhere("\x1b[0m\x1b[2J\x1b[H[1]+  Stopped");
    ASSERT_EQ(term.coloured_cells(), 0);
    term.signal(SIGCONT);
    EXPECT_TRUE(term.wait_for([&] { return picture_shown(term) && term.unechoed(); })) << term.screen_text();
    EXPECT_EQ(term.screen_text().find("Stopped"), std::string::npos) << term.screen_text();
    term.send(type("x"));
    EXPECT_EQ(term.wait_exit(), 1);
    EXPECT_TRUE(term.cooked());
}

// Output to a pipe whose reader has gone ends the program by SIGPIPE, as usual,
// with the terminal on its input handed back in its modes.
TEST_F(ZorrawTerminal, BrokenPipeOutputStillHandsTheTerminalBack)
{
    term.start(ZORRAW_EXE, {"pic001", "/d", "/c"}, xterm, [] {
        int ends[2];
        if (::pipe(ends) == 0) {
            ::close(ends[0]);
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[1]);
        }
        ::signal(SIGPIPE, SIG_DFL);  // as a shell starts a program
    });
    ASSERT_TRUE(term.wait_for([&] { return term.unechoed(); }));  // the key wait: nothing is drawn in a pipe
    term.send(type("x"));
    term.wait_exit();
    EXPECT_TRUE(term.killed_by(SIGPIPE));
    EXPECT_TRUE(term.cooked());
}

// However large the terminal says it is, the picture is no larger than it can
// fill (a cell a pixel across, two down), centred, and the program ends as usual.
TEST_F(ZorrawTerminal, HugeTerminalGetsAPictureOfBoundedSize)
{
    for (auto size : {std::pair{1000, 3000}, std::pair{65535, 65535}}) {
        int rows = size.first, columns = size.second;  // a structured binding is not captured by every compiler
        SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
        pty_terminal t(25, 80);  // what the test reads back; the program is told otherwise
        t.start(ZORRAW_EXE, {"pic001", "/d"}, xterm, [rows, columns] {
            winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
            ::ioctl(STDIN_FILENO, TIOCSWINSZ, &size);
        });
        ASSERT_TRUE(t.wait_for([&] { return t.unechoed(); }, 20000));  // drawn, and waiting for the key
        t.send(type("x"));
        EXPECT_EQ(t.wait_exit(20000), 1);
        EXPECT_FALSE(t.alternate_screen());
        EXPECT_TRUE(t.cursor_visible());
        // Each row of the picture is placed on its own: where tells its size.
        std::set<int> picture_rows, lefts;
        std::regex place("\x1b\\[(\\d+);(\\d+)H");
        const std::string &out = t.output();
        for (auto it = std::sregex_iterator(out.begin(), out.end(), place); it != std::sregex_iterator(); ++it) {
            picture_rows.insert(std::stoi((*it)[1]));
            lefts.insert(std::stoi((*it)[2]));
        }
        ASSERT_EQ(lefts.size(), 1u);
        int width = columns - 2 * (*lefts.begin() - 1);
        EXPECT_NEAR(width, 640, 1);
        EXPECT_EQ(picture_rows.size(), 240u);
        EXPECT_NEAR(*picture_rows.begin() - 1, (rows - 240) / 2, 1);
    }
}

// In a terminal of 256 colours the picture keeps its hues: purple and green
// hills do not turn grey.
TEST_F(ZorrawTerminal, In256ColoursHuesStay)
{
    bytes raw(921600);
    for (size_t p = 0; p < 307200; ++p) {
        bool left = p % 640 < 320;
        raw[p * 3] = left ? 90 : 40;
        raw[p * 3 + 1] = left ? 60 : 90;
        raw[p * 3 + 2] = left ? 110 : 50;
    }
    write_bytes("HILLS.RAW", raw);
    term.start(ZORRAW_EXE, {"hills", "/d"}, {{"TERM", "xterm-256color"}, {"COLORTERM", ""}});
    ASSERT_TRUE(term.wait_for([&] { return picture_shown(term) && term.unechoed(); })) << term.screen_text();
    EXPECT_EQ(term.output().find(";2;"), std::string::npos);  // no true colour
    auto [first, width] = picture_extent(term, 12);
    auto purple = term.at(12, first + width / 4), green = term.at(12, first + width * 3 / 4);
    EXPECT_GT(purple.bg_red, purple.bg_green + 40);
    EXPECT_GT(purple.bg_blue, purple.bg_green + 40);
    EXPECT_GT(green.bg_green, green.bg_red + 40);
    EXPECT_GT(green.bg_green, green.bg_blue + 40);
    term.send(type("x"));
    EXPECT_EQ(term.wait_exit(), 1);
}

// COLORTERM=24bit says true colour as truecolor does: the blocks get 24-bit
// colours (38;2;r;g;b), and where it says nothing, the nearest of 256 (38;5;n).
TEST_F(ZorrawTerminal, BothNamesOfTrueColourGiveIt)
{
    struct {
        const char *colorterm;
        bool truecolor;
    } cases[] = {{"truecolor", true}, {"24bit", true}, {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.colorterm);
        pty_terminal t{25, 80};
        t.start(ZORRAW_EXE, {"pic001", "/d"}, {{"TERM", "xterm-256color"}, {"COLORTERM", c.colorterm}});
        ASSERT_TRUE(t.wait_for([&] { return picture_shown(t) && t.unechoed(); })) << t.screen_text();
        EXPECT_EQ(std::regex_search(t.output(), std::regex("\x1b\\[[34]8;2;\\d+;\\d+;\\d+")), c.truecolor);
        EXPECT_EQ(std::regex_search(t.output(), std::regex("\x1b\\[[34]8;5;\\d+")), !c.truecolor);
        t.send(type("x"));
        EXPECT_EQ(t.wait_exit(), 1);
    }
}

// Inside tmux or screen, variables that come from the terminal outside choose no
// sixels or kitty graphics, which the multiplexer would drop: block symbols show.
TEST_F(ZorrawTerminal, InAMultiplexerTheOuterTerminalChoosesNoGraphics)
{
    const testing_support::environment cases[] = {
        {{"TERM", "tmux-256color"}, {"TMUX", "default,1,0"}, {"KONSOLE_VERSION", "220401"}, {"COLORTERM", "truecolor"}},
        {{"TERM", "screen-256color"}, {"STY", "1.pts-0.host"}, {"TERM_PROGRAM", "WezTerm"}, {"COLORTERM", "truecolor"}},
        {{"TERM", "xterm-256color"}, {"TMUX", "default,1,0"}, {"TERM_PROGRAM", "WezTerm"}, {"COLORTERM", "truecolor"}},
    };
    for (const auto &env : cases) {
        SCOPED_TRACE(env[0].second);
        pty_terminal t{25, 80};
        t.start(ZORRAW_EXE, {"pic001", "/d"}, env);
        EXPECT_TRUE(t.wait_for([&] { return picture_shown(t); })) << t.screen_text();
        EXPECT_EQ(t.output().find("\x1bP"), std::string::npos);   // a sixel picture
        EXPECT_EQ(t.output().find("\x1b_G"), std::string::npos);  // a kitty one
        t.send(type("x"));
        EXPECT_EQ(t.wait_exit(), 1);
    }
}

// The Linux console has 16 colours and no 256-colour sequences: the picture comes
// in the nearest of the 16, not without colour.
TEST_F(ZorrawTerminal, OnTheLinuxConsoleTheSixteenColours)
{
    term.start(ZORRAW_EXE, {"pic001", "/d"}, {{"TERM", "linux"}, {"COLORTERM", ""}});
    ASSERT_TRUE(term.wait_for([&] { return picture_shown(term) && term.unechoed(); })) << term.screen_text();
    EXPECT_EQ(term.output().find(";5;"), std::string::npos);
    EXPECT_EQ(term.output().find(";2;"), std::string::npos);
    auto [first, width] = picture_extent(term, 10);
    auto left = term.at(10, first + width / 4), right = term.at(10, first + width * 3 / 4);
    EXPECT_GT(left.bg_red, left.bg_blue + 100);
    EXPECT_GT(right.bg_blue, right.bg_red + 100);
    term.send(type("x"));
    EXPECT_EQ(term.wait_exit(), 1);
}

TEST_F(ZorrawTerminal, TerminalIsRestoredWhenTerminated)
{
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        pty_terminal t(25, 80);
        t.start(ZORRAW_EXE, {"pic001", "/d", "/c"}, xterm);
        ASSERT_TRUE(t.wait_for([&] { return picture_shown(t); })) << signal_number;
        t.signal(signal_number);
        t.wait_exit();
        EXPECT_TRUE(t.killed_by(signal_number)) << signal_number;
        EXPECT_FALSE(t.alternate_screen()) << signal_number;
        EXPECT_TRUE(t.cursor_visible()) << signal_number;
        EXPECT_FALSE(fs::exists("pic001.pcx")) << signal_number;
    }
}

TEST_F(ZorrawTerminal, MissingPictureLeavesTheTerminalAsItWas)
{
    term.start(ZORRAW_EXE, {"missing", "/d", "/c"}, xterm);
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());
    std::string screen = term.screen_text();
    EXPECT_NE(screen.find("Error: Could not display image 'missing.raw' (Could not open file)!"), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("Converting"), std::string::npos) << screen;
}

}  // namespace
