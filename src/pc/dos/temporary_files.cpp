#include "pc/dos/temporary_files.h"

#include "pc/dos/pending_file.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {
namespace {

constexpr int slots = 100;
// A writer locks its file just after making it: one unlocked but this young may
// be in that moment, not left behind.
constexpr time_t settled_seconds = 10;

enum class found { none, held, removed };

// What a writer killed part of the way leaves: nothing yet, or the start of a
// PCX. A user's own file of that name is neither, and stays.
bool ours(int handle, const struct stat &st)
{
    if (st.st_size == 0)
        return true;
    unsigned char start[4];
    return ::pread(handle, start, sizeof start, 0) == 4 && start[0] == 0x0A && start[1] == 5 && start[2] == 1 &&
           start[3] == 8;
}

// Removes the file at path when no writer holds it.
found remove_if_left(const std::string &path)
{
    int handle = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return errno == ENOENT ? found::none : found::held;
    struct stat held, named;
    bool left = ::fstat(handle, &held) == 0 && S_ISREG(held.st_mode) && ::flock(handle, LOCK_EX | LOCK_NB) == 0 &&
                std::time(nullptr) - held.st_mtime >= settled_seconds && ours(handle, held);
    // Still the file locked, not one made since under its name.
    bool removed = left && ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
                   named.st_dev == held.st_dev && ::unlink(path.c_str()) == 0;
    ::close(handle);
    return removed ? found::removed : found::held;
}

std::string slot_path(const std::string &dir, int slot)
{
    char leaf[16];
    std::snprintf(leaf, sizeof leaf, "ZR%06X.TMP", static_cast<unsigned>(slot));
    return dir.empty() ? leaf : dir + (dir.back() == '/' ? "" : "/") + leaf;
}

}  // namespace

int make_temporary_file(const std::string &dir, mode_t mode, std::string &path, int &removed)
{
    int handle = -1;
    int slot = 1;
    for (; slot <= slots && handle < 0; ++slot) {
        path = slot_path(dir, slot);
        handle = create_pending_file(path.c_str(), mode);
        if (handle >= 0) {
            // A new file: another writer may hold it only for the moment it looks
            // whether it was left behind (and finds it too young).
            ::flock(handle, LOCK_EX);
        } else if (errno != EEXIST) {
            return -1;
        } else if (remove_if_left(path) == found::removed) {
            ++removed;
            --slot;  // free again
        }
    }
    if (handle < 0) {
        errno = EEXIST;
        return -1;
    }
    // Those left further on, up to the first free slot.
    for (found f; slot <= slots && (f = remove_if_left(slot_path(dir, slot))) != found::none; ++slot)
        removed += f == found::removed;
    return handle;
}

}  // namespace pc
