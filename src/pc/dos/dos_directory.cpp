/*
 * Keeps no current directory of its own: the process's working directory is the one state behind
 * these calls. Names from the program become host paths through dos_host_path, and absolute host
 * paths become DOS names through dos_form, one component at a time. Files and directories can also
 * be held as open descriptors, which go on referring to the same object when its path changes.
 */
#include "pc/dos/dos_directory.h"

#include "pc/dos/dos_files.h"
#include "pc/dos/dos_links.h"
#include "pc/dos/dos_names.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {
namespace {

// "C:\" and the DOS name of each component of an absolute host path in its parent.
bool dos_form(const std::string &absolute, std::string &dos)
{
    // The parent is built from host names, not DOS ones, because each component's DOS name is
    // looked up in its real folder. Empty components are skipped, and one component without a DOS
    // name fails the whole path.
    dos = "C:";
    std::string parent = "/";
    size_t start = 1;
    while (start < absolute.size()) {
        size_t end = absolute.find('/', start);
        if (end == std::string::npos)
            end = absolute.size();
        if (end > start) {
            std::string component = absolute.substr(start, end - start);
            std::string name;
            if (!dos_name_of(parent, component, name))
                return false;
            dos += '\\';
            dos += name;
            parent += parent.size() > 1 ? "/" + component : component;
        }
        start = end + 1;
    }
    // No component was added, so this is the root, which is written "C:\" with its backslash.
    if (dos.size() == 2)
        dos += '\\';
    return true;
}

bool host_cwd(std::string &path)
{
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) {
            path = buffer.c_str();
            return true;
        }
        // Only a buffer that is too small is worth another try; it doubles from 256 bytes, and the
        // growth ends once a size above 1 MiB has failed.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

// True when the host path passes through a link that leads back up.
bool through_loop(const std::string &path)
{
    // Each component is checked in the folder reached so far, so dir must hold the path before it.
    // A relative path starts with an empty dir.
    std::string dir = path[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start) {
            std::string component = path.substr(start, end - start);
            if (component != "." && component != ".." && link_leads_up(dir, component))
                return true;
            dir += dir.empty() || dir.back() == '/' ? component : "/" + component;
        }
        start = end + 1;
    }
    return false;
}

int fail(int code)
{
    errno = code;
    return -1;
}

char *current_directory(char *buffer, int length)
{
    std::string host, dos;
    if (!host_cwd(host) || !dos_form(host, dos))
        return nullptr;
    // The terminator needs a byte as well: "C:\" takes a length of at least 4. Checked before the
    // allocation, so a refusal leaves nothing to free.
    if (length <= 0 || dos.size() >= static_cast<size_t>(length)) {
        errno = ERANGE;
        return nullptr;
    }
    // A buffer allocated here belongs to the caller, who frees it.
    if (!buffer && !(buffer = static_cast<char *>(std::malloc(static_cast<size_t>(length))))) {
        errno = ENOMEM;
        return nullptr;
    }
    std::memcpy(buffer, dos.c_str(), dos.size() + 1);
    return buffer;
}

// Where ".." leads from a current directory removed under the program (its own
// ".." went with it): the nearest folder above it that is still there.
bool above_removed_directory(std::string &host)
{
    struct stat here;
    // A removed directory that is still current has a link count of 0; with any other count the
    // ordinary lookup of ".." applies.
    if (::stat(".", &here) != 0 || here.st_nlink > 0)
        return false;
    std::string path(PATH_MAX, '\0');
    ssize_t n = ::readlink("/proc/self/cwd", path.data(), path.size());
    // readlink cuts a long path without saying so, so a completely filled buffer counts as
    // failure.
    if (n <= 0 || static_cast<size_t>(n) >= path.size())
        return false;
    path.resize(static_cast<size_t>(n));
    const std::string removed = " (deleted)";
    if (path.ends_with(removed))
        path.resize(path.size() - removed.size());
    struct stat st;
    // The last component goes before the first test, as it is the removed directory itself. With
    // /a/b/c removed, /a/b is tried, then /a; the root ends the search untested.
    do {
        size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return false;
        path.resize(slash > 0 ? slash : 1);
    } while (path.size() > 1 && (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)));
    host = path;
    return true;
}

int change_directory(const char *path)
{
    if (!path || !*path)
        return fail(ENOENT);
    std::string host;
    bool up = !std::strcmp(path, "..");
    if (up && above_removed_directory(host)) {
        // found: the checks below hold for it as for any
    } else if (!dos_host_path(path, false, host) || through_loop(host)) {
        return fail(ENOENT);  // other drives too: DOS finds no such path
    }
    struct stat st;
    if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(ENOENT);
    // Links and ".." are resolved first, so the length checked below is that of the name getcwd
    // would give afterwards. The directory changes only after every check, so a refusal leaves the
    // current one as it was.
    char *real = ::realpath(host.c_str(), nullptr);
    if (!real)
        return -1;
    std::string absolute = real;
    std::free(real);
    std::string dos;
    if (!dos_form(absolute, dos))
        return -1;
    // The program could not name a deeper directory in full, so it never gets there.
    if (dos.size() > static_cast<size_t>(max_directory_length))
        return fail(ENAMETOOLONG);
    return ::chdir(absolute.c_str()) == 0 ? 0 : -1;
}

}  // namespace

// Where the host's memory runs out, the call fails as DOS fails for want of memory.
char *getcwd(char *buffer, int length)
{
    try {
        return current_directory(buffer, length);
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return nullptr;
    }
}

int chdir(const char *path)
{
    try {
        return change_directory(path);
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return -1;
    }
}

int hold_file(const char *name)
{
    std::string host;
    if (!name || !dos_host_path(name, false, host))
        return -1;
    // O_PATH refers to the file without opening it for reading or writing, so a FIFO does not
    // block. The descriptor is the caller's until let_go_of_file.
    return ::open(host.c_str(), O_PATH | O_CLOEXEC);
}

bool held_file_name(int held, std::string &name)
{
    struct stat st;
    if (held < 0 || ::fstat(held, &st) != 0 || st.st_nlink == 0)
        return false;  // removed
    std::string link = "/proc/self/fd/" + std::to_string(held);
    std::string path(PATH_MAX, '\0');
    ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
    // What has no place in the file system, such as a pipe, gives a link text that does not begin
    // with a slash.
    if (n <= 0 || static_cast<size_t>(n) >= path.size() || path[0] != '/')
        return false;
    path.resize(static_cast<size_t>(n));
    try {
        return dos_form(path, name);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool names_something(const char *name)
{
    std::string host;
    struct stat st;
    // stat follows links, so a symbolic link to nothing counts as nothing.
    return name && dos_host_path(name, false, host) && ::stat(host.c_str(), &st) == 0;
}

void let_go_of_file(int held)
{
    if (held >= 0)
        ::close(held);
}

int hold_directory() { return ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC); }

int return_to_directory(int held)
{
    if (held < 0) {
        errno = EBADF;
        return -1;
    }
    int result = ::fchdir(held);
    // The descriptor is closed whether or not the change worked, so held is spent either way;
    // errno is saved because close may overwrite the reason for a failure.
    int saved = errno;
    ::close(held);
    errno = saved;
    return result == 0 ? 0 : -1;
}

}  // namespace pc
