#include "pc/host/host.h"

#include "pc/bios_keyboard.h"
#include "pc/conio.h"
#include "pc/host/input_decoder.h"
#include "pc/host/picture.h"
#include "pc/host/terminal.h"
#include "pc/host/text_view.h"
#include "pc/keyboard_controller.h"
#include "pc/mouse_driver.h"
#include "pc/text_screen.h"
#include "pc/video_card.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace pc::host {
namespace {

constexpr int key_wait_ms = 10;  // a polling loop should not spin the host's CPU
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
        return choice{!headless && terminal::is_output_terminal(), !headless && terminal::is_input_terminal()};
    }();
    return headless_forced ? choice{false, false} : found;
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

// Keys the keyboard holds before input is left in the terminal.
constexpr size_t most_waiting = 256;

// keys_may_drop: keys that find the keyboard full are lost, as on a PC, so that
// the mouse events behind them still come through.
void dispatch(const std::vector<input_event> &events, bool keys_may_drop = false)
{
    for (const input_event &e : events) {
        if (keys_may_drop && e.type == input_event::key && e.k.stroke != key_press::up &&
            keyboard_controller::backlog() > most_waiting)
            continue;
        if (e.type == input_event::keyboard_protocol) {
            terminal::report_key_releases();
            decoder().report_releases(true);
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

// Reads what standard input holds, waiting up to wait_ms for the first byte;
// false at its end.
bool input_ended = false;

// for_mouse: a loop that polls the mouse alone (a frame drag) waits on it, so
// input is read even while the keyboard is full.
bool read_input(int wait_ms, bool for_mouse = false)
{
    if (input_ended) {
        ::poll(nullptr, 0, wait_ms);  // nothing more will come: just do not spin
        return false;
    }
    // While the program is behind, keys wait in the keyboard and the rest in the
    // pipe or the terminal, so that long input is neither lost nor held in memory.
    if (!for_mouse && keyboard_controller::backlog() > most_waiting) {
        ::poll(nullptr, 0, wait_ms);  // a loop that takes no keys must not spin
        return true;
    }
    std::vector<input_event> events;
    bool open = true;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int timeout = wait_ms;
    if (decoder().pending()) {
        // A lone Escape is told from a sequence by time: wait no longer than that.
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_input);
        timeout = std::clamp(input_decoder::escape_timeout_ms - static_cast<int>(waited.count()), 0, wait_ms);
    }
    while ((for_mouse || keyboard_controller::backlog() <= most_waiting) && ::poll(&input, 1, timeout) > 0) {
        char bytes[4096];
        ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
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
    if (decoder().pending() && (!open || std::chrono::steady_clock::now() - last_input >=
                                           std::chrono::milliseconds(input_decoder::escape_timeout_ms)))
        decoder().time_out(events);
    dispatch(events, for_mouse);
    return open;
}

// Console output lands on the text screen while it is shown, as under DOS.
ssize_t console_write(void *, const char *data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            text::teletype('\r');
        text::teletype(static_cast<uint8_t>(data[i]));
    }
    return static_cast<ssize_t>(size);
}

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
    terminal::enter_fullscreen();
    terminal::raw_input(true);
    terminal::mouse_reports(mouse_driver::present());
    if (chosen().raw_keys)
        terminal::query_keyboard_protocol();
    terminal::at_normal_exit(leave_text_screen_at_exit);
    std::fflush(stdout);
    cookie_io_functions_t io{nullptr, console_write, nullptr, nullptr};
    if (FILE *console = fopencookie(nullptr, "w", io)) {
        std::setvbuf(console, nullptr, _IONBF, 0);
        real_stdout = stdout;
        stdout = console;
    }
    text_view::forget();
}

}  // namespace

void mode_changed()
{
    if (!chosen().draw)
        return;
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
    if (!chosen().draw)
        return;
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
        read_input(0);
}

bool key_waiting()
{
    if (headless_forced) {
        take_queued_input();  // the tests script every key
        keyboard_controller::deliver();
        return bios_keyboard::available();
    }
    if (text_screen_shown) {
        read_input(key_wait_ms);
        keyboard_controller::deliver();
        return bios_keyboard::available();
    }
    if (chosen().raw_keys)
        terminal::raw_input(false);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&input, 1, 0);
    if (ready == 0)
        ready = ::poll(&input, 1, key_wait_ms);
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
    if (!read_input(key_wait_ms) && !decoder().pending())
        give_end_of_input();
    keyboard_controller::deliver();
}

bool has_mouse()
{
    const char *setting = std::getenv("ZORPC_MOUSE");
    return chosen().draw && chosen().raw_keys && !(setting && !std::strcmp(setting, "none"));
}

void key_test_started() { key_tested = true; }

void mouse_events_queried()
{
    bool wait = !key_tested;
    key_tested = false;
    if (!wait)
        return;
    if (headless_forced)
        take_queued_input();
    else if (text_screen_shown)
        read_input(key_wait_ms, true);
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
}
