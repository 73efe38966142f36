// The current directory (INT 21h functions 47h and 3Bh): the host's own, named
// the DOS way, "C:\HOME\ME\SHOTS": capitals, backslashes, and for each host name
// that is no valid 8.3 name its alias (see dos_names.h).
#pragma once
#include <string>

namespace pc {

// The longest current directory there can be, drive and colon included: a
// directory whose DOS form is longer cannot become current.
constexpr int max_directory_length = 100;

// The current directory into buffer; null with errno ERANGE when it does not fit
// in length bytes (terminator included). A null buffer: one of length bytes from
// malloc, as the run-time library gave.
char *getcwd(char *buffer, int length);

// Changes to the directory: "\" or "/", relative or absolute, an optional "C:",
// each component found whatever its case, or by its alias. 0, or -1 with errno
// set (ENOENT: no such directory; ENAMETOOLONG: deeper than max_directory_length).
int chdir(const char *path);

// The current directory held, so that it can be made current again even where
// its DOS name does not fit in max_directory_length; -1 when it cannot be held.
int hold_directory();
// Makes the held directory current again and lets it go; 0, or -1 with errno set.
int return_to_directory(int held);

// A file held by what it is rather than by its name, so that it is found again
// after it, or a folder above it, was renamed or moved; -1 when it cannot be held.
int hold_file(const char *name);
// The DOS name ("C:\...") the held file has now; false when it is gone or has
// no DOS name.
bool held_file_name(int held, std::string &name);
void let_go_of_file(int held);
// Whether the name leads to anything now (no file is opened: a FIFO is not waited for).
bool names_something(const char *name);

}  // namespace pc
