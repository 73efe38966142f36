// zorrawm stopped and ended by signals, as a shell and a desktop do it: the
// terminal is always handed back, and an ended run still closes its log.
#include "support/pty_terminal.h"
#include "support/scripted_input.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

using testing_support::exec_program;
using testing_support::pty_terminal;
using testing_support::read_text;
using testing_support::temp_dir;
using testing_support::type;
namespace key = testing_support::key;

namespace {

const testing_support::environment xterm = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};

bool shows_window(const pty_terminal &term) { return term.row_text(0).find("ZorRAWM v0.10") != std::string::npos; }
// Whole: down to the buttons' captions.
bool shows_whole_window(const pty_terminal &term)
{
    return shows_window(term) && term.alternate_screen() && term.row_text(21).find("Load") != std::string::npos;
}

bool log_closed() { return read_text("zorrawm.log").find("Closing log file...\r\n") != std::string::npos; }

// The state letter of a process (R, S, T...), or 0 once it is gone.
char state_of(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// A zorrawm process whose parent, process group and session (from /proc) pass
// the test, waited for up to 5 s; -1 when none comes.
template <typename Test>
pid_t find_program(Test passes)
{
    for (int tries = 0; tries < 500; ++tries) {
        for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
            std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::ifstream in(entry.path() / "stat");
            std::string stat;
            std::getline(in, stat);
            size_t close = stat.rfind(')');
            int ppid = 0, group = 0, session = 0;
            char state = 0;
            if (close != std::string::npos && stat.find("(zorrawm)") != std::string::npos &&
                std::sscanf(stat.c_str() + close + 1, " %c %d %d %d", &state, &ppid, &group, &session) == 4 &&
                passes(ppid, session))
                return std::stoi(name);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// The child of the shell: the program it runs in front.
pid_t child_of(pid_t parent)
{
    return find_program([parent](int ppid, int) { return ppid == parent; });
}

// The program in the session, whoever its parent is now, or -1.
pid_t program_in_session(pid_t session)
{
    return find_program([session](int, int its_session) { return its_session == session; });
}

// Clock ticks of CPU the process has used.
long cpu_ticks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stol(field);
        if (i == 15)
            system = std::stol(field);
    }
    return user + system;
}

TEST(ZorrawmSignals, EndingSignalsCloseTheLogAndHandBackTheTerminal)
{
    struct {
        const char *name;
        int signal_number;  // sent to the process, or 0 for Ctrl-C typed
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP},       {"Ctrl-C", 0},
                 {"SIGQUIT", SIGQUIT}, {"SIGALRM", SIGALRM},     {"SIGUSR1", SIGUSR1},
                 {"SIGUSR2", SIGUSR2}, {"SIGXCPU", SIGXCPU},     {"SIGVTALRM", SIGVTALRM},
                 {"SIGPROF", SIGPROF}, {"SIGXFSZ sent", SIGXFSZ}};
    for (const auto &c : cases) {
        temp_dir dir;
        pty_terminal term(25, 80);
        term.start(ZORRAWM_EXE, {}, xterm);
        ASSERT_TRUE(term.wait_for([&] { return shows_window(term); })) << c.name;
        if (c.signal_number)
            term.signal(c.signal_number);
        else
            term.send(key::ctrl('c'));
        EXPECT_EQ(term.wait_exit(), 128 + (c.signal_number ? c.signal_number : SIGINT)) << c.name;
        EXPECT_FALSE(term.alternate_screen()) << c.name;
        EXPECT_TRUE(term.cursor_visible()) << c.name;
        std::string log = read_text("zorrawm.log");
        EXPECT_NE(log.find("Closing log file...\r\n"), std::string::npos) << c.name << ":\n" << log;
    }
}

// A second ending signal that comes before the first is acted on (both wait
// while the program is stopped, and come together as it goes on) is not put
// off again: it ends the program at once, killed by it, the terminal back.
TEST(ZorrawmSignals, ASecondEndingSignalBeforeTheFirstIsActedOnEndsItAtOnce)
{
    temp_dir dir;
    pty_terminal term(25, 80);
    term.start(ZORRAWM_EXE, {}, xterm);
    ASSERT_TRUE(term.wait_for([&] { return shows_whole_window(term) && term.unechoed(); })) << term.screen_text();
    term.signal(SIGSTOP);
    ASSERT_TRUE(term.wait_for([&] { return state_of(term.pid()) == 'T'; }));
    term.signal(SIGTERM);
    term.signal(SIGHUP);
    term.signal(SIGCONT);
    // Which of the two is taken first is the system's choice: the other kills it.
    int status = term.wait_exit();
    EXPECT_TRUE(term.killed_by(SIGTERM) || term.killed_by(SIGHUP)) << "not killed by the second signal: " << status;
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_TRUE(term.cooked());
}

// Under a job-control shell, as a person runs it: Ctrl-Z stops it with the shell's
// screen back, and fg brings the window back whole.
TEST(ZorrawmSignals, SuspendAndResume)
{
    temp_dir dir;
    pty_terminal term(25, 80);
    std::string script = std::string("set -m; '") + ZORRAWM_EXE + "'; echo stopped-now; read line; fg; echo ended=$?";
    term.start("/bin/bash", {"-c", script}, xterm);
    ASSERT_TRUE(term.wait_for([&] { return shows_window(term); })) << term.screen_text();
    term.send(key::ctrl('z'));
    ASSERT_TRUE(term.wait_for([&] { return term.screen_text().find("stopped-now") != std::string::npos; }))
        << term.screen_text();
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());
    term.send(key::enter);  // the shell reads a line with the terminal as it left it: cooked, echoing
    // Whole again: down to the buttons' captions.
    EXPECT_TRUE(term.wait_for([&] {
        return shows_window(term) && term.alternate_screen() && term.row_text(21).find("Load") != std::string::npos;
    })) << term.screen_text();
    EXPECT_FALSE(term.cursor_visible());
    term.send(type("q"));
    ASSERT_TRUE(term.wait_for([&] { return term.screen_text().find("ended=1") != std::string::npos; }))
        << term.screen_text();
}

// In a terminal that speaks the kitty keyboard protocol (it answers the query),
// Ctrl-Z and Ctrl-C come as key sequences, not as the bytes the terminal turns
// into signals: they still suspend it and end it through its exit.
TEST(ZorrawmSignals, CtrlZAndCtrlCAsKittyKeySequences)
{
    temp_dir dir;
    pty_terminal term(25, 80);
    term.answer("\x1b[?u", "\x1b[?1u\x1b[?62;22c");  // the flags, then the device attributes
    std::string script = std::string("set -m; '") + ZORRAWM_EXE + "'; echo stopped-now; read line; fg; echo ended=$?";
    term.start("/bin/bash", {"-c", script}, xterm);
    // Every key as a sequence from now on.
    ASSERT_TRUE(term.wait_for([&] {
        return shows_whole_window(term) && term.output().find("\x1b[>27u") != std::string::npos;
    })) << term.screen_text();
    term.send("\x1b[122;5u");  // Ctrl-Z pressed
    ASSERT_TRUE(term.wait_for([&] { return term.screen_text().find("stopped-now") != std::string::npos; }))
        << term.screen_text();
    EXPECT_FALSE(term.alternate_screen());
    term.send(key::enter);
    ASSERT_TRUE(term.wait_for([&] { return shows_whole_window(term); })) << term.screen_text();
    term.send("\x1b[99;5u\x1b[99;5:3u");  // Ctrl-C pressed and released
    EXPECT_TRUE(term.wait_for([&] { return term.screen_text().find("ended=130") != std::string::npos; }))
        << term.screen_text();
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_TRUE(log_closed()) << read_text("zorrawm.log");
}

// ZORPC_MOUSE=none: the terminal is asked for no mouse reports at all, and a
// click a terminal sends all the same (on Exit) does nothing.
TEST(ZorrawmSignals, WithoutAMouseNoReportsAreAskedForAndClicksDoNothing)
{
    temp_dir dir;
    pty_terminal term(25, 80);
    testing_support::environment env = xterm;
    env.emplace_back("ZORPC_MOUSE", "none");
    term.start(ZORRAWM_EXE, {}, env);
    ASSERT_TRUE(term.wait_for([&] { return shows_whole_window(term) && term.unechoed(); })) << term.screen_text();
    // Exit's caption is at columns 61 to 64 of row 22; pressed, its top left
    // corner (58, 21) would turn blank.
    term.send("\x1b[<0;62;22M");
    EXPECT_FALSE(term.wait_for([&] { return term.at(20, 57).text == " "; }, 1000)) << term.screen_text();
    term.send("\x1b[<0;62;22m");
    // Still running after the release: a key read after it opens a dialog.
    term.send(type("l"));
    EXPECT_TRUE(term.wait_for([&] { return term.row_text(4).find(" Load RAW ") != std::string::npos; }))
        << term.screen_text();
    term.send(key::escape);
    ASSERT_TRUE(term.wait_for([&] { return term.row_text(4).find("Load RAW") == std::string::npos; }))
        << term.screen_text();
    term.send(type("q"));
    EXPECT_EQ(term.wait_exit(), 1);
    for (const char *mode : {"1000", "1002", "1003", "1006"})
        EXPECT_EQ(term.output().find(std::string("\x1b[?") + mode + "h"), std::string::npos) << mode;
}

// With SIGHUP ignored (nohup), the terminal's window closed: the program ends
// through its exit rather than run on for ever, writing nothing more there.
TEST(ZorrawmSignals, ClosedTerminalEndsItEvenWithHangUpIgnored)
{
    temp_dir dir;
    pty_terminal term(25, 80);
    term.start(ZORRAWM_EXE, {}, xterm, [] { ::signal(SIGHUP, SIG_IGN); });
    ASSERT_TRUE(term.wait_for([&] { return shows_window(term); }));
    term.hang_up();
    EXPECT_EQ(term.wait_exit(), 128 + SIGHUP);
    EXPECT_TRUE(log_closed()) << read_text("zorrawm.log");
}

// Started with no terminal at all (input at its end or a pipe, output to a file),
// as from a script: the end of the input ends it as q does, and the signals that
// end it go through its exit, as on a terminal.
TEST(ZorrawmSignals, WithoutATerminalItEndsThroughItsExit)
{
    struct {
        const char *name;
        int signal_number;  // 0: the input ends
        int status;
    } cases[] = {{"end of input", 0, 1},
                 {"SIGTERM", SIGTERM, 128 + SIGTERM},
                 {"SIGINT", SIGINT, 128 + SIGINT},
                 {"SIGHUP", SIGHUP, 128 + SIGHUP}};
    for (const auto &c : cases) {
        temp_dir dir;
        int input[2];
        ASSERT_EQ(::pipe(input), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();  // no controlling terminal
            ::dup2(input[0], 0);
            int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::close(input[1]);
            exec_program(ZORRAWM_EXE, {}, {{"TERM", "xterm"}});
        }
        ::close(input[0]);
        // Running, its window made: its log holds the first entries.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (read_text("zorrawm.log").find("Opened Log File") == std::string::npos &&
               std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (c.signal_number)
            ::kill(pid, c.signal_number);
        else
            ::close(input[1]);
        int status = 0;
        give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::waitpid(pid, &status, WNOHANG) == 0 && ::kill(pid, SIGKILL) == 0) {
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << c.name << ": still running";
        }
        if (c.signal_number)
            ::close(input[1]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << c.name << ": " << status;
        EXPECT_NE(read_text("out.txt").find("ZORRAWM v0.10 - February 1998: Created by Quillan"), std::string::npos)
            << c.name << ":\n"
            << read_text("out.txt");
        EXPECT_TRUE(log_closed()) << c.name << ":\n" << read_text("zorrawm.log");
    }
}

// The failure report (memory exhausted at the start): the report, then the banner,
// status 0, and the terminal handed back clean: its answer to the program's query,
// which comes after the end, is not left for the shell to take as typing.
TEST(ZorrawmSignals, FailureReportThenBannerAndNothingLeftForTheShell)
{
    temp_dir dir;
    pty_terminal term(25, 80);
    term.answer("\x1b[c", "\x1b[?62;22c");
    std::string script = std::string("'") + ZORRAWM_EXE +
                         "'; echo status=$?; if read -r -s -t 1 -n 1 key; then echo leaked; else echo clean; fi";
    testing_support::environment env = xterm;
    env.emplace_back("ZORPC_FARHEAP", "3000");
    term.start("/bin/bash", {"-c", script}, env);
    ASSERT_TRUE(term.wait_for([&] {
        return term.screen_text().find("clean") != std::string::npos ||
               term.screen_text().find("leaked") != std::string::npos;
    })) << term.screen_text();
    std::string screen = term.screen_text();
    EXPECT_NE(screen.find("status=0"), std::string::npos) << screen;
    EXPECT_NE(screen.find("clean"), std::string::npos) << screen;
    EXPECT_NE(screen.find("ZORRAWM v0.10 - February 1998: Created by Quillan"), std::string::npos) << screen;
    const std::string &out = term.output();
    size_t report = out.find("An error has occured.");
    EXPECT_NE(report, std::string::npos);
    EXPECT_LT(report, out.find("Created by Quillan", report == std::string::npos ? 0 : report));
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_TRUE(log_closed()) << read_text("zorrawm.log");
}

// An interactive shell with job control, the program in front of it.
struct job_control_shell {
    temp_dir dir;
    pty_terminal term{25, 80};
    pid_t program = -1;

    void start()
    {
        testing_support::environment env = xterm;
        env.emplace_back("PS1", "$ ");
        term.start("/bin/bash", {"--norc", "--noprofile", "-i"}, env);
        ASSERT_TRUE(term.wait_for([&] { return term.screen_text().find("$") != std::string::npos; }));
        // set -b: the shell tells of a job's stop at once, not at its next prompt.
        term.send(type(std::string("set -b; '") + ZORRAWM_EXE + "'; echo ended=$?") + key::enter);
        ASSERT_TRUE(term.wait_for([&] { return shows_whole_window(term) && term.unechoed(); })) << term.screen_text();
        program = child_of(term.pid());
        ASSERT_GT(program, 0);
    }
    bool in_front() const { return term.foreground() == ::getpgid(program); }
    // In front, the window drawn whole and the keys unechoed, with no key typed.
    bool running_in_front()
    {
        return term.wait_for([&] { return in_front() && shows_whole_window(term) && term.unechoed(); });
    }
    // The shell has the terminal, its screen back, and the program waits stopped.
    bool stopped_behind()
    {
        return term.wait_for([&] {
            return !in_front() && state_of(program) == 'T' && !term.alternate_screen() && term.cursor_visible();
        });
    }
    void ends_with_q()
    {
        term.send(type("q"));
        EXPECT_TRUE(term.wait_for([&] { return term.screen_text().find("ended=1") != std::string::npos; }))
            << term.screen_text();
    }
};

// Ctrl-Z, bg and fg: in the background it touches the terminal not at all but
// stops as it would use it (the shell then has it whole); fg continues it and
// the window is there at once, with no key typed.
TEST(ZorrawmSignals, StoppedSentBehindAndBroughtBackToFront)
{
    job_control_shell shell;
    shell.start();
    shell.term.send(key::ctrl('z'));
    ASSERT_TRUE(shell.stopped_behind()) << shell.term.screen_text();
    shell.term.send(type("bg") + key::enter);
    // Running behind for a while at most: then stopped again as it would use
    // the terminal, the terminal untouched.
    EXPECT_TRUE(shell.term.wait_for([&] {
        std::string screen = shell.term.screen_text();
        size_t sent_behind = screen.find("&\n");
        return sent_behind != std::string::npos && screen.find("Stopped", sent_behind) != std::string::npos;
    })) << shell.term.screen_text();
    EXPECT_TRUE(shell.stopped_behind()) << shell.term.screen_text();
    shell.term.send(type("fg") + key::enter);
    EXPECT_TRUE(shell.running_in_front()) << shell.term.screen_text();
    shell.ends_with_q();
}

// Stop and continue signals back to back, as fast as they can be sent, to the
// program in front of its terminal (in a session of its own, under a parent
// that lets it stop and go on): once it runs, its terminal is in its modes, its
// window drawn, and q ends it.
TEST(ZorrawmSignals, BurstOfStopsAndContinues)
{
    temp_dir dir;
    pty_terminal term(25, 80);
    term.start(ZORRAWM_EXE, {}, xterm, [] {
        pid_t program = ::fork();
        if (program == 0) {
            ::setpgid(0, 0);
            ::signal(SIGTTOU, SIG_IGN);
            ::tcsetpgrp(STDIN_FILENO, ::getpid());
            ::signal(SIGTTOU, SIG_DFL);
            exec_program(ZORRAWM_EXE, {}, xterm);
        }
        ::setpgid(program, program);
        int status = 0;
        while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    });
    ASSERT_TRUE(term.wait_for([&] { return shows_whole_window(term) && term.unechoed(); })) << term.screen_text();
    pid_t program = child_of(term.pid());
    ASSERT_GT(program, 0);
    for (int pair = 0; pair < 2000; ++pair) {
        ::kill(program, SIGTSTP);
        ::kill(program, SIGCONT);
    }
    // A stop taken as the last continue came may leave it stopped, as a stop
    // just after it would: the next continue (fg) goes on from there.
    auto running = [&] {
        if (state_of(program) == 'T')
            ::kill(program, SIGCONT);
        return state_of(program) != 'T' && shows_whole_window(term) && term.unechoed();
    };
    EXPECT_TRUE(term.wait_for(running)) << term.screen_text();
    EXPECT_EQ(term.foreground(), program);
    term.send(type("q"));
    EXPECT_TRUE(term.wait_for([&] {
        if (state_of(program) == 'T')
            ::kill(program, SIGCONT);
        return state_of(program) == 0;
    }));
    EXPECT_EQ(term.wait_exit(), 1);
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.cooked());
}

// Behind the terminal in a group no shell owns (started as "( zorrawm & )"),
// where no stop can be had: it waits for the front, and a SIGWINCH meanwhile
// (sent to it: the terminal tells only its front) does not set it spinning; an
// ending signal still ends it through its exit.
TEST(ZorrawmSignals, OrphanedBehindTheTerminalWaitsThroughAResizeSignal)
{
    temp_dir dir;
    pty_terminal term(25, 80);
    term.start("/bin/sleep", {"60"}, xterm, [] {
        pid_t group_leader = ::fork();
        if (group_leader == 0) {
            ::setpgid(0, 0);
            if (::fork() == 0)
                exec_program(ZORRAWM_EXE, {}, xterm);
            ::_exit(0);  // the program's group has no parent in the session from now on
        }
        while (::waitpid(group_leader, nullptr, 0) < 0 && errno == EINTR) {
        }
    });
    pid_t program = program_in_session(term.pid());
    ASSERT_GT(program, 0);
    ASSERT_TRUE(term.wait_for([] { return read_text("zorrawm.log").find("Opened Log File") != std::string::npos; }))
        << read_text("zorrawm.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into its wait
    EXPECT_NE(term.foreground(), ::getpgid(program));
    long before = cpu_ticks(program);
    ::kill(program, SIGWINCH);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // A spin takes the whole second; a wait, hardly a tick.
    EXPECT_LT(cpu_ticks(program) - before, ::sysconf(_SC_CLK_TCK) / 4);
    EXPECT_FALSE(term.alternate_screen());
    ::kill(program, SIGTERM);
    // Gone, or left to a reaper that is not its parent.
    EXPECT_TRUE(term.wait_for([&] {
        char state = state_of(program);
        return (state == 0 || state == 'Z') && log_closed();
    })) << read_text("zorrawm.log");
}

// How many times the process has waited (given up the processor of its own accord).
long waits_of(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("voluntary_ctxt_switches:"))
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// Sent behind and brought back to the front by another process of its session,
// with no stop and no continue (its group has no parent in the session, so no
// stop can be had): back in front, it sets its modes again and draws its window
// whole, with no key typed.
TEST(ZorrawmSignals, BroughtBackToTheFrontWithoutAContinueDrawsItsWindowAgain)
{
    temp_dir dir;
    pty_terminal term(25, 80);
    // The session's leader hands the front on: SIGUSR1 takes it, SIGUSR2 gives it
    // back to the program's group, SIGTERM ends the leader.
    term.start(ZORRAWM_EXE, {}, xterm, [] {
        sigset_t orders;
        sigemptyset(&orders);
        for (int s : {SIGUSR1, SIGUSR2, SIGTERM})
            sigaddset(&orders, s);
        ::sigprocmask(SIG_BLOCK, &orders, nullptr);
        ::signal(SIGTTOU, SIG_IGN);  // sets the front from behind
        pid_t group = ::fork();
        if (group == 0) {
            ::setpgid(0, 0);
            ::tcsetpgrp(STDIN_FILENO, ::getpid());
            ::signal(SIGTTOU, SIG_DFL);
            ::sigprocmask(SIG_UNBLOCK, &orders, nullptr);
            if (::fork() == 0)
                exec_program(ZORRAWM_EXE, {}, xterm);
            ::_exit(0);  // the program's group has no parent in the session from now on
        }
        ::setpgid(group, group);
        while (::waitpid(group, nullptr, 0) < 0 && errno == EINTR) {
        }
        for (;;) {
            int order = 0;
            ::sigwait(&orders, &order);
            if (order == SIGTERM)
                ::_exit(0);
            ::tcsetpgrp(STDIN_FILENO, order == SIGUSR1 ? ::getpgrp() : group);
        }
    });
    ASSERT_TRUE(term.wait_for([&] { return shows_whole_window(term) && term.unechoed(); })) << term.screen_text();
    pid_t program = program_in_session(term.pid());
    ASSERT_GT(program, 0);
    pid_t group = ::getpgid(program);
    ASSERT_EQ(term.foreground(), group);

    term.signal(SIGUSR1);
    ASSERT_TRUE(term.wait_for([&] { return term.foreground() == term.pid(); }));
    // A key typed before it has seen that it is behind wakes its wait, and its
    // read then fails there: no end of its input.
    term.send(type("x"));
    // It has looked at the terminal since it went behind: it has woken and waited again.
    long waits = waits_of(program);
    ASSERT_TRUE(term.wait_for([&] { return waits_of(program) >= waits + 3; }, 10000));
    EXPECT_NE(state_of(program), 'T');
    // The group in front uses the terminal meanwhile, as a shell would: its modes, its screen.
    termios shell_modes = term.modes();
    shell_modes.c_lflag |= ECHO | ICANON;
    term.set_modes(shell_modes);
    term.written_elsewhere("\x1b[2J\x1b[H$ ");

    term.signal(SIGUSR2);
    ASSERT_TRUE(term.wait_for([&] { return term.foreground() == group; }));
    EXPECT_TRUE(term.wait_for([&] { return shows_whole_window(term) && term.unechoed(); })) << term.screen_text();
    term.send(type("q"));
    EXPECT_TRUE(term.wait_for([&] {
        char state = state_of(program);
        return (state == 0 || state == 'Z') && log_closed();
    })) << read_text("zorrawm.log");
    term.signal(SIGTERM);
    EXPECT_EQ(term.wait_exit(), 0);
}

// Its output to a file, its keys from the terminal: a continue that came with
// no stop before it (kill -CONT) is taken at once, not left to set every wait
// returning, and q still ends it.
TEST(ZorrawmSignals, ContinuedWithOutputToAFileWaitsOn)
{
    temp_dir dir;
    pty_terminal term(25, 80);
    term.start(ZORRAWM_EXE, {}, xterm, [] {
        int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::close(out);
    });
    ASSERT_TRUE(term.wait_for([&] { return term.unechoed(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into its wait
    long before = cpu_ticks(term.pid());
    term.signal(SIGCONT);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // A spin takes the whole second; a wait, hardly a tick.
    EXPECT_LT(cpu_ticks(term.pid()) - before, ::sysconf(_SC_CLK_TCK) / 4);
    term.send(type("q"));
    EXPECT_EQ(term.wait_exit(), 1);
    EXPECT_TRUE(log_closed()) << read_text("zorrawm.log");
}

}  // namespace
