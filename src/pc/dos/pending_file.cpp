#include "pc/dos/pending_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pc {
namespace {

// Every signal whose default action ends the process. (The real-time ones end
// it too, but nothing here sends them, nor do users.)
constexpr int caught_signals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGALRM, SIGUSR1,   SIGUSR2, SIGXCPU,
                                  SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT, SIGPIPE, SIGTRAP,
                                  SIGSYS,  SIGSEGV,   SIGBUS,  SIGFPE,  SIGILL,  SIGABRT};
constexpr int signal_count = sizeof caught_signals / sizeof caught_signals[0];

// Read from the handler, so written before `holding` is set and left alone while it is.
char pending_path[PATH_MAX];
volatile sig_atomic_t holding = 0;
struct sigaction previous[signal_count];
bool catching[signal_count];
bool exit_hook = false;

// Async-signal-safe.
void remove_pending()
{
    if (holding) {
        holding = 0;
        ::unlink(pending_path);
    }
}

void remove_at_exit() { remove_pending(); }

bool is_default(const struct sigaction &action)
{
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_DFL;
}

// SIGXFSZ of a write past the limit: the write fails (EFBIG) once the handler
// returns. Sent by another process (kill -XFSZ) it ends the program as it would have.
void on_size_limit(int signal_number, siginfo_t *info, void *)
{
    if (from_size_limit(info))
        return;
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

// Before main, so that no write of the program ever meets the default action;
// left alone where it is ignored, or already taken (by the terminal, which
// tells the two apart itself).
bool take_size_limit()
{
    struct sigaction found;
    if (::sigaction(SIGXFSZ, nullptr, &found) != 0 || !is_default(found))
        return false;
    struct sigaction mine {};
    mine.sa_sigaction = on_size_limit;
    mine.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&mine.sa_mask);
    return ::sigaction(SIGXFSZ, &mine, nullptr) == 0;
}
[[maybe_unused]] const bool size_limit_taken = take_size_limit();

// The handler before this one ended its work by setting the default action and
// raising the signal again: it ends the process as soon as this handler returns.
bool about_to_end(int signal_number)
{
    struct sigaction now;
    sigset_t pending;
    return ::sigaction(signal_number, nullptr, &now) == 0 && is_default(now) && ::sigpending(&pending) == 0 &&
           sigismember(&pending, signal_number) == 1;
}

void on_signal(int signal_number, siginfo_t *info, void *context)
{
    int saved_errno = errno;
    int i = 0;
    while (i < signal_count && caught_signals[i] != signal_number)
        ++i;
    const struct sigaction &before = previous[i < signal_count ? i : 0];
    if (i == signal_count || is_default(before)) {
        remove_pending();
        ::signal(signal_number, SIG_DFL);
        ::raise(signal_number);  // delivered, and fatal, when this handler returns
    } else {
        if (before.sa_flags & SA_SIGINFO)
            before.sa_sigaction(signal_number, info, context);
        else
            before.sa_handler(signal_number);
        if (about_to_end(signal_number))
            remove_pending();
    }
    errno = saved_errno;
}

// Remembers the host path (false, nothing held, when it is too long to keep).
bool hold_pending_file(const char *path)
{
    release_pending_file();
    size_t length = std::strlen(path);
    if (length >= sizeof pending_path)
        return false;
    std::memcpy(pending_path, path, length + 1);
    holding = 1;
    if (!exit_hook) {
        exit_hook = true;
        std::atexit(remove_at_exit);  // an exit while a file is held (a failure report) takes it too
    }
    // Each handler goes in as the one it replaces comes out, one call a signal;
    // the signals are held meanwhile (create_pending_file), so none meets a
    // handler that is put back.
    struct sigaction mine {};
    mine.sa_sigaction = on_signal;
    mine.sa_flags = SA_SIGINFO;
    sigemptyset(&mine.sa_mask);
    for (int s : caught_signals)
        sigaddset(&mine.sa_mask, s);
    for (int i = 0; i < signal_count; ++i) {
        struct sigaction found;
        catching[i] = ::sigaction(caught_signals[i], &mine, &found) == 0;
        if (!catching[i])
            continue;
        // An ignored signal (nohup) ends nothing.
        if (!(found.sa_flags & SA_SIGINFO) && found.sa_handler == SIG_IGN) {
            ::sigaction(caught_signals[i], &found, nullptr);
            catching[i] = false;
            continue;
        }
        previous[i] = found;
        // A default action ends the program: whether a call restarts does not matter then.
        if (found.sa_flags & SA_RESTART) {
            struct sigaction restarting = mine;
            restarting.sa_flags |= SA_RESTART;
            ::sigaction(caught_signals[i], &restarting, nullptr);
        }
    }
    return true;
}

}  // namespace

bool from_size_limit(const siginfo_t *info)
{
    // The kernel sends it as from the writer itself, with no other details.
    return info && info->si_code == SI_USER && info->si_pid == ::getpid();
}

int create_pending_file(const char *path, mode_t mode)
{
    sigset_t held, before;
    sigemptyset(&held);
    for (int s : caught_signals)
        sigaddset(&held, s);
    ::sigprocmask(SIG_BLOCK, &held, &before);
    int handle = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (handle >= 0 && !hold_pending_file(path)) {
        ::close(handle);
        ::unlink(path);
        handle = -1;
        errno = ENAMETOOLONG;
    }
    int saved = errno;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);  // a signal that came meanwhile ends the program here
    errno = saved;
    return handle;
}

void release_pending_file()
{
    holding = 0;
    sigset_t held, before;
    sigemptyset(&held);
    for (int s : caught_signals)
        sigaddset(&held, s);
    bool blocked = false;
    for (int i = 0; i < signal_count; ++i) {
        if (!catching[i])
            continue;
        catching[i] = false;
        // Held while the one found goes back, so that none meets it where a
        // handler installed over this one since must stay, and is put back.
        if (!blocked)
            blocked = ::sigprocmask(SIG_BLOCK, &held, &before) == 0;
        struct sigaction now;
        if (::sigaction(caught_signals[i], &previous[i], &now) == 0 &&
            !((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_signal))
            ::sigaction(caught_signals[i], &now, nullptr);
    }
    if (blocked)
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace pc
