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
[[noreturn]] void bug(const char *message, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Heap copy of text (null for a null text), or a block of size bytes (null for 0);
// old is freed first in every case. Running out of memory ends the program in bug().
// Blocks come from the far heap and go back with pc::farfree or as a later old.
char *create_ptr(const char *text, void *old);
void *create_ptr(uint16_t size, void *old);      // all bytes zero
char *create_farptr(const char *text, void *old);
void *create_farptr(uint16_t size, void *old);   // first byte zero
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
void chrdel(char *str, int16_t pos);           // removes at pos (0 to length - 1)
char *lstrip(char *str);                       // first character that is no blank or tab
char *rstrip(char *str);                       // cuts trailing blanks and tabs in place
char *strprop(char *str);                      // capitalises the first letter of each word
char *strcpy_b(char *dst, const char *src, int16_t n);  // exactly n bytes, zeros included
int32_t strstr_b(const char *buf, const char *pattern, int32_t buflen, int16_t patlen, int32_t start);
void int_to_hex(uint16_t value, char *buf);    // the raw bytes, low first, then 0
void long_to_hex(uint32_t value, char *buf);
int16_t iscomment(char c);
int16_t isprintable(char c);
int16_t ispunctuation(unsigned char c);
int16_t iscontained(int16_t x, int16_t y, int16_t left, int16_t top, int16_t width, int16_t height);
int16_t range(int16_t a, int16_t b, int16_t c);  // 1 when c lies within b of a
uint16_t maximum(uint16_t a, uint16_t b);
int16_t sign(int16_t x);
void swap(int16_t &a, int16_t &b);             // a and b must be different variables
int16_t pow2(int16_t n);
int32_t powl2(int16_t n);
int16_t get_textattr();
int16_t get_text_color();
int16_t get_back_color();
int16_t get_char_textcolor(int16_t x, int16_t y);
int16_t get_char_backcolor(int16_t x, int16_t y);
int16_t get_screenwidth();
int16_t get_screenheight();
int16_t w_strlen(const char *str);             // the longest line of a block
int16_t w_strhgt(const char *str);             // the number of lines of a block
