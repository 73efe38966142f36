// The parts a dialog creates for itself; running out of memory for one ends the
// program in the failure report, as every allocation of the toolkit does.
#pragma once
#include "common/genutil.h"

#include <new>

namespace guitext {

template <typename T, typename... Args>
T *make_part(const char *what, Args... args)
{
    T *part = new (std::nothrow) T(args...);
    if (!part)
        bug("Could not allocate memory for pointer!", "%s (%d)", what, static_cast<int>(sizeof(T)));
    return part;
}

}  // namespace guitext
