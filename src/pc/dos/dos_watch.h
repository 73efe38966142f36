// Changes in host directories as the host reports them, so that what was read
// of a directory (its names, the status of its entries) serves again while
// nothing in it has changed. Where the host cannot watch, or does not see every
// change (network and user-space file systems), nothing is kept.
#pragma once
#include <cstdint>

namespace pc {

struct dir_watch {
    int watch = -1;        // the host's number for the watch; -1: none
    uint64_t changes = 0;  // its count of changes when the reading began
    uint64_t losses = 0;   // the count of reports lost, then
};

// Starts watching the directory open as fd, before it is read, so that a change
// during the reading counts. False when it cannot be watched.
bool watch_directory(int fd, dir_watch &watch);

// Ends the watch, so that no more of the host's watches are taken than
// listings are kept.
void stop_watching(dir_watch &watch);

// True when nothing in the directory has changed since watch_directory:
// no entry made, removed, renamed, written or given other attributes.
bool unchanged(const dir_watch &watch);

}  // namespace pc
