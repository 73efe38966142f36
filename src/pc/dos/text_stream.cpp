#include "pc/dos/text_stream.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <vector>

namespace pc {
namespace {

constexpr char ctrl_z = 0x1A;

struct text_file {
    int handle;
    bool pending_cr;  // a CR was read whose successor is not known yet
    bool at_ctrl_z;
    off64_t stale;  // length of the old file still to be cut away
};

// Cuts the old file's rest after what has been written. A cut to a length above
// zero, unlike a truncation to nothing, does not make ext4 write the new text back
// at close, which the next run's truncation would have to wait for: a log opened
// afresh run after run in a script then costs nothing.
bool cut_stale(text_file *file)
{
    if (file->stale <= 0)
        return true;
    off64_t at = ::lseek64(file->handle, 0, SEEK_CUR);
    file->stale = 0;
    return at >= 0 && ::ftruncate64(file->handle, at) == 0;
}

struct open_stream {
    FILE *stream;
    text_file *file;
};
std::vector<open_stream> open_streams;

bool write_all(int handle, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(handle, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

ssize_t text_write(void *cookie, const char *data, size_t size)
{
    auto *file = static_cast<text_file *>(cookie);
    char out[8192];
    size_t used = 0;
    for (size_t i = 0; i < size; ++i) {
        if (used + 2 > sizeof out) {
            if (!write_all(file->handle, out, used))
                return 0;
            used = 0;
        }
        if (data[i] == '\n')
            out[used++] = '\r';
        out[used++] = data[i];
    }
    if (!write_all(file->handle, out, used) || !cut_stale(file))
        return 0;
    return static_cast<ssize_t>(size);
}

ssize_t text_read(void *cookie, char *data, size_t size)
{
    auto *file = static_cast<text_file *>(cookie);
    char raw[4096];
    size_t out = 0;
    while (out == 0 && !file->at_ctrl_z && size > 0) {
        // A held CR may come out in front of the next byte, so leave room for it.
        size_t room = std::min(size - (file->pending_cr ? 1 : 0), sizeof raw);
        ssize_t n = room ? ::read(file->handle, raw, room) : 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0) {
            if (file->pending_cr) {
                data[out++] = '\r';
                file->pending_cr = false;
            }
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            char c = raw[i];
            if (file->pending_cr) {
                file->pending_cr = false;
                if (c == '\n') {
                    data[out++] = '\n';
                    continue;
                }
                data[out++] = '\r';
            }
            if (c == ctrl_z) {
                file->at_ctrl_z = true;
                break;
            }
            if (c == '\r')
                file->pending_cr = true;
            else
                data[out++] = c;
        }
    }
    return static_cast<ssize_t>(out);
}

int text_seek(void *cookie, off64_t *offset, int whence)
{
    auto *file = static_cast<text_file *>(cookie);
    off64_t at = ::lseek64(file->handle, *offset, whence);
    if (at < 0)
        return -1;
    file->pending_cr = false;
    file->at_ctrl_z = false;
    *offset = at;
    return 0;
}

int text_close(void *cookie)
{
    auto *file = static_cast<text_file *>(cookie);
    std::erase_if(open_streams, [file](const open_stream &s) { return s.file == file; });
    bool cut = cut_stale(file);
    int result = ::close(file->handle);
    if (!cut)
        result = -1;
    delete file;
    return result;
}

}  // namespace

FILE *open_text_stream(int handle, const char *mode, off64_t stale)
{
    auto *file = new text_file{handle, false, false, stale};
    cookie_io_functions_t io{text_read, text_write, text_seek, text_close};
    FILE *stream = fopencookie(file, mode, io);
    if (!stream) {
        ::close(handle);
        delete file;
        return nullptr;
    }
    open_streams.push_back({stream, file});
    return stream;
}

int stream_handle(FILE *stream)
{
    for (const open_stream &s : open_streams)
        if (s.stream == stream)
            return s.file->handle;
    return ::fileno(stream);
}

}  // namespace pc
