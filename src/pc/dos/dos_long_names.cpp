#include "pc/dos/dos_long_names.h"

#include "pc/dos/dos_files.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace pc {

int get_long_name(const char *path, char *buffer, int length)
{
    if (!path || !*path || !buffer || length <= 0) {
        errno = !path || !*path ? ENOENT : ERANGE;
        return -1;
    }
    std::string given(path), long_form;
    size_t start = given.size() >= 2 && given[1] == ':' ? 2 : 0;
    long_form = given.substr(0, start);
    while (start < given.size()) {
        size_t end = given.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = given.size();
        std::string part = given.substr(start, end - start);
        if (!part.empty()) {
            // The host name is the last component of the host path the prefix leads to.
            // "." and ".." are looked up as well, though kept as given: after a file
            // they lead nowhere.
            std::string host;
            if (!dos_host_path(given.substr(0, end).c_str(), false, host))
                return -1;
            if (part != "." && part != "..")
                part = host.substr(host.find_last_of('/') + 1);
        }
        long_form += part;
        if (end < given.size())
            long_form += given[end];
        start = end + 1;
    }
    if (long_form.size() + 1 > static_cast<size_t>(length)) {
        errno = ERANGE;
        return -1;
    }
    std::memcpy(buffer, long_form.c_str(), long_form.size() + 1);
    return 0;
}

}  // namespace pc
