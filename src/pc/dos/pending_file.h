// The one temporary file being written in place of another (dos_fopen_new): when
// a signal ends the program before it takes its place (any whose default action
// ends a process: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, a crash...), it goes too.
//
// A write past the file size limit (ulimit -f) fails as on a full disk instead of
// ending the program: its SIGXFSZ is taken from the start and ends nothing;
// SIGXFSZ sent by another process still ends it.
//
// The handlers are there only while a file is held, and they chain to the ones they
// found: the file is removed only when the signal is about to end the process, so a
// program that defers its end to its next poll keeps a conversion it lets finish.
#pragma once
#include <csignal>
#include <sys/types.h>

namespace pc {

// Makes a new file at the host path (write only, failing where one exists) and
// holds it. Those signals wait meanwhile: one between the file's making and
// its holding would leave it behind. Its handle, or -1 with errno set (also when
// the path is too long to hold).
int create_pending_file(const char *path, mode_t mode);
// Forgets it and puts the handlers found back.
void release_pending_file();

// Whether the signal's details say it came from a write past the file size limit.
bool from_size_limit(const siginfo_t *info);

}  // namespace pc
