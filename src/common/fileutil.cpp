/*
 * Writes the time-stamped log, reports file failures and opens files with each attempt logged.
 * Both logged openers pass their actual open call to open_logged(), which handles the log entries
 * and the failure case for them. The log functions share log_file and log_file_open, and the flag
 * alone tells whether the stream may be used.
 */
#include "common/fileutil.h"

#include "pc/dos/dos_clock.h"
#include "pc/rtl/farheap.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

FILE *log_file = nullptr;
int16_t log_file_open = 0;

void write_log_entry(const char *format, ...)
{
    if (!log_file_open || !format)
        return;
    pc::dos_time now;
    pc::gettime(now);
    std::fprintf(log_file, "%2d:%02d:%02d.%02d - ", now.hour, now.minute, now.second, now.hundredths);
    va_list args;
    va_start(args, format);
    char text[512];
    va_list again;
    // The first vsnprintf() uses up args, so a second pass over a long entry needs its own copy.
    va_copy(again, args);
    int length = std::vsnprintf(text, sizeof text, format, args);
    std::string entry;
    // A length of 512 already fails to fit, as the terminator needs a byte too. A 600-character
    // entry is formatted again into a string of that size; a negative length, a formatting error,
    // leaves the entry empty.
    if (length >= static_cast<int>(sizeof text)) {
        entry.resize(static_cast<size_t>(length));
        std::vsnprintf(entry.data(), entry.size() + 1, format, again);
    } else if (length > 0) {
        entry.assign(text, static_cast<size_t>(length));
    }
    va_end(again);
    va_end(args);
    // A control character the format does not hold came from an argument, a file
    // name most likely: one holding a line break must not split the entry.
    std::string_view own(format);
    // The text is written with fputs(), so a percent sign that came from an argument is not taken
    // as a format.
    std::fputs(printable_name(entry, own).c_str(), log_file);
    std::fputc('\n', log_file);
    std::fflush(log_file);
}

void open_log_file(const char *name)
{
    if (log_file_open)
        close_log_file();
    // Never waited for (a FIFO no one reads): a log that cannot be had at once
    // is left out, as an unwritable one is.
    log_file = pc::dos_fopen_at_once(name, "wt");
    if (!log_file)
        return;
    // Must be set before the entry below, which write_log_entry() would otherwise drop.
    log_file_open = 1;
    pc::dos_date today;
    pc::getdate(today);
    write_log_entry("Opened Log File %s on %d/%d/%d", name, today.day, today.month, today.year);
    // Reopening registers the handler again; the extra calls at exit find the flag at 0 and do
    // nothing.
    std::atexit(close_log_file);
}

void close_log_file()
{
    // Written while the stream is still open; without an open log this call does nothing.
    write_log_entry("Closing log file...");
    if (log_file_open)
        std::fclose(log_file);
    log_file_open = 0;
}

void file_bug(const char *message, const char *format, ...)
{
    // bug() takes its heading from these globals, so they are set before the call. It does not
    // return, so the old values need no restoring.
    err_header_string = "FILEUTIL v%s - January 1997, Quillan";
    err_header_version = "0.20";
    char detail[102] = "";  // 101 characters; a longer detail is cut there
    va_list args;
    va_start(args, format);
    if (format)
        std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    bug(message, "%s", detail);
}

namespace {

template <typename Open>
FILE *open_logged(const char *name, const char *mode, boolean exit_on_fail, Open open)
{
    write_log_entry("Attempting to open file '%s' in mode '%s'", name, mode);
    FILE *stream = open();
    if (stream)
        return stream;
    if (exit_on_fail)
        file_bug("Bad filename or file does not exist", "Filename = '%s'\n   Mode = '%s'", name, mode);
    int error = errno;  // the reason stays for the caller to tell
    write_log_entry("     Failed to open file %s, Mem = %ld (%d)", name, static_cast<long>(pc::farcoreleft()),
                    pc::farheapcheck());
    // Writing the log entry may itself change errno, hence the value saved before it is put back.
    errno = error;
    return nullptr;
}

}  // namespace

FILE *openfile(const char *name, const char *mode, boolean exit_on_fail)
{
    // The lambda captures by reference, which holds because open_logged() calls it before
    // returning.
    return open_logged(name, mode, exit_on_fail, [&] { return pc::dos_fopen(name, mode); });
}

FILE *openfile_new(const char *name, const char *mode, boolean exit_on_fail, pc::dos_new_file &file)
{
    return open_logged(name, mode, exit_on_fail, [&] { return pc::dos_fopen_new(name, mode, file); });
}

// Turns the zero-for-success result of the call into this library's 1 for success and 0 for
// failure.
int close_new_file(pc::dos_new_file &file, boolean keep) { return pc::dos_close_new(file, keep != 0) == 0 ? 1 : 0; }

int32_t get_filesize(const char *name)
{
    // Opened directly and not through openfile(), so asking for a size leaves no trace in the log,
    // even on failure.
    FILE *stream = pc::dos_fopen(name, "r");
    if (!stream)
        return -1;
    int32_t size = pc::dos_filelength(stream);
    std::fclose(stream);
    return size;
}

int32_t get_filesize(FILE *stream) { return pc::dos_filelength(stream); }

int same_file(const char *name1, const char *name2) { return pc::dos_same_file(name1, name2) ? 1 : 0; }
