// Files by DOS names on the host file system.
//
// A DOS name uses "\" or "/" between directories and may start with a drive; "C:"
// is the host's root. Each component is looked up as given, as the user typed
// it, in capitals and in lower case; a name to be read that is none of these is
// found in any other letters, or as the alias of a long name (dos_names.h), by
// one reading of its folder. A file to be created is not read for: where only
// another mix of cases is there, the new file is written beside it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace pc {

// fopen() of the run-time library: "b" opens binary, otherwise text (CR LF on disk).
// Null with errno set on failure.
FILE *dos_fopen(const char *name, const char *mode);
// The same, but it never waits: a FIFO with no other end yet is not opened
// (ENXIO), and one opened stays non-blocking, so a reader that stops reading
// never holds its writer up (what it does not take is lost).
FILE *dos_fopen_at_once(const char *name, const char *mode);

// File length of the handle under an open stream; -1 when it has none (a pipe, a
// device), INT32_MAX for any length past 31 bits.
int32_t dos_filelength(FILE *stream);

// True when both names lead to one existing file (links included): the first
// looked up as a file to read, the second as one about to be written.
bool dos_same_file(const char *name1, const char *name2);

// A name as the user typed it, for a program that goes on with it in other
// letters (zorraw lower-cases its arguments): its components are tried in that
// spelling too, so a host name in mixed case is found without reading its folder.
void dos_typed_spelling(const char *name);

// A file written under a temporary name in the target's directory. Only
// dos_close_new() with keep puts it in place of the target, in one step, so a
// write cut short never leaves a partial file or harms an older one; the new file
// keeps the old one's mode, owner and group. A signal that ends the program
// meanwhile takes the temporary file with it (pending_file.h).
//
// Only a regular file, or a name not there yet, is replaced so. Where no
// temporary file can be made beside an existing file (a folder the user may not
// write in, no free inode), or the new one could not take its owner and group,
// the whole file is made first away from it (staged) and written over it only
// once it is complete, so the older file survives any failure before that.
// Anything else is written in place, as a plain open would (temp_path stays
// empty): a FIFO, a device, a file with several hard links, one mounted on its
// own (a bind mount). A dangling symbolic link makes the file it points to.
struct dos_new_file {
    FILE *stream = nullptr;
    std::string temp_path;  // host paths
    std::string target_path;
    int staged = -1;         // where a staged file is made
    int staged_target = -1;  // the target, open for writing over
    int stale_removed = 0;   // temporary files of writers that ended uncleanly, removed on the way
};

// Fails as dos_fopen() would for writing (missing directory, a directory or a
// read-only file of that name). The mode must be a "w" mode.
FILE *dos_fopen_new(const char *name, const char *mode, dos_new_file &file);

// Closes the stream; with keep, replaces the target by it, otherwise removes it
// (what was written in place stays). 0 on success, EOF (errno set) when closing
// or replacing failed; the temporary file is gone either way.
int dos_close_new(dos_new_file &file, bool keep);

// The host path a DOS name leads to; for_create lets the last component be new.
bool dos_host_path(const char *name, bool for_create, std::string &host_path);

}  // namespace pc
