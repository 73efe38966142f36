#include "pc/dos/dos_watch.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <unordered_map>

namespace pc {
namespace {

constexpr uint32_t what_changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                  IN_CLOSE_WRITE | IN_DELETE_SELF;

struct watcher {
    int fd = -2;  // -2: not tried yet; -1: the host gives none
    pid_t owner = 0;
    std::unordered_map<int, uint64_t> changes;
    uint64_t losses = 0;
};

watcher &the_watcher()
{
    static watcher w;
    // A forked process would take its parent's reports: it watches on its own,
    // and what it knew counts as lost.
    if (w.fd == -2 || w.owner != ::getpid()) {
        if (w.fd >= 0)
            ::close(w.fd);
        w.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        w.owner = ::getpid();
        w.changes.clear();
        ++w.losses;
    }
    return w;
}

// Counts every report waiting.
void take_reports(watcher &w)
{
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t got = ::read(w.fd, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            return;
        }
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW)
                ++w.losses;
            else
                ++w.changes[event->wd];  // IN_IGNORED too: the watch is gone
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// File systems whose changes may come from elsewhere (another machine, a user
// space server), which the host does not report: their directories are read
// again every time.
bool reports_every_change(int fd)
{
    struct statfs on;
    if (::fstatfs(fd, &on) != 0)
        return false;
    switch (static_cast<uint64_t>(on.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE
    case 0x01021997:  // 9P
    case 0x00C36400:  // Ceph
    case 0x5346414F:  // AFS
    case 0x73757245:  // Coda
    case 0x7461636F:  // OCFS2
    case 0x01161970:  // GFS2
        return false;
    default: return true;
    }
}

}  // namespace

bool watch_directory(int fd, dir_watch &watch)
{
    watch = dir_watch();
    watcher &w = the_watcher();
    if (w.fd < 0 || !reports_every_change(fd))
        return false;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    int number = ::inotify_add_watch(w.fd, path, what_changes | IN_ONLYDIR);
    if (number < 0)
        return false;
    take_reports(w);
    watch.watch = number;
    watch.changes = w.changes[number];
    watch.losses = w.losses;
    return true;
}

void stop_watching(dir_watch &watch)
{
    if (watch.watch >= 0) {
        watcher &w = the_watcher();
        if (w.fd >= 0 && ::inotify_rm_watch(w.fd, watch.watch) == 0)
            w.changes.erase(watch.watch);
    }
    watch = dir_watch();
}

bool unchanged(const dir_watch &watch)
{
    if (watch.watch < 0)
        return false;
    watcher &w = the_watcher();
    take_reports(w);
    auto found = w.changes.find(watch.watch);
    return w.losses == watch.losses && found != w.changes.end() && found->second == watch.changes;
}

}  // namespace pc
