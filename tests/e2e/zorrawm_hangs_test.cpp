// The ways the programs could hang or leave the terminal broken: a stop that
// does not happen, a terminal that reads nothing, one that takes no output, an
// input at its end, a log that is a FIFO, the picture library's threads.
#include "support/pty_terminal.h"
#include "support/run_process.h"
#include "support/scripted_input.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>

using testing_support::pty_terminal;
using testing_support::read_text;
using testing_support::run_process;
using testing_support::temp_dir;
using testing_support::type;
namespace key = testing_support::key;

namespace {

const testing_support::environment xterm = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};
constexpr char enter_screen[] = "\x1b[?1049h", leave_screen[] = "\x1b[?1049l";

bool shows_window(const pty_terminal &term) { return term.row_text(0).find("ZorRAWM v0.10") != std::string::npos; }
// Whole: down to the buttons' captions, the keys unechoed.
bool running_whole(const pty_terminal &term)
{
    return shows_window(term) && term.alternate_screen() && term.row_text(21).find("Load") != std::string::npos &&
           term.unechoed();
}

bool log_closed() { return read_text("zorrawm.log").find("Closing log file...\r\n") != std::string::npos; }

// Started straight in the terminal (forkpty), zorrawm leads its own session: no
// job-control shell is above it, as for a tmux pane's own command or script -c.
// Its group is orphaned, and the system drops a stop sent to it.
TEST(ZorrawmHangs, AStopThatDoesNotHappenTakesTheTerminalBackAtOnce)
{
    struct {
        const char *name;
        std::string typed;  // or SIGTSTP sent
    } cases[] = {{"Ctrl-Z", key::ctrl('z')}, {"SIGTSTP", ""}};
    for (const auto &c : cases) {
        temp_dir dir;
        pty_terminal term(25, 80);
        term.start(ZORRAWM_EXE, {}, xterm);
        ASSERT_TRUE(term.wait_for([&] { return running_whole(term); })) << c.name << "\n" << term.screen_text();
        size_t before = term.output().size();
        if (c.typed.empty())
            term.signal(SIGTSTP);
        else
            term.send(c.typed);
        // Handed back for the stop, then taken again and drawn whole, with no key typed.
        ASSERT_TRUE(term.wait_for([&] {
            size_t left = term.output().find(leave_screen, before);
            return left != std::string::npos && term.output().find(enter_screen, left) != std::string::npos &&
                   running_whole(term);
        })) << c.name
            << "\n"
            << term.screen_text();
        term.send(type("q"));
        EXPECT_EQ(term.wait_exit(), 1) << c.name;
        EXPECT_TRUE(term.cooked()) << c.name;
    }
}

// A read of nothing from a terminal that is still there, as a Ctrl-D typed while
// the terminal is cooked (here by someone else) gives: the program runs on and
// takes the q that comes next.
TEST(ZorrawmHangs, ANothingReadFromALiveTerminalIsNoHangUp)
{
    temp_dir dir;
    pty_terminal term(25, 80);
    term.start(ZORRAWM_EXE, {}, xterm);
    ASSERT_TRUE(term.wait_for([&] { return running_whole(term); })) << term.screen_text();
    termios cooked = term.modes();
    cooked.c_lflag |= ICANON | ECHO;
    term.set_modes(cooked);
    term.send("\x04q\n");  // Ctrl-D, then a line of q
    EXPECT_EQ(term.wait_exit(), 1);
    EXPECT_TRUE(log_closed()) << read_text("zorrawm.log");
}

// The system call a process is in (from /proc), or -1 while it runs or where
// the system does not tell.
long system_call_of(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    return in >> number ? number : -1;
}

// Whether the process has ended, leaving it to be waited for.
bool ended(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// The terminal's reader pauses: output queued (here written on the program's
// terminal beside it, as NULs, which show as nothing) fills the terminal, and
// the program's next write waits. An ending signal ends it all the same,
// through its exit, with the terminal's modes put back; what it could not
// write is dropped.
TEST(ZorrawmHangs, EndingSignalsEndItWhileTheTerminalTakesNoOutput)
{
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(signal_number);
        temp_dir dir;
        pty_terminal term(25, 80);
        term.start(ZORRAWM_EXE, {}, xterm);
        ASSERT_TRUE(term.wait_for([&] { return running_whole(term); })) << term.screen_text();
        int output = ::open(("/proc/" + std::to_string(term.pid()) + "/fd/1").c_str(),
                            O_WRONLY | O_NONBLOCK | O_NOCTTY);
        ASSERT_GE(output, 0);
        char nothing[4096] = {};
        while (::write(output, nothing, sizeof nothing) > 0) {
        }
        EXPECT_EQ(errno, EAGAIN);
        ::close(output);
        // A new size draws the whole window again: the write it takes waits
        // (seen where the system tells which call a process is in). Nothing
        // is read meanwhile.
        term.resize(30, 100);
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (system_call_of(term.pid()) != SYS_write && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        term.signal(signal_number);
        give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ended(term.pid()) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(ended(term.pid()));
        EXPECT_EQ(term.wait_exit(), 128 + signal_number);
        EXPECT_TRUE(term.cooked());
        EXPECT_TRUE(log_closed()) << read_text("zorrawm.log");
    }
}

// Its window in the terminal, its input from /dev/null: the end of the input
// ends it as q does.
TEST(ZorrawmHangs, InputAtItsEndBesideATerminalEndsItAsQDoes)
{
    temp_dir dir;
    pty_terminal term(25, 80);
    term.start(ZORRAWM_EXE, {}, xterm, [] {
        int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, STDIN_FILENO);
        ::close(none);
    });
    EXPECT_EQ(term.wait_exit(), 1) << term.screen_text();
    EXPECT_NE(term.output().find("ZorRAWM v0.10"), std::string::npos);
    EXPECT_TRUE(log_closed()) << read_text("zorrawm.log");
    EXPECT_TRUE(term.cooked());
}

// A log that is a FIFO no one reads blocks neither program: it is left out, as
// an unwritable one is, and the program does its work.
TEST(ZorrawmHangs, ALogThatIsAFifoIsLeftOut)
{
    {
        temp_dir dir;
        ASSERT_EQ(::mkfifo("zorraw.log", 0644), 0);
        testing_support::process_options options;
        options.time_limit = std::chrono::seconds(30);
        ASSERT_EQ(run_process(ZORSAMPLE_EXE, {".", "1"}).status, 0);
        auto r = run_process(ZORRAW_EXE, {"pic001", "/c"}, options);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(std::filesystem::exists("pic001.pcx")) << r.out;
    }
    {
        temp_dir dir;
        ASSERT_EQ(::mkfifo("zorrawm.log", 0644), 0);
        pty_terminal term(25, 80);
        term.start(ZORRAWM_EXE, {}, xterm);
        ASSERT_TRUE(term.wait_for([&] { return running_whole(term); })) << term.screen_text();
        term.send(type("q"));
        EXPECT_EQ(term.wait_exit(), 1);
    }
}

// The signals each thread of a process but its first blocks, from /proc (a
// thread that ends meanwhile is left out).
std::vector<std::pair<std::string, uint64_t>> blocked_by_threads(pid_t pid)
{
    std::vector<std::pair<std::string, uint64_t>> found;
    std::error_code ignored;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto &entry : std::filesystem::directory_iterator(tasks, ignored)) {
        std::string thread = entry.path().filename();
        if (thread == std::to_string(pid))
            continue;
        std::ifstream in(entry.path() / "status");
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("SigBlk:"))
                found.emplace_back(thread, std::stoull(line.substr(7), nullptr, 16));
    }
    return found;
}

// The picture library renders in threads of its own: each blocks every signal
// the program takes on its main flow (those it defers too, SIGQUIT and SIGUSR1
// among them), or one taken there would not wake the main flow's wait.
TEST(ZorrawmHangs, ThePictureLibrarysThreadsTakeNoSignalOfTheMainFlow)
{
    temp_dir dir;
    // Red on the left, blue on the right, to tell the picture from the window.
    std::vector<unsigned char> raw(921600);
    for (size_t p = 0; p < 307200; ++p)
        raw[p * 3 + (p % 640 < 320 ? 0 : 2)] = 0xFF;
    testing_support::write_bytes("PIC001.RAW", raw);
    pty_terminal term(25, 80);
    testing_support::environment env = xterm;
    env.emplace_back("ZORPC_MOUSE", "none");
    term.start(ZORRAWM_EXE, {}, env);
    ASSERT_TRUE(term.wait_for([&] { return running_whole(term); })) << term.screen_text();
    term.send(key::alt('l'));
    ASSERT_TRUE(term.wait_for([&] { return term.row_text(4).find("Load RAW") != std::string::npos; }))
        << term.screen_text();
    term.send(key::tab + type("pic001.raw") + key::enter);
    ASSERT_TRUE(term.wait_for([&] { return term.row_text(11).find("pic001.raw") != std::string::npos; }))
        << term.screen_text();
    term.send(type("d"));
    ASSERT_TRUE(term.wait_for([&] {
        testing_support::cell left = term.at(12, 16), right = term.at(12, 49);
        return left.bg_red > 200 && left.bg_blue < 60 && right.bg_blue > 200 && right.bg_red < 60;
    })) << term.screen_text();
    std::vector<std::pair<std::string, uint64_t>> threads;
    ASSERT_TRUE(term.wait_for([&] { return !(threads = blocked_by_threads(term.pid())).empty(); }))
        << "the picture was drawn with no thread of its own";
    for (const auto &[thread, blocked] : threads) {
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
                      SIGWINCH, SIGTSTP, SIGCONT})
            EXPECT_TRUE(blocked >> (s - 1) & 1) << "thread " << thread << ", signal " << s;
    }
    term.send(key::space + type("q"));
    EXPECT_EQ(term.wait_exit(), 1);
}

}  // namespace
