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

// A literal 0 is a size, not a null text.
inline void *create_ptr(int size, void *old) { return create_ptr(static_cast<uint16_t>(size), old); }
inline void *create_farptr(int size, void *old) { return create_farptr(static_cast<uint16_t>(size), old); }
