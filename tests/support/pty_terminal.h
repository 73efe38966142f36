// A program run in a pseudo-terminal whose output feeds libvterm, so a test can
// read the screen back cell by cell, as a person would see it.
#pragma once
#include "support/exec_program.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <vterm.h>

namespace testing_support {

struct cell {
    std::string text;  // UTF-8
    uint8_t fg_red, fg_green, fg_blue;
    // The background as seen: reverse video swaps in the foreground.
    bool default_background;
    uint8_t bg_red, bg_green, bg_blue;
};

class pty_terminal {
public:
    pty_terminal(int rows, int columns) : rows_(rows), columns_(columns)
    {
        vt_ = vterm_new(rows, columns);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.settermprop = &pty_terminal::on_property;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    ~pty_terminal()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            ::close(master_);
        vterm_free(vt_);
    }
    pty_terminal(const pty_terminal &) = delete;
    pty_terminal &operator=(const pty_terminal &) = delete;

    // in_child runs in the new process before the program starts (to change its streams).
    void start(const std::string &program, const std::vector<std::string> &args, const environment &env,
               const std::function<void()> &in_child = {})
    {
        winsize size{static_cast<unsigned short>(rows_), static_cast<unsigned short>(columns_), 0, 0};
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (in_child)
                in_child();
            exec_program(program, args, env);
        }
    }

    // Reads output until the condition holds or the time runs out.
    bool wait_for(const std::function<bool()> &condition, int timeout_ms = 5000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            pump(20);
        }
        return true;
    }

    // Waits for the program to end, reading what it still writes; its exit status, or -1.
    int wait_exit(int timeout_ms = 5000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            pump(20);
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                while (pump(50)) {
                }
                status_ = status;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }
    bool killed_by(int signal_number) const { return WIFSIGNALED(status_) && WTERMSIG(status_) == signal_number; }

    void send(const std::string &keys) { (void)::write(master_, keys.data(), keys.size()); }
    // Answers a query the program writes, as a terminal with that feature would.
    void answer(const std::string &query, const std::string &reply) { answers_.emplace_back(query, reply); }
    // Everything the program wrote, byte for byte.
    const std::string &output() const { return output_; }
    // The window changes size: the program hears of it as from a real terminal.
    void resize(int rows, int columns)
    {
        rows_ = rows;
        columns_ = columns;
        vterm_set_size(vt_, rows, columns);
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
        ::ioctl(master_, TIOCSWINSZ, &size);
    }
    void signal(int signal_number) { ::kill(pid_, signal_number); }
    pid_t pid() const { return pid_; }
    // The terminal's window is closed: the program's side of it hangs up.
    void hang_up()
    {
        ::close(master_);
        master_ = -1;
    }
    // The process group in front on the terminal, as its shell sees it.
    pid_t foreground() const { return ::tcgetpgrp(master_); }
    // Something else (a shell) wrote on the screen while the program was stopped.
    void written_elsewhere(const std::string &bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    // The terminal's input modes, as the program (or a shell) set them.
    termios modes() const
    {
        termios t{};
        ::tcgetattr(master_, &t);
        return t;
    }
    void set_modes(const termios &t) { ::tcsetattr(master_, TCSANOW, &t); }
    // Keys typed are echoed and wait for a whole line: the shell's own modes.
    bool cooked() const { return (modes().c_lflag & (ECHO | ICANON)) == (ECHO | ICANON); }
    bool unechoed() const { return (modes().c_lflag & (ECHO | ICANON)) == 0; }

    cell at(int row, int column) const
    {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
        cell out{};
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i)
            append_utf8(out.text, c.chars[i]);
        VTermColor fg = c.attrs.reverse ? c.bg : c.fg;
        vterm_screen_convert_color_to_rgb(screen_, &fg);
        out.fg_red = fg.rgb.red, out.fg_green = fg.rgb.green, out.fg_blue = fg.rgb.blue;
        VTermColor bg = c.attrs.reverse ? c.fg : c.bg;
        out.default_background = c.attrs.reverse ? VTERM_COLOR_IS_DEFAULT_FG(&bg) : VTERM_COLOR_IS_DEFAULT_BG(&bg);
        vterm_screen_convert_color_to_rgb(screen_, &bg);
        out.bg_red = bg.rgb.red, out.bg_green = bg.rgb.green, out.bg_blue = bg.rgb.blue;
        return out;
    }
    std::string row_text(int row) const
    {
        std::string text;
        for (int c = 0; c < columns_; ++c) {
            std::string t = at(row, c).text;
            text += t.empty() ? " " : t;
        }
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    std::string screen_text() const
    {
        std::string text;
        for (int r = 0; r < rows_; ++r)
            text += row_text(r) + "\n";
        return text;
    }
    int coloured_cells() const
    {
        int count = 0;
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < columns_; ++c)
                count += at(r, c).default_background ? 0 : 1;
        return count;
    }
    // The terminal's cursor, from 1.
    std::pair<int, int> cursor() const
    {
        VTermPos p;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return {p.col + 1, p.row + 1};
    }
    bool alternate_screen() const { return alternate_screen_; }
    bool cursor_visible() const { return cursor_visible_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

private:
    bool pump(int timeout_ms)
    {
        if (master_ < 0) {
            ::poll(nullptr, 0, timeout_ms);
            return false;
        }
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0)
            return false;
        char buffer[65536];
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        // libvterm may misread a UTF-8 character split between two writes: hold
        // back an unfinished one until the rest has come.
        pending_.append(buffer, static_cast<size_t>(n));
        size_t complete = complete_utf8(pending_);
        vterm_input_write(vt_, pending_.data(), complete);
        pending_.erase(0, complete);
        size_t before = output_.size();
        output_.append(buffer, static_cast<size_t>(n));
        for (const auto &[query, reply] : answers_) {
            size_t at = output_.find(query, before >= query.size() ? before - query.size() + 1 : 0);
            if (at != std::string::npos && at + query.size() > before)
                send(reply);
        }
        return true;
    }
    static int on_property(VTermProp prop, VTermValue *value, void *user)
    {
        auto *self = static_cast<pty_terminal *>(user);
        if (prop == VTERM_PROP_ALTSCREEN)
            self->alternate_screen_ = value->boolean;
        if (prop == VTERM_PROP_CURSORVISIBLE)
            self->cursor_visible_ = value->boolean;
        return 1;
    }
    // The length of text up to an unfinished UTF-8 character at its end.
    static size_t complete_utf8(const std::string &text)
    {
        size_t n = text.size();
        for (size_t back = 1; back <= 3 && back <= n; ++back) {
            unsigned char c = static_cast<unsigned char>(text[n - back]);
            if ((c & 0xC0) == 0x80)
                continue;  // a continuation byte: look further back for the lead
            size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            return length > back ? n - back : n;
        }
        return n;
    }
    static void append_utf8(std::string &s, uint32_t c)
    {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | c >> 6);
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | c >> 12);
            s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | c >> 18);
            s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    int rows_, columns_;
    VTerm *vt_;
    VTermScreen *screen_;
    VTermScreenCallbacks callbacks_{};
    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = 0;
    std::string output_;
    std::string pending_;
    std::vector<std::pair<std::string, std::string>> answers_;
    bool alternate_screen_ = false;
    bool cursor_visible_ = true;
};

// The first column of a picture's row and how many coloured cells it spans.
inline std::pair<int, int> picture_extent(const pty_terminal &term, int row)
{
    int first = 0;
    while (first < term.columns() && term.at(row, first).default_background)
        ++first;
    int width = 0;
    while (first + width < term.columns() && !term.at(row, first + width).default_background)
        ++width;
    return {first, width};
}

}  // namespace testing_support
