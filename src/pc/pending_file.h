// The one temporary file being written in place of another (dos_fopen_new): when
// SIGINT, SIGTERM or SIGHUP ends the program before it takes its place, it goes too.
//
// The handlers are there only while a file is held, and they chain to the ones they
// found: the file is removed only when the signal is about to end the process, so a
// program that defers its end to its next poll keeps a conversion it lets finish.
#pragma once

namespace pc {

// Remembers the host path (false, nothing held, when it is too long to keep).
bool hold_pending_file(const char *path);
// Forgets it and puts the handlers found back.
void release_pending_file();

}  // namespace pc
