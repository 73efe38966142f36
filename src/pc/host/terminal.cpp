#include "pc/host/terminal.h"

#include "pc/dos/pending_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace pc::terminal {
namespace {

constexpr char enter_sequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[2J";
constexpr char leave_sequence[] = "\x1b[0m\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr char mouse_on[] = "\x1b[?1003h\x1b[?1006h";
constexpr char mouse_off[] = "\x1b[?1006l\x1b[?1003l";
// The kitty keyboard protocol: asked for, then pushed with flags 1 (disambiguate),
// 2 (event types), 8 (all keys as sequences) and 16 (associated text), and popped.
constexpr char keyboard_query[] = "\x1b[?u\x1b[c";
constexpr char keyboard_push[] = "\x1b[>27u";
constexpr char keyboard_pop[] = "\x1b[<u";

// What the terminal has now; read from signal handlers, so plain flags of a lock-free type.
volatile sig_atomic_t in_fullscreen = 0;
volatile sig_atomic_t input_is_raw = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t reporting_mouse = 0;
volatile sig_atomic_t reporting_releases = 0;
volatile sig_atomic_t input_is_full_raw = 0;
volatile sig_atomic_t deferring = 0;
volatile sig_atomic_t requested = 0;
// Set by SIGCONT: the terminal is set up again by the main flow.
volatile sig_atomic_t continued = 0;
// The terminal has hung up: nothing more is written to it.
volatile sig_atomic_t gone = 0;
// An end was taken (or a signal ends the program at once): from then on the
// terminal gets a moment to take what is written, no more, counted from then.
volatile sig_atomic_t ending = 0;
volatile sig_atomic_t stalled = 0;  // the moment has passed: nothing more is written
timespec ending_since{};
// The answer to the last query has not come yet; it is read before the terminal
// goes back, so that the shell does not take it for typing.
volatile sig_atomic_t answer_due = 0;
timespec query_sent{};
// What the program asked for, which a stop or a turn in the background takes
// away for a while (main flow only).
bool want_fullscreen = false, want_raw = false, want_full_raw = false, want_mouse = false, want_releases = false;
bool out_of_front = false;
termios saved_input{};
termios raw_settings{};
bool guards_installed = false;
void (*exit_routine)() = nullptr;
// The action each signal had before the program took it.
struct sigaction found_actions[65];

long long milliseconds(const timespec &t) { return t.tv_sec * 1000LL + t.tv_nsec / 1000000; }

// Async-signal-safe: clock_gettime() only.
void begin_ending()
{
    if (ending)
        return;
    ::clock_gettime(CLOCK_MONOTONIC, &ending_since);
    ending = 1;
}

// While the program ends: written without blocking, and waited for while the
// moment lasts. The terminal's file is shared with the shell, so the writes go
// through a description of its own, opened non-blocking: a signal that ends the
// program meanwhile leaves the shell's as it was. Async-signal-safe.
void write_while_ending(const char *data, size_t size)
{
    constexpr long long moment_ms = 1000;
    static int out = -1;  // opened once, for every write while ending
    if (out < 0)
        out = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (out < 0)
        return;  // nowhere to write without blocking: dropped, as unwritten output may be
    while (size > 0 && !stalled) {
        ssize_t n = ::write(out, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno != EAGAIN)
            break;
        timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        long long left = milliseconds(ending_since) + moment_ms - milliseconds(now);
        if (left <= 0) {
            stalled = 1;
            break;
        }
        pollfd output{out, POLLOUT, 0};
        ::poll(&output, 1, static_cast<int>(left < 50 ? left : 50));
    }
}

// An end asked for and not yet taken drops the rest: the write it interrupts
// (a terminal that takes no output) gives up, and the main flow goes on to its poll.
void write_raw(const char *data, size_t size)
{
    if (ending) {
        if (!gone)
            write_while_ending(data, size);
        return;
    }
    while (size > 0 && !gone && !requested) {
        ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// What was typed while answers were read: kept for the main flow's next read.
char typed_meanwhile[512];
volatile sig_atomic_t typed_length = 0;

void keep_typed(const char *bytes, size_t size)
{
    size_t length = static_cast<size_t>(typed_length);
    for (size_t i = 0; i < size && length < sizeof typed_meanwhile; ++i)
        typed_meanwhile[length++] = bytes[i];
    typed_length = static_cast<sig_atomic_t>(length);
}

// The answers ("CSI ? ... u", then "CSI ? ... c", the last one due) are dropped;
// whatever else comes meanwhile is kept.
// Async-signal-safe: poll(), read() and clock_gettime() only.
void read_answers_due()
{
    if (!answer_due || !input_is_raw)
        return;
    answer_due = 0;
    constexpr int bound_ms = 300;  // from the query: a terminal answers in a few ms
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    long long deadline = milliseconds(query_sent) + bound_ms;
    char answer[32];
    size_t answer_length = 0;
    bool done = false;
    for (long long left = deadline - milliseconds(now); left > 0 && !done;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        int ready = ::poll(&input, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0) {
            char bytes[256];
            ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n; ++i) {
                char c = bytes[i];
                if (done || (answer_length == 0 && c != '\x1b')) {
                    keep_typed(&c, 1);
                    continue;
                }
                answer[answer_length++] = c;
                if (answer_length > 3 && (c == 'c' || c == 'u')) {
                    done = c == 'c';
                    answer_length = 0;
                    continue;
                }
                bool still = answer_length == 1 || (answer_length == 2 && c == '[') ||
                             (answer_length == 3 && c == '?') ||
                             (answer_length > 3 && ((c >= '0' && c <= '9') || c == ';'));
                if (!still || answer_length == sizeof answer) {
                    keep_typed(answer, answer_length);
                    answer_length = 0;
                }
            }
        }
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        left = deadline - milliseconds(now);
    }
    keep_typed(answer, answer_length);
}

// Async-signal-safe: write() and tcsetattr() only.
void restore()
{
    read_answers_due();
    if (reporting_mouse) {
        reporting_mouse = 0;
        write_raw(mouse_off, sizeof mouse_off - 1);
    }
    if (reporting_releases) {
        reporting_releases = 0;
        write_raw(keyboard_pop, sizeof keyboard_pop - 1);
    }
    if (in_fullscreen) {
        in_fullscreen = 0;
        write_raw(leave_sequence, sizeof leave_sequence - 1);
    }
    if (input_is_raw) {
        input_is_raw = 0;
        input_is_full_raw = 0;
        // TCSANOW, not TCSAFLUSH: a key pressed stays for whatever reads next.
        if (!gone)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_input);
    }
}

void forget_wants() { want_fullscreen = want_raw = want_full_raw = want_mouse = want_releases = false; }

// The signals of a fault: a thread that blocks one is ended at once by it, past
// the handlers that put the terminal back.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

void restore_at_exit()
{
    std::fflush(stdout);
    {
        stops_held held;
        forget_wants();
        restore();
    }
    if (void (*routine)() = exit_routine) {
        exit_routine = nullptr;
        routine();
    }
}

// Registered before main, so it runs after every exit handler of the program,
// whenever the terminal was taken: what they print still reaches the text screen.
[[maybe_unused]] const int restore_registered = std::atexit(restore_at_exit);

// The signal ends the program: after the terminal is back, a handler that was
// there before ours (a clean-up of its own, a checker's crash report) runs, in
// either of its forms, then the signal's default.
void restore_and_reraise(int signal_number, siginfo_t *info, void *context)
{
    begin_ending();
    restore();
    const struct sigaction &before = found_actions[signal_number];
    if (before.sa_flags & SA_SIGINFO)
        before.sa_sigaction(signal_number, info, context);
    else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN)
        before.sa_handler(signal_number);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void note_resize(int) { resized = 1; }

void on_termination(int signal_number, siginfo_t *info, void *context)
{
    if (signal_number == SIGXFSZ && from_size_limit(info))
        return;  // the write past the limit fails instead, as on a full disk
    if (deferring && !requested) {
        requested = signal_number;
        return;
    }
    restore_and_reraise(signal_number, info, context);
}

void install(int signal_number, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    if (signal_number == SIGTSTP || signal_number == SIGCONT) {
        sigaddset(&action.sa_mask, SIGTSTP);
        sigaddset(&action.sa_mask, SIGCONT);
    }
    action.sa_flags = flags;
    ::sigaction(signal_number, &action, nullptr);
}

// Takes the signal, unless it was ignored when the program started (nohup, a
// job started in the background): that one stays ignored, but for a crash.
bool taken(int signal_number, bool crash)
{
    struct sigaction &before = found_actions[signal_number];
    ::sigaction(signal_number, nullptr, &before);
    return crash || before.sa_handler != SIG_IGN || before.sa_flags & SA_SIGINFO;
}

void take(int signal_number, void (*handler)(int), int flags)
{
    if (taken(signal_number, false))
        install(signal_number, handler, flags);
}

// With the signal's details, to hand them on to a handler found that wants them.
void take(int signal_number, void (*handler)(int, siginfo_t *, void *), int flags, bool crash = false)
{
    if (!taken(signal_number, crash))
        return;
    struct sigaction action {};
    action.sa_sigaction = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags | SA_SIGINFO;
    ::sigaction(signal_number, &action, nullptr);
}

bool in_foreground()
{
    pid_t group = ::tcgetpgrp(STDIN_FILENO);
    if (group < 0)
        group = ::tcgetpgrp(STDOUT_FILENO);
    return group < 0 || group == ::getpgrp();
}

// A signal handler: the terminal goes back before the program stops. Setting it
// up again is left to the main flow (hold_terminal), which knows whether the
// program is in front when it goes on.
void on_stop(int)
{
    int saved_errno = errno;
    restore();
    install(SIGTSTP, SIG_DFL, 0);
    ::raise(SIGTSTP);  // held until unblocked, just below
    // A continue that came since this stop was delivered waits, held back too:
    // it has ended the stop already, so the stop still held is dropped (as an
    // ignored signal is), or it would outlast it. One that comes later drops it itself.
    sigset_t pending;
    if (::sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1) {
        install(SIGTSTP, SIG_IGN, 0);
        install(SIGTSTP, SIG_DFL, 0);
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stopped here until continued
    install(SIGTSTP, on_stop, SA_RESTART);
    // Continued, or never stopped: the system drops the stop of a group no
    // job-control shell is above (an orphaned one). Either way the terminal, put
    // back above, is taken again at once.
    continued = 1;
    errno = saved_errno;
}

void on_continue(int) { continued = 1; }

bool stopping_allowed()
{
    struct sigaction action;
    sigset_t blocked;
    return ::sigaction(SIGTTOU, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO) &&
           action.sa_handler == SIG_DFL && ::sigprocmask(SIG_BLOCK, nullptr, &blocked) == 0 &&
           !sigismember(&blocked, SIGTTOU);
}

void set_up_again()
{
    stops_held held;
    if (want_raw) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw_settings);
        input_is_raw = 1;
        input_is_full_raw = want_full_raw ? 1 : 0;
    }
    if (want_fullscreen) {
        in_fullscreen = 1;
        write_raw(enter_sequence, sizeof enter_sequence - 1);  // the shell may have written on it
    }
    if (want_mouse && in_fullscreen) {
        reporting_mouse = 1;
        write_raw(mouse_on, sizeof mouse_on - 1);
    }
    if (want_releases && in_fullscreen) {
        reporting_releases = 1;
        write_raw(keyboard_push, sizeof keyboard_push - 1);
    }
    resized = 1;  // the screen was cleared: the next frame is whole
}

void take_if_default(int signal_number)
{
    struct sigaction found;
    if (::sigaction(signal_number, nullptr, &found) == 0 && !(found.sa_flags & SA_SIGINFO) &&
        found.sa_handler == SIG_DFL)
        take(signal_number, on_termination, 0);
}

void install_guards()
{
    if (guards_installed)
        return;
    guards_installed = true;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ})
        take(s, on_termination, 0);
    // Every other signal that ends a program by default, unless the program has a
    // use for it (a handler of its own).
    for (int s : {SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSTKFLT})
        take_if_default(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX && s < 65; ++s)
        take_if_default(s);
    // SIGPIPE too: output to a pipe whose reader has gone ends the program with
    // the terminal on standard input in raw mode otherwise.
    for (int s : {SIGPIPE, SIGTRAP, SIGSYS})
        take(s, restore_and_reraise, SA_RESETHAND);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        take(s, restore_and_reraise, SA_RESETHAND, true);
    // These three leave the program running: a write they came in the middle of
    // (to a slow FIFO, say) goes on instead of failing.
    install(SIGWINCH, note_resize, SA_RESTART);
    // Each holds the other back while it runs: a continue comes to a stop's
    // handler as a pending signal it can see, and a stop waits for the
    // continue's handler before it.
    take(SIGTSTP, on_stop, SA_RESTART);
    install(SIGCONT, on_continue, SA_RESTART);
}

}  // namespace

stops_held::stops_held()
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_BLOCK, &stop, &before_);
}

stops_held::~stops_held() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

sigset_t main_flow_signals()
{
    sigset_t set;
    sigfillset(&set);
    for (int s : fault_signals)
        sigdelset(&set, s);
    return set;
}

bool is_output_terminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool is_input_terminal() { return ::isatty(STDIN_FILENO) == 1; }

bool hold_terminal()
{
    if (gone)
        return false;
    if (!want_fullscreen && !want_raw)
        return true;
    if (!in_foreground()) {
        out_of_front = true;
        if (stopping_allowed())
            ::kill(0, SIGTTOU);  // stopped here until fg continues it
        if (!in_foreground())
            return false;
    }
    if (continued || out_of_front) {
        continued = 0;
        out_of_front = false;
        set_up_again();
    }
    return true;
}

void enter_fullscreen()
{
    install_guards();
    std::fflush(stdout);  // what the program printed before comes first
    want_fullscreen = true;
    if (!hold_terminal() || in_fullscreen)
        return;
    stops_held held;
    in_fullscreen = 1;
    write_raw(enter_sequence, sizeof enter_sequence - 1);
}

void leave_fullscreen()
{
    std::fflush(stdout);
    stops_held held;
    forget_wants();
    restore();
}

void raw_input(bool full)
{
    if (input_is_raw && (input_is_full_raw || !full))
        return;
    if (!want_raw) {
        if (::tcgetattr(STDIN_FILENO, &saved_input) != 0)
            return;
        install_guards();
    }
    termios raw = saved_input;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    if (full) {
        // Ctrl-C stays a signal, so the program can always be stopped.
        raw.c_lflag &= static_cast<tcflag_t>(~IEXTEN);
        raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP));
    }
    // A read never waits: one whose input was flushed since the poll (by a
    // Ctrl-Z typed then) finds nothing and returns at once.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    raw_settings = raw;
    want_raw = true;
    want_full_raw = full;
    // In the background the modes wait until the program is in front again.
    if (!hold_terminal() || (input_is_raw && (input_is_full_raw || !full)))
        return;
    stops_held held;
    input_is_raw = 1;
    input_is_full_raw = full ? 1 : 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void mouse_reports(bool on)
{
    want_mouse = on;
    if (on == (reporting_mouse != 0) || !in_fullscreen)
        return;
    stops_held held;
    reporting_mouse = on ? 1 : 0;
    if (on)
        write_raw(mouse_on, sizeof mouse_on - 1);
    else
        write_raw(mouse_off, sizeof mouse_off - 1);
}

void query_keyboard_protocol()
{
    stops_held held;
    ::clock_gettime(CLOCK_MONOTONIC, &query_sent);
    answer_due = 1;
    write_raw(keyboard_query, sizeof keyboard_query - 1);
}

void answer_received() { answer_due = 0; }

std::string take_typed_meanwhile()
{
    if (!typed_length)
        return {};
    stops_held held;
    std::string typed(typed_meanwhile, static_cast<size_t>(typed_length));
    typed_length = 0;
    return typed;
}

void report_key_releases()
{
    want_releases = true;
    if (reporting_releases || !in_fullscreen)
        return;
    stops_held held;
    reporting_releases = 1;
    write_raw(keyboard_push, sizeof keyboard_push - 1);
}

void lost()
{
    gone = 1;
    forget_wants();
    reporting_mouse = 0;
    reporting_releases = 0;
    in_fullscreen = 0;
    input_is_raw = 0;
    input_is_full_raw = 0;
    answer_due = 0;
}

bool input_hung_up()
{
    termios modes;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return gone || ::tcgetattr(STDIN_FILENO, &modes) != 0 ||
           (::poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)));
}

void at_normal_exit(void (*routine)())
{
    install_guards();
    exit_routine = routine;
}

void defer_termination()
{
    install_guards();
    deferring = 1;
}

int termination_requested()
{
    int signal_number = requested;
    if (!signal_number)
        return 0;
    begin_ending();
    deferring = 0;  // while the program ends, another signal ends it at once
    requested = 0;  // and an exit handler that polls does not end it twice
    return signal_number;
}

void suspend() { ::raise(SIGTSTP); }

namespace {

// The bytes of the first key in what was typed: a key sequence (Escape, then
// CSI or SS3 parameters and a final byte, or one character with Alt), or one byte.
size_t first_key_length(const std::string &typed)
{
    if (typed[0] != '\x1b' || typed.size() == 1)
        return 1;
    if (typed[1] != '[' && typed[1] != 'O')
        return typed[1] == '\x1b' ? 1 : 2;
    size_t end = 2;
    while (end < typed.size() && static_cast<unsigned char>(typed[end]) >= 0x20 &&
           static_cast<unsigned char>(typed[end]) < 0x40)
        ++end;
    return end < typed.size() ? end + 1 : end;
}

// Whether typed input can be given back to the terminal (TIOCSTI): systems may
// refuse it. Asked with no byte to give, so nothing is given; the system call
// itself, as a checking run-time would look into the missing byte.
bool can_give_back_input() { return ::syscall(SYS_ioctl, STDIN_FILENO, TIOCSTI, nullptr) == -1 && errno == EFAULT; }

}  // namespace

void take_control_key()
{
    if (!input_is_raw || input_is_full_raw)
        return;  // only keys that were looked at, not read, wait here
    int waiting = 0;
    if (::ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting <= 0 || !can_give_back_input())
        return;
    // A terminal gives no look at a byte without reading it: all that waits is
    // read, and all but a control key goes back, in its order.
    std::string typed;
    char bytes[4096];
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (::poll(&input, 1, 0) > 0 && (input.revents & POLLIN)) {
        ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        typed.append(bytes, static_cast<size_t>(n));
    }
    if (typed.empty())
        return;
    unsigned char first = static_cast<unsigned char>(typed[0]);
    size_t keep_from = first < 0x20 || first == 0x7F ? first_key_length(typed) : 0;
    for (size_t i = keep_from; i < typed.size(); ++i)
        ::ioctl(STDIN_FILENO, TIOCSTI, &typed[i]);
}

size window_size()
{
    size s;
    winsize w{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0 && w.ws_row > 0) {
        s.columns = w.ws_col;
        s.rows = w.ws_row;
        s.cell_width = w.ws_xpixel / w.ws_col;
        s.cell_height = w.ws_ypixel / w.ws_row;
    }
    return s;
}

bool take_resized()
{
    bool was = resized != 0;
    resized = 0;
    return was;
}

bool resize_pending()
{
    // Only where the next frame would take it: behind, it waits for the front.
    return resized && !gone && (!(want_fullscreen || want_raw) || in_foreground());
}
bool termination_pending() { return requested != 0; }
bool continue_pending()
{
    // Only where hold_terminal would take it: elsewhere it would stay pending.
    return continued && !gone && (want_fullscreen || want_raw) && in_foreground();
}

void write_out(const char *data, size_t size)
{
    stops_held held;
    write_raw(data, size);
}

bool truecolor()
{
    const char *colorterm = std::getenv("COLORTERM");
    return colorterm && (!std::strcmp(colorterm, "truecolor") || !std::strcmp(colorterm, "24bit"));
}

}  // namespace pc::terminal
