#include "pc/host/host.h"

#include "pc/bios/bios_keyboard.h"
#include "pc/bios/interrupts.h"
#include "pc/bios/interval_timer.h"
#include "pc/bios/keyboard_controller.h"
#include "pc/bios/mouse_driver.h"
#include "pc/host/escape_wait.h"
#include "pc/host/input_decoder.h"
#include "pc/host/picture.h"
#include "pc/host/terminal.h"
#include "pc/host/terminfo.h"
#include "pc/host/text_view.h"
#include "pc/hw/text_screen.h"
#include "pc/hw/video_card.h"
#include "pc/rtl/conio.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <poll.h>
#include <string>
#include <time.h>
#include <unistd.h>

namespace pc::host {
namespace {

// What a read gets at the end of input, as DOS gave Ctrl-Z for redirected input.
constexpr keyboard_controller::key end_of_input{0x1A, 0x2C, 0, false, false};
// Set once that Ctrl-Z has been given, so that it can be told from a typed one.
bool end_of_input_given = false;
// The Ctrl-Z has no scan code and would go into the BIOS buffer at once, ahead
// of the keys read with the end: it comes at a later wait, when they are read.
void give_end_of_input()
{
    keyboard_controller::deliver();
    if (bios_keyboard::available())
        return;
    end_of_input_given = true;
    keyboard_controller::press(end_of_input);
}

struct choice {
    bool draw;      // standard output is a terminal we may take over
    bool raw_keys;  // standard input is a terminal
    bool unfit;     // standard output is a terminal that cannot be drawn on
};

bool headless_forced = false;

// Input the tests hold back for the program's next wait.
std::deque<std::function<void()>> &queued_input()
{
    static std::deque<std::function<void()>> q;
    return q;
}
bool input_was_queued = false;
long waits_without_input = 0;
// A key test came since the last mouse event query.
bool key_tested = false;

choice chosen()
{
    static const choice found = [] {
        const char *setting = std::getenv("ZORPC_HOST");
        bool headless = setting && !std::strcmp(setting, "headless");
        bool output = !headless && terminal::is_output_terminal();
        bool fit = output && terminfo::found().addressable;
        return choice{fit, !headless && terminal::is_input_terminal(), output && !fit};
    }();
    return headless_forced ? choice{false, false, false} : found;
}

// A terminal that cannot be drawn on: a picture is not shown (the key still
// ends it, as without a terminal), and the text screen, which is the whole
// program, ends it with status 0, as its other failures do.
void refuse_unfit_terminal(bool text_screen)
{
    static bool said = false;
    if (said && !text_screen)
        return;
    said = true;
    std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name,
                 terminfo::unfit_reason(terminfo::found(), std::getenv("TERM")).c_str(),
                 text_screen ? "it needs a terminal that can (xterm, linux, tmux)" : "the picture is not shown");
    if (text_screen)
        std::exit(0);
}

// The text screen has taken over the terminal.
bool text_screen_shown = false;
input_decoder &decoder()
{
    static input_decoder d;
    return d;
}
std::chrono::steady_clock::time_point last_input;
FILE *real_stdout = nullptr;

// Waits still to come that must not block, as the program has yet to act on
// input that came (see nothing_to_do).
int unsettled_waits = 0;

// Keys the keyboard holds before input is left in the terminal.
constexpr size_t most_waiting = 256;

// keys_may_drop: keys that find the keyboard full are lost, as on a PC, so that
// the mouse events behind them still come through.
void dispatch(const std::vector<input_event> &events, bool keys_may_drop = false)
{
    if (!events.empty())
        unsettled_waits = 2;
    for (const input_event &e : events) {
        if (keys_may_drop && e.type == input_event::key && e.k.stroke != key_press::up &&
            keyboard_controller::backlog() > most_waiting)
            continue;
        if (e.type == input_event::keyboard_protocol) {
            terminal::report_key_releases();
            decoder().report_releases(true);
        } else if (e.type == input_event::device_attributes) {
            terminal::answer_received();
            picture::terminal_answered(e.sixels);
        } else if (e.type == input_event::key) {
            keyboard_controller::key k{e.k.ascii, e.k.code, e.k.make, e.k.grey, e.k.shift, e.k.stores};
            if (e.k.stroke == key_press::tap) {
                keyboard_controller::press(k);
            } else if (e.k.stroke == key_press::up) {
                keyboard_controller::key_up(k);
            } else {
                // With every key reported, Ctrl-C no longer reaches the terminal's
                // own interrupt: raise it here, so the program can still be stopped.
                if (k.ascii == 3 && e.k.stroke == key_press::down)
                    ::raise(SIGINT);
                if (k.ascii == 26 && e.k.stroke == key_press::down) {
                    terminal::suspend();
                    continue;
                }
                keyboard_controller::key_down(k);
            }
        } else {
            mouse_driver::moved_to(e.m.column, e.m.row);
            if (e.m.action != mouse_report::motion)
                mouse_driver::button(e.m.button, e.m.action == mouse_report::press);
        }
    }
}

// A wait of the headless host: the next piece the test queued, if any.
void take_queued_input()
{
    if (queued_input().empty()) {
        if (input_was_queued && ++waits_without_input > 1000000) {
            std::fprintf(stderr, "zorpc: the program still waits for input after the queued input ran out\n");
            std::abort();
        }
        return;
    }
    waits_without_input = 0;
    std::function<void()> next = std::move(queued_input().front());
    queued_input().pop_front();
    next();
}

// A wait for input lasts until something can change: input, a signal, or the
// next event due. The programs poll in loops, so a wait that returned sooner
// would only come round again.
//
// But a loop may read the mouse before it waits in the key test and act on what it
// read after it, and input can come at any call of a pass, after the loop read
// the mouse's position and before it took the events: the pass after the next
// wait is the first sure to act on it, so neither that wait nor the one after
// blocks. A pass that took a key or a mouse event acts on it after its wait, and
// one event a pass may leave more for the next: that wait does not block either.
// Only a loop that has found nothing for a while waits for what is next.
bool nothing_to_do()
{
    static uint32_t keys_seen = 0, mouse_seen = 0;
    uint32_t keys = bios_keyboard::entries_read(), mouse = mouse_driver::events_reported();
    bool quiet = unsettled_waits == 0 && keys == keys_seen && mouse == mouse_seen;
    if (unsettled_waits > 0)
        --unsettled_waits;
    keys_seen = keys;
    mouse_seen = mouse;
    return quiet;
}

int64_t wait_limit() { return nothing_to_do() ? ns_to_timer_interrupt() : 0; }

int64_t sooner(int64_t a, int64_t b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

// poll() for up to timeout_ns (-1: until input or a signal). The signals
// that ask for something are held off from the check to the wait, so that one
// coming just before it wakes the wait rather than waiting behind it. A stop
// wakes it even where the caller holds stops back around it.
int wait_for(pollfd *fds, nfds_t count, int64_t timeout_ns)
{
    if (timeout_ns == 0)
        return ::poll(fds, count, 0);
    sigset_t wake = terminal::main_flow_signals(), before;
    ::sigprocmask(SIG_BLOCK, &wake, &before);
    sigset_t during = before;
    sigdelset(&during, SIGTSTP);
    int ready = 0;
    if (!terminal::termination_pending() && !terminal::continue_pending() &&
        !(chosen().draw && terminal::resize_pending())) {
        timespec limit{static_cast<time_t>(timeout_ns / 1000000000), static_cast<long>(timeout_ns % 1000000000)};
        ready = ::ppoll(fds, count, timeout_ns < 0 ? nullptr : &limit, &during);
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    return ready;
}

// Reads what standard input holds, waiting for the first byte with wait (until
// the next event due); false at its end.
bool input_ended = false;

// The terminal the program runs in has hung up (closed, or its window gone): it
// ends through its exit, as a SIGHUP would end it, writing nothing more there.
// (A read in the background fails too, where no stop can be had: that one waits.)
void terminal_gone()
{
    if (!terminal::hold_terminal())
        return;
    terminal::lost();
    std::exit(128 + SIGHUP);
}

// A wait that no input can end (at the end of input, with the keyboard full)
// still ends within a second, so that a loop that goes on regardless neither
// spins nor stops for good.
constexpr int64_t blind_wait_ns = 1000000000;

// for_mouse: a loop that polls the mouse alone (a frame drag) waits on it, so
// input is read even while the keyboard is full.
bool read_input(bool wait, bool for_mouse = false)
{
    int64_t timeout = wait ? wait_limit() : 0;
    if (input_ended) {
        wait_for(nullptr, 0, sooner(timeout, blind_wait_ns));  // nothing more will come
        return false;
    }
    // While the program is behind, keys wait in the keyboard and the rest in the
    // pipe or the terminal, so that long input is neither lost nor held in memory.
    if (!for_mouse && keyboard_controller::backlog() > most_waiting) {
        wait_for(nullptr, 0, sooner(timeout, blind_wait_ns));  // a loop that takes no keys
        return true;
    }
    // In the background the terminal is the shell's: not even read. (Held with
    // nothing drawn too, to take a continue, which ends any wait.)
    bool held = terminal::hold_terminal();
    if (text_screen_shown && !held) {
        wait_for(nullptr, 0, sooner(timeout, 100000000));  // until fg, which may send no SIGCONT
        return true;
    }
    std::vector<input_event> events;
    std::string typed = terminal::take_typed_meanwhile();
    if (!typed.empty()) {
        decoder().feed(typed.data(), typed.size(), events);
        dispatch(events, for_mouse);
        events.clear();
        last_input = std::chrono::steady_clock::now();
        timeout = 0;
    }
    bool open = true;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (decoder().pending()) {
        // A lone Escape is told from a sequence by time: wait no longer than that.
        auto waited = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                           last_input);
        int64_t left = std::max<int64_t>(escape_wait_ms() * 1000000LL - waited.count(), 0);
        timeout = wait ? sooner(timeout, left) : 0;
    }
    while (for_mouse || keyboard_controller::backlog() <= most_waiting) {
        // From the wait to the read: a stop between them would leave the read to
        // find the terminal cooked (and wait for a whole line, or take a Ctrl-D
        // typed meanwhile for the end), its input perhaps flushed by the Ctrl-Z.
        terminal::stops_held stops;
        // One taken at the end of the last pass: the terminal is set up again first.
        if (held && !terminal::hold_terminal())
            break;
        if (wait_for(&input, 1, timeout) <= 0)
            break;
        char bytes[4096];
        ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        // A terminal still there has not ended: nothing to read now.
        if (n == 0 && chosen().raw_keys && !terminal::input_hung_up())
            break;
        if (n <= 0) {
            if (text_screen_shown && chosen().raw_keys) {
                terminal_gone();
                // Back here only when behind the terminal, where a read fails: its
                // input has not ended, and is read again once in front.
                break;
            }
            open = false;
            input_ended = true;
            break;
        }
        decoder().feed(bytes, static_cast<size_t>(n), events);
        dispatch(events, for_mouse);
        events.clear();
        last_input = std::chrono::steady_clock::now();
        timeout = 0;
    }
    if (decoder().pending() &&
        (!open || std::chrono::steady_clock::now() - last_input >= std::chrono::milliseconds(escape_wait_ms())))
        decoder().time_out(events);
    dispatch(events, for_mouse);
    return open;
}

// The lines that went to the normal screen before the text screen took over, in
// cells (the last one still open), so that the text screen, which holds them
// too, can take their place; the last thousand are kept. (Global constructors
// may show the text screen before this file's own have run.)
std::deque<size_t> &forwarded_lines()
{
    static std::deque<size_t> lines{0};
    return lines;
}

void note_forwarded(const char *data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        auto c = static_cast<unsigned char>(data[i]);
        size_t &line = forwarded_lines().back();
        if (c == '\n') {
            forwarded_lines().push_back(0);
            if (forwarded_lines().size() > 1000)
                forwarded_lines().pop_front();
        } else if (c == '\r') {
            line = 0;
        } else if (c == '\b') {
            line -= line > 0 ? 1 : 0;
        } else if (c == '\t') {
            line = (line / 8 + 1) * 8;
        } else if (c >= 0x20 && (c < 0x80 || c >= 0xC0)) {
            ++line;  // a UTF-8 character counts once
        }
    }
}

// Takes what note_forwarded counted off the normal screen: the cursor goes back
// to where that output began and the rest of the screen is cleared.
void take_back_forwarded()
{
    std::deque<size_t> &forwarded = forwarded_lines();
    int columns = std::max(terminal::window_size().columns, 1);
    size_t rows = 0;
    for (size_t i = 0; i + 1 < forwarded.size(); ++i)
        rows += std::max<size_t>(1, (forwarded[i] + columns - 1) / columns);
    if (forwarded.back() > 0)
        rows += (forwarded.back() - 1) / columns;
    bool any = forwarded.size() > 1 || forwarded.back() > 0;
    forwarded.assign(1, 0);
    if (!any)
        return;
    std::string out = "\r";
    if (rows > 0)
        out += "\x1b[" + std::to_string(rows) + "A";
    out += "\x1b[J";
    terminal::write_out(out.data(), out.size());
}

// Console output lands on the text screen, as under DOS, whenever it is printed;
// until the text screen takes over the terminal, it also goes to the normal
// screen, where a program that only prints (the converter) keeps it.
ssize_t console_write(void *, const char *data, size_t size)
{
    if (headless_forced) {
        std::fwrite(data, 1, size, real_stdout);
        return static_cast<ssize_t>(size);
    }
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            text::teletype('\r');
        text::teletype(static_cast<uint8_t>(data[i]));
    }
    if (!text_screen_shown) {
        terminal::write_out(data, size);
        note_forwarded(data, size);
    }
    return static_cast<ssize_t>(size);
}

// Standard output becomes the console, unbuffered, so that what is printed is on
// the text screen at once, in order with what is written there directly; only
// where the text screen can be shown.
void take_standard_output()
{
    if (!chosen().draw || real_stdout)
        return;
    std::fflush(stdout);
    cookie_io_functions_t io{nullptr, console_write, nullptr, nullptr};
    if (FILE *console = fopencookie(nullptr, "w", io)) {
        std::setvbuf(console, nullptr, _IONBF, 0);
        real_stdout = stdout;
        stdout = console;
    }
}

[[maybe_unused]] const bool standard_output_taken = (take_standard_output(), true);

// At the end the last text screen stays readable on the normal screen.
void leave_text_screen_at_exit()
{
    std::fflush(stdout);
    if (real_stdout) {
        FILE *console = stdout;
        stdout = real_stdout;
        real_stdout = nullptr;
        std::fclose(console);
    }
    std::string lines = text_view::final_lines();
    terminal::write_out(lines.data(), lines.size());
}

void show_text_screen()
{
    text_screen_shown = true;
    // An interactive program: a signal to end it lets it end as it always does.
    terminal::defer_termination();
    take_back_forwarded();
    terminal::enter_fullscreen();
    terminal::raw_input(true);
    terminal::mouse_reports(mouse_driver::present());
    if (chosen().raw_keys)
        terminal::query_keyboard_protocol();
    terminal::at_normal_exit(leave_text_screen_at_exit);
    take_standard_output();
    text_view::forget();
}

}  // namespace

void mode_changed()
{
    if (!chosen().draw) {
        if (chosen().unfit && card::current_mode())
            refuse_unfit_terminal(false);
        return;
    }
    if (card::current_mode()) {
        terminal::enter_fullscreen();
        terminal::mouse_reports(false);  // a report would pass for a key
        if (text_screen_shown)
            terminal::write_out("\x1b[0m\x1b[2J", 8);  // nothing of the text screen beside the picture
        picture::forget();
    } else if (text_screen_shown) {
        terminal::mouse_reports(mouse_driver::present());
        text_view::forget();
    } else {
        if (chosen().raw_keys)
            terminal::take_control_key();  // the key that ended the picture
        terminal::leave_fullscreen();
    }
}

void present()
{
    if (!chosen().draw) {
        if (chosen().unfit && !card::current_mode())
            refuse_unfit_terminal(true);
        // An interactive program with no terminal still ends through its exit
        // when told to, as it does on one (once: while it ends, a signal ends it).
        static bool deferred = false;
        if (!deferred && !headless_forced && !card::current_mode()) {
            deferred = true;
            terminal::defer_termination();
        }
        return;
    }
    if (!terminal::hold_terminal())
        return;  // in the background: drawn once in front again
    bool resized = terminal::take_resized();
    if (const vbe_mode *mode = card::current_mode()) {
        if (resized)
            terminal::write_out("\x1b[2J", 4);
        picture::show(*mode, card::memory(), resized);
        return;
    }
    if (!text_screen_shown)
        show_text_screen();
    text_view::show(resized);
}

void poll_input()
{
    if (int signal_number = terminal::termination_requested())
        std::exit(128 + signal_number);
    if (text_screen_shown)
        read_input(false);
}

// The wait may have been long: the ticks due meanwhile come before the key test
// returns, so that a program reading the tick count after it finds it exact.
bool key_waiting()
{
    if (headless_forced) {
        take_queued_input();  // the tests script every key
        interval_timer::deliver();
        keyboard_controller::deliver();
        return bios_keyboard::available();
    }
    if (text_screen_shown) {
        // The end of input (not a terminal's) counts as a key, as it does with
        // nothing drawn: the read then gives the end, which the program acts on.
        bool open = !input_ended && read_input(true);
        interval_timer::deliver();
        keyboard_controller::deliver();
        return bios_keyboard::available() || !open;
    }
    if (chosen().raw_keys) {
        terminal::raw_input(false);
        terminal::hold_terminal();  // takes a continue that came with no stop, which ends any wait
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&input, 1, 0);
    if (ready == 0) {
        ready = wait_for(&input, 1, wait_limit());
        interval_timer::deliver();
    }
    // End of input and a closed or broken input count as a key.
    return ready > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
}

void wait_for_keys()
{
    if (headless_forced) {
        if (queued_input().empty())
            give_end_of_input();  // the script has ended
        take_queued_input();
        keyboard_controller::deliver();
        return;
    }
    if (chosen().raw_keys)
        terminal::raw_input(true);
    if (!read_input(true) && !decoder().pending())
        give_end_of_input();
    keyboard_controller::deliver();
}

bool has_mouse()
{
    const char *setting = std::getenv("ZORPC_MOUSE");
    return chosen().draw && chosen().raw_keys && !(setting && !std::strcmp(setting, "none"));
}

void key_test_started() { key_tested = true; }

bool wait_for_file(int handle, short events, int wait_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        if (int signal_number = terminal::termination_requested())
            std::exit(128 + signal_number);
        bool keys = text_screen_shown && chosen().raw_keys && terminal::hold_terminal();
        // Set up again after a continue, or resized: the screen is drawn now, not
        // once the file is there.
        if (terminal::resize_pending()) {
            if (text_screen_shown)
                present();
            else
                terminal::take_resized();  // nothing drawn yet: the first frame is whole
        }
        int timeout = -1;
        if (wait_ms >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return true;
            timeout = static_cast<int>(left.count());
        }
        // A lone Escape is told from a sequence by time.
        if (keys && decoder().pending())
            timeout = timeout < 0 ? escape_wait_ms() : std::min(timeout, escape_wait_ms());
        pollfd wanted[2] = {{handle, events, 0}, {STDIN_FILENO, POLLIN, 0}};
        int ready = wait_for(wanted, keys ? 2 : 1, timeout < 0 ? -1 : timeout * 1000000LL);
        if (ready < 0 && errno != EINTR)
            return true;
        if (ready > 0 && handle >= 0 && wanted[0].revents)
            return true;
        if (!keys)
            continue;
        read_input(false);
        keyboard_controller::deliver();
        // What else is typed meanwhile is dropped: nothing waits for it.
        while (bios_keyboard::available()) {
            uint8_t ascii = static_cast<uint8_t>(bios_keyboard::read() & 0xFF);
            if (ascii == 27)
                return false;
            if (ascii == 'q')
                std::exit(1);
        }
    }
}

void mouse_events_queried()
{
    bool wait = !key_tested;
    key_tested = false;
    if (!wait)
        return;
    if (headless_forced)
        take_queued_input();
    else if (text_screen_shown)
        read_input(true, true);
}

}  // namespace pc::host

namespace pc::test {
void force_headless_host() { host::headless_forced = true; }

void queue_input(const char *bytes)
{
    queue_action([text = std::string(bytes)] { terminal_input(text.c_str()); });
}

void queue_action(std::function<void()> action)
{
    host::queued_input().push_back(std::move(action));
    host::input_was_queued = true;
    host::end_of_input_given = false;  // the script goes on
}

void terminal_input(const char *bytes)
{
    host::end_of_input_given = false;
    std::vector<host::input_event> events;
    host::decoder().feed(bytes, std::strlen(bytes), events);
    host::decoder().time_out(events);
    host::dispatch(events);
}
}  // namespace pc::test

namespace pc {
int input_ended() { return host::end_of_input_given ? 1 : 0; }
}  // namespace pc
