/*
 * Tells whether a directory may have changed since a snapshot, through one inotify descriptor per
 * process. watch_directory stores the directory's report count and the loss count in the caller's
 * dir_watch; unchanged drains the waiting reports and compares both. A failed watch, lost reports
 * or a fork count as a change.
 */
#include "pc/dos_watch.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/inotify.h>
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
        // A new descriptor numbers its watches afresh, so an old snapshot could match another
        // directory; the raised count rules that out.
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
            // An overflow names no directory, so it has to spoil every snapshot.
            if (event->mask & IN_Q_OVERFLOW)
                ++w.losses;
            else
                ++w.changes[event->wd];  // IN_IGNORED too: the watch is gone
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

}  // namespace

bool watch_directory(int fd, dir_watch &watch)
{
    watch = dir_watch();
    watcher &w = the_watcher();
    if (w.fd < 0)
        return false;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    // A directory already watched gives its existing number again, so its snapshots share one
    // count.
    int number = ::inotify_add_watch(w.fd, path, what_changes | IN_ONLYDIR);
    if (number < 0)
        return false;
    take_reports(w);
    watch.watch = number;
    // Earlier reports are drained by now; a quiet directory gets a zero entry here, which
    // unchanged must find.
    watch.changes = w.changes[number];
    watch.losses = w.losses;
    return true;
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
