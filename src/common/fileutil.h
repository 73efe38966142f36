// File utilities: the log file, the file failure report and logged file opening.
#pragma once
#include "common/genutil.h"
#include "pc/dos_files.h"

#include <cstdint>
#include <cstdio>

extern FILE *log_file;        // not reset when the log closes
extern int16_t log_file_open;

// Truncates and opens the log ("wt"); a log that cannot be created stays closed,
// silently. Each successful open registers close_log_file() with atexit().
void open_log_file(const char *name);
void close_log_file();
// One time-stamped entry, flushed at once; nothing when no log is open or format is null.
void write_log_entry(const char *format, ...) __attribute__((format(printf, 1, 2)));

// bug() with the FILEUTIL heading; the detail is formatted here and printed literally.
[[noreturn]] void file_bug(const char *message, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// fopen() that logs every attempt and, with exit_on_fail, ends in file_bug().
FILE *openfile(const char *name, const char *mode, boolean exit_on_fail);

// openfile() for a file that replaces `name` only once complete (see pc::dos_new_file);
// finish it with close_new_file().
FILE *openfile_new(const char *name, const char *mode, boolean exit_on_fail, pc::dos_new_file &file);
// keep: put the file in place of the target; otherwise discard it. 1 on success.
int close_new_file(pc::dos_new_file &file, boolean keep);

int32_t get_filesize(const char *name);  // -1 when it cannot be opened
int32_t get_filesize(FILE *stream);

// True when both names lead to the same existing file.
int same_file(const char *name1, const char *name2);
