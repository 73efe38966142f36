#include "pc/rtl/rtl_errors.h"

#include <cstring>

namespace pc {

// The classic table's length: errno values up to EDOM and ERANGE and a little beyond.
int sys_nerr() { return 48; }

const char *sys_errlist(int code)
{
    if (code == 0)
        return "Error 0";
    return std::strerror(code);
}

const char *strerror(int code) { return sys_errlist(code); }

}  // namespace pc
