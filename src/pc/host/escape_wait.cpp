/*
 * Parses the Escape wait strictly, falling back to the default, and keeps the first result for the
 * process.
 */
#include "pc/host/escape_wait.h"

#include <cerrno>
#include <cstdlib>

namespace pc::host {

int escape_wait_from(const char *setting)
{
    if (!setting || !*setting)
        return default_escape_wait_ms;
    char *end = nullptr;
    // strtol never clears errno, so an error left from an earlier call would reject a good number.
    errno = 0;
    long ms = std::strtol(setting, &end, 10);
    if (errno || *end || ms < 0 || ms > 10000)
        return default_escape_wait_ms;
    return static_cast<int>(ms);
}

int escape_wait_ms()
{
    static const int wait = escape_wait_from(std::getenv("ESCDELAY"));
    return wait;
}

}  // namespace pc::host
