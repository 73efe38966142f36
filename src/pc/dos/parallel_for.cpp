#include "pc/dos/parallel_for.h"

#include <algorithm>
#include <csignal>
#include <exception>
#include <functional>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

namespace pc {

namespace {

// More threads than this gain little on one directory: the host's own locks
// on it are the limit by then.
constexpr size_t most_threads = 8;

// The work needs a few KiB; the rest is room for the run-time library's
// thread-local storage, which it puts on stacks given to it (a sanitizer's is
// large). Only the pages a thread touches cost memory, and they go back to the
// host once it has ended, as the stacks are ours and no cache keeps them.
constexpr size_t stack_size = 4 * 1024 * 1024;

struct piece {
    const std::function<void(size_t, size_t)> *work;
    size_t begin, end;
    pthread_t thread;
    bool started;
    std::exception_ptr failure;
};

void run(piece &p)
{
    try {
        (*p.work)(p.begin, p.end);
    } catch (...) {
        p.failure = std::current_exception();
    }
}

void *run_piece(void *argument)
{
    run(*static_cast<piece *>(argument));
    return nullptr;
}

size_t threads_for(size_t count, size_t least_each)
{
    size_t by_work = least_each ? count / least_each : count;
    if (by_work <= 1)
        return 1;  // most calls: no need to ask the host how many CPUs there are
    cpu_set_t usable;
    size_t cores = sched_getaffinity(0, sizeof usable, &usable) == 0 ? static_cast<size_t>(CPU_COUNT(&usable)) : 1;
    return std::max<size_t>(1, std::min({cores, by_work, most_threads}));
}

// Every signal but those a fault raises: a fault on a thread that blocks its
// signal ends the program at once, past the handlers that put the terminal back.
sigset_t signals_to_block()
{
    sigset_t set;
    sigfillset(&set);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
        sigdelset(&set, fault);
    return set;
}

}  // namespace

void parallel_for(size_t count, size_t least_each, const std::function<void(size_t begin, size_t end)> &work)
{
    size_t threads = threads_for(count, least_each);
    if (threads <= 1) {
        if (count)
            work(0, count);
        return;
    }
    piece pieces[most_threads];
    size_t each = count / threads, extra = count % threads, at = 0;
    for (size_t i = 0; i < threads; ++i) {
        size_t end = at + each + (i < extra ? 1 : 0);
        pieces[i] = {&work, at, end, {}, false, nullptr};
        at = end;
    }
    // One mapping for all the stacks, each with a page below it that faults.
    const size_t page = static_cast<size_t>(std::max(::sysconf(_SC_PAGESIZE), 4096L));
    const size_t stack = (stack_size + page - 1) / page * page;
    size_t mapped = (threads - 1) * (page + stack);
    void *stacks = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (stacks == MAP_FAILED)
        stacks = nullptr;
    const sigset_t blocked = signals_to_block();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &blocked, &before);  // inherited by the threads started now
    for (size_t i = 1; stacks && i < threads; ++i) {
        char *low = static_cast<char *>(stacks) + (i - 1) * (page + stack);
        pthread_attr_t attributes;
        if (::mprotect(low, page, PROT_NONE) != 0 || pthread_attr_init(&attributes) != 0)
            continue;
        if (pthread_attr_setstack(&attributes, low + page, stack) == 0)
            pieces[i].started = pthread_create(&pieces[i].thread, &attributes, run_piece, &pieces[i]) == 0;
        pthread_attr_destroy(&attributes);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    for (size_t i = 0; i < threads; ++i)
        if (!pieces[i].started)
            run(pieces[i]);  // this thread's own, and any no thread took
    for (size_t i = 1; i < threads; ++i)
        if (pieces[i].started)
            pthread_join(pieces[i].thread, nullptr);
    if (stacks)
        ::munmap(stacks, mapped);
    for (const piece &p : pieces)
        if (p.failure)
            std::rethrow_exception(p.failure);
}

}  // namespace pc
