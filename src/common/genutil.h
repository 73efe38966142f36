// General utilities: the failure report, guarded allocation and the library's
// public error state.
#pragma once
#include <cstdint>

// The library's flag type: 0 is false, anything else true.
using boolean = int16_t;

extern const char *err_header_string;   // printf format heading the failure report, or null
extern const char *err_header_version;  // its one argument

extern int16_t err_code;
extern int16_t ext_err_code;
extern const char *const err_desc[5];
extern int16_t max_string_length;
extern int16_t open_bug;

// Set once the failure report is printed, so that exit handlers leave it readable.
extern int16_t bug_reported;

// Prints the failure report and ends the program with status 0 through exit(),
// so the atexit handlers run. The detail format may be null.
[[noreturn]] void bug(const char *message, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Heap copy of text (null for a null text), or a block of size bytes (null for 0);
// old is freed first in every case. Running out of memory ends the program in bug().
// Blocks come from the far heap and go back with pc::farfree or as a later old.
char *create_ptr(const char *text, void *old);
void *create_ptr(uint16_t size, void *old);  // all bytes zero
char *create_farptr(const char *text, void *old);
void *create_farptr(uint16_t size, void *old);  // first byte zero
// Heap copy of text followed by suffix, guarded as create_ptr. Its size is reckoned
// in host terms, for texts from the host (a command-line argument) that may pass
// what 16 bits count.
char *create_ptr_cat(const char *text, const char *suffix, void *old);

// A literal 0 is a size, not a null text.
inline void *create_ptr(int size, void *old) { return create_ptr(static_cast<uint16_t>(size), old); }
inline void *create_farptr(int size, void *old) { return create_farptr(static_cast<uint16_t>(size), old); }

// String and screen helpers. None of them allocates; ints are 16 bits, longs 32.
void chradd(char *str, int16_t pos, char c);  // inserts before pos (0 to length)
void chrcat(char *str, char c);
void chrdel(char *str, int16_t pos);                    // removes at pos (0 to length - 1)
char *lstrip(char *str);                                // first character that is no blank or tab
char *rstrip(char *str);                                // cuts trailing blanks and tabs in place
char *strprop(char *str);                               // capitalises the first letter of each word
char *strcpy_b(char *dst, const char *src, int16_t n);  // exactly n bytes, zeros included
int32_t strstr_b(const char *buf, const char *pattern, int32_t buflen, int16_t patlen, int32_t start);
void int_to_hex(uint16_t value, char *buf);  // the raw bytes, low first, then 0
void long_to_hex(uint32_t value, char *buf);
int16_t iscomment(char c);
int16_t isprintable(char c);
int16_t ispunctuation(unsigned char c);
int16_t iscontained(int16_t x, int16_t y, int16_t left, int16_t top, int16_t width, int16_t height);
int16_t range(int16_t a, int16_t b, int16_t c);  // 1 when c lies within b of a
uint16_t maximum(uint16_t a, uint16_t b);
int16_t sign(int16_t x);
void swap(int16_t &a, int16_t &b);  // a and b must be different variables
int16_t pow2(int16_t n);
int32_t powl2(int16_t n);
int16_t get_textattr();
int16_t get_text_color();
int16_t get_back_color();
int16_t get_char_textcolor(int16_t x, int16_t y);
int16_t get_char_backcolor(int16_t x, int16_t y);
int16_t get_screenwidth();
int16_t get_screenheight();
int16_t w_strlen(const char *str);  // the longest line of a block
int16_t w_strhgt(const char *str);  // the number of lines of a block

// The timer task list: up to 20 procedures run from the user timer tick (INT 1Ch)
// by Timer, each every max_counter ticks (0: every tick) while do_tasks is nonzero.
// Interrupt routines are pc::interrupt_routine, void (*)().
struct TASK_TYPE {
    TASK_TYPE() = default;
    int16_t active = 0;
    uint16_t max_counter = 0;
    uint16_t counter = 0;
    void (*proc)() = nullptr;
};

extern TASK_TYPE task_list[20];
extern uint16_t num_tasks;
extern int16_t do_tasks;        // Timer runs tasks only while nonzero
extern void (*Old_Time_Isr)();  // INT 1Ch as the first set_timer_int found it
extern int16_t Old_Timer_Saved;

int add_task(void (*proc)(), uint16_t max_counter);  // its index, or -1
void delete_task(uint16_t index);                    // later tasks move down one place
// Hooks routine (Timer) on INT 1Ch with do_tasks off; exit puts the old one back.
void set_timer_int(void (*routine)());
void remove_timer_int();
// Reprograms the tick rate to 1193180 / divisor Hz; exit puts the BIOS's 18.2 Hz back.
void change_timer(uint16_t divisor);
void Timer();  // the INT 1Ch routine

// Console input, centred printing and command dispatch, for programs that talk
// to the user on the plain console.
struct COMMAND_TYPE {
    const char *command;
    void (*handler)(char *argument);  // null when the line has no argument
};
// Calls the handler of the first command that the line begins with, or that is
// the beginning of the line; 1 when one was called. A table ends at the first
// entry whose command or handler is null. The line's trailing blanks are cut.
int16_t parse_command(char *line, const COMMAND_TYPE *table);
void print_number(uint32_t n);  // with thousands separators
// Reads and echoes a line into buf, which holds max_len + 1 bytes: 1 for Enter,
// 0 for Escape, the end of the input, or the max_len-th character typed.
int16_t get_line(char *buf, int16_t max_len);
int16_t get_yesno();     // 0 yes, 1 no, 2 Escape or the end of the input
int16_t get_yesnoall();  // also 3 for all
// Centred at row screen height / 2 + dy (plus 1 on 25 rows or fewer), at
// height / 2 + dy, at row y, and at the cursor's row through standard output.
// The text is cut at 101 characters; one wider than the screen goes at the cursor.
void cprintf_centxy(int16_t dy, const char *format, ...) __attribute__((format(printf, 2, 3)));
void cprintf_cent(int16_t dy, const char *format, ...) __attribute__((format(printf, 2, 3)));
void cprintf_centx(int16_t y, const char *format, ...) __attribute__((format(printf, 2, 3)));
void printf_centx(const char *format, ...) __attribute__((format(printf, 1, 2)));
