#include "pc/dos/staged_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

int open_staged_file()
{
    const char *dir = std::getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    int handle = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (handle >= 0)
        return handle;
    // A full or missing temporary directory: the host's memory.
    return ::memfd_create("zorraw-pcx", MFD_CLOEXEC);
}

bool copy_staged_over(int staged, int target)
{
    struct stat st;
    if (::fstat(staged, &st) != 0)
        return false;
    // The room first: a disk that fills half-way through would leave the older
    // file half written over. Where the file system cannot reserve, it is written
    // as it comes.
    if (st.st_size > 0 && ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, st.st_size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        return false;
    char buffer[65536];
    for (off_t at = 0; at < st.st_size;) {
        ssize_t got = ::pread(staged, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;  // shorter than it said
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::pwrite(target, buffer + done, static_cast<size_t>(got - done), at + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                if (put == 0)
                    errno = ENOSPC;
                return false;
            }
            done += put;
        }
        at += got;
    }
    return ::ftruncate(target, st.st_size) == 0;
}

}  // namespace pc
