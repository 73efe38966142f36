// Console input, centred printing and command dispatch of GENUTIL.
#include "common/genutil.h"

#include "pc/rtl/conio.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int key_backspace = 8;
constexpr int key_enter = 13;
constexpr int key_escape = 27;
constexpr int key_ctrl_z = 0x1A;

// A key from the console. An extended key (0, then its code) comes back as 0
// with its code taken, so that the code is not read as a character. The Ctrl-Z
// given at every read after the end of the input answers as Escape: a question
// asked then would otherwise wait for ever.
int read_key()
{
    int c = pc::getch();
    if (c == 0)
        pc::getch();
    else if (c == key_ctrl_z && pc::input_ended())
        return key_escape;
    return c;
}

bool same_letters(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A centred text holds at most 101 characters; a longer one is cut.
constexpr size_t centred_size = 102;

void format_centred(char (&text)[centred_size], const char *format, va_list args)
{
    if (std::vsnprintf(text, sizeof text, format, args) < 0)
        text[0] = '\0';
}

// Computed in 16 bits unsigned, as the column always was: a text wider than the
// screen gets a column off it, which gotoxy ignores, so it goes at the cursor.
int centred_column(int width, const char *text) { return static_cast<uint16_t>(width - std::strlen(text)) / 2 + 1; }

void cprint_centred(int row, const char *text)
{
    pc::gotoxy(centred_column(get_screenwidth(), text), row);
    pc::cprintf("%s", text);
}

}  // namespace

int16_t parse_command(char *line, const COMMAND_TYPE *table)
{
    if (!line || !*line)
        return 0;
    char *text = rstrip(lstrip(line));
    // A blank line names no command: it would match every one.
    if (!*text)
        return 0;
    size_t length = std::strlen(text);
    for (const COMMAND_TYPE *entry = table; entry->command && entry->handler; ++entry) {
        size_t command_length = std::strlen(entry->command);
        if (!same_letters(text, entry->command, length < command_length ? length : command_length))
            continue;
        char *argument = std::strchr(text, ' ');
        entry->handler(argument ? lstrip(argument + 1) : nullptr);
        return 1;
    }
    std::printf("\n   Possible commands are...");
    for (const COMMAND_TYPE *entry = table; entry->command && entry->handler; ++entry)
        std::printf("\n      %s", entry->command);
    return 0;
}

void print_number(uint32_t n)
{
    static const uint32_t groups[] = {1000000000, 1000000, 1000};
    bool leading = true;
    for (uint32_t group : groups) {
        unsigned long part = n / group;
        n %= group;
        if (!leading)
            std::printf("%03lu,", part);
        else if (part) {
            std::printf("%lu,", part);
            leading = false;
        }
    }
    std::printf(leading ? "%lu" : "%03lu", static_cast<unsigned long>(n));
}

int16_t get_line(char *buf, int16_t max_len)
{
    int x = pc::wherex(), y = pc::wherey();
    buf[0] = '\0';
    for (;;) {
        size_t length = std::strlen(buf);
        pc::gotoxy(x, y);
        std::printf("%s ", buf);  // the blank covers a character taken back
        std::fflush(stdout);
        pc::gotoxy(x + static_cast<int>(length), y);
        int c = read_key();
        if (c >= 32 && c <= 126) {
            if (static_cast<int>(length) < max_len)  // a max_len of 0 leaves no room
                chrcat(buf, static_cast<char>(c));
        } else if (c == key_backspace && length > 0) {
            buf[length - 1] = '\0';
        }
        if (static_cast<int>(std::strlen(buf)) >= max_len || c == key_escape)
            return 0;
        if (c == key_enter)
            return 1;
    }
}

namespace {

int16_t get_answer(bool all)
{
    for (;;) {
        int c = std::tolower(read_key());
        if (c == 'y')
            return 0;
        if (c == 'n')
            return 1;
        if (c == key_escape)
            return 2;
        if (all && c == 'a')
            return 3;
    }
}

}  // namespace

int16_t get_yesno() { return get_answer(false); }
int16_t get_yesnoall() { return get_answer(true); }

void cprintf_centxy(int16_t dy, const char *format, ...)
{
    char text[centred_size];
    va_list args;
    va_start(args, format);
    format_centred(text, format, args);
    va_end(args);
    int height = get_screenheight();
    cprint_centred(height / 2 + dy + (height <= 25 ? 1 : 0), text);
}

void cprintf_cent(int16_t dy, const char *format, ...)
{
    char text[centred_size];
    va_list args;
    va_start(args, format);
    format_centred(text, format, args);
    va_end(args);
    cprint_centred(get_screenheight() / 2 + dy, text);
}

void cprintf_centx(int16_t y, const char *format, ...)
{
    char text[centred_size];
    va_list args;
    va_start(args, format);
    format_centred(text, format, args);
    va_end(args);
    cprint_centred(y, text);
}

void printf_centx(const char *format, ...)
{
    char text[centred_size];
    va_list args;
    va_start(args, format);
    format_centred(text, format, args);
    va_end(args);
    pc::gotoxy(centred_column(80, text), pc::wherey());
    std::printf("%s", text);
}
