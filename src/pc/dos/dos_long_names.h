// The long name of a path (INT 21h function 7160h, "get long path name", of DOS
// with long names): every component that stands for a host name by its alias or
// in other letters is given as that name, spelt as the host has it. The drive,
// the separators and ".", ".." stay as they were given, so a relative path stays
// relative.
#pragma once
#include <climits>

namespace pc {

// The longest long path there is, terminator included: the host's own limit, as
// archives hold paths far past the 260 characters of DOS.
constexpr int max_long_path = PATH_MAX;

// 0 with the long form in buffer; -1 with errno set: ENOENT when a component is
// not there, ERANGE when the long form does not fit in length bytes.
int get_long_name(const char *path, char *buffer, int length);

}  // namespace pc
