// File utilities: the log file, the file failure report and logged file opening.
#pragma once
#include "common/genutil.h"
#include "pc/dos/dos_files.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

extern FILE *log_file;  // not reset when the log closes
extern int16_t log_file_open;

// A file name as it may safely reach a terminal or the log: control characters
// (C1 ones too, and stray bytes an 8-bit terminal takes for them) shown as \n, \r,
// \t or \xHH, except those in keep. A name without them comes back as it is.
std::string printable_name(std::string_view text, std::string_view keep = {});

// Truncates and opens the log ("wt"); a log that cannot be created stays closed,
// silently. Each successful open registers close_log_file() with atexit().
void open_log_file(const char *name);
void close_log_file();
// One time-stamped entry, flushed at once; nothing when no log is open or format is null.
void write_log_entry(const char *format, ...) __attribute__((format(printf, 1, 2)));

// bug() with the FILEUTIL heading; the detail is formatted here and printed literally.
[[noreturn]] void file_bug(const char *message, const char *format, ...) __attribute__((format(printf, 2, 3)));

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

// File and directory helpers. Drives count from 0 for A:; the searches and
// isdirectory() change the current directory, check_disk() the current drive.

// 1 when the drive exists and can be searched; it is then the current drive.
// Otherwise 0, and the drive current before stays so.
int check_disk(const int drive);
int fileexists(const char *name);   // 1 when it opens for reading (directories do not)
int isdirectory(const char *path);  // 1 when the current directory could change to it
int iswildcard(const char *name);   // 1 for a "*" or "?" anywhere
int search_file(const char *name);  // 1 when an ordinary file matches
int search_dir(const char *name);   // 1 when a plain directory (attribute 10h alone) matches
// Depth first through the subdirectories (not the current directory itself):
// 1 when a file matches in one, which is then current; otherwise 0 and the
// current directory is where it was. count grows by one for each directory entered.
int search_dirfile(const char *name, int &count);

// Read status of read_eol() and read_word().
constexpr int READ_OK = 0;        // the line or word and its end mark were read
constexpr int READ_EOF = 1;       // the file ended; what came before is in the buffer
constexpr int READ_EOL = 2;       // read_word(): the word ended at a line break
constexpr int READ_TOO_LONG = 3;  // max_len characters kept, the next one lost

// buffer: room for max_len characters and a zero, or null to skip without storing.
int read_eol(FILE *f, char *buffer, const int max_len);
int read_word(FILE *f, char *buffer, const int max_len);

// The whole file (at most 65,000 bytes; a larger one ends in file_bug()) in one
// block from create_ptr(), followed by at least 16 zero bytes; null when it cannot
// be opened. The caller frees it with pc::farfree() or passes it as a later old.
char *read_file(const char *name);

// Palette (768 bytes), shade-table (a level count byte, then 256 bytes a level)
// and font files. 1 on success, 0 when the file cannot be opened; the writers
// also give 0 when the file could not be written whole, and then leave an older
// file of that name as it was.
int load_pal(const char *name, unsigned char **palette);  // a new 770-byte block
int save_pal(const char *name, const unsigned char *palette);
// Reads at most levels tables into table, whatever count the file gives.
int load_shadetable(const char *name, unsigned char *table, const int levels);
// 0 to 255 levels, what the file's count byte holds.
int save_shadetable(const char *name, unsigned char *table, const int levels);
// A file below 65,535 bytes, into a new block one byte longer, that byte zero.
int load_font(const char *name, unsigned char **font);
