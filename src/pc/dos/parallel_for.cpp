#include "pc/dos/parallel_for.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <vector>

namespace pc {

namespace {

// More threads than this gain little on one directory: the host's own locks
// on it are the limit by then.
constexpr size_t most_threads = 8;

// Enough for the host calls the work makes; a thread costs only the pages it
// touches, and they go back to the host once it has ended (the stacks are ours,
// so the run-time library keeps none of them for later threads).
constexpr size_t stack_size = 256 * 1024;
constexpr size_t guard_size = 4096;

struct piece {
    const std::function<void(size_t, size_t)> *work;
    size_t begin, end;
    pthread_t thread;
    bool started;
};

void *run_piece(void *argument)
{
    // Nothing here allocates, so that the allocator need set up nothing for the thread.
    auto *p = static_cast<piece *>(argument);
    (*p->work)(p->begin, p->end);
    return nullptr;
}

size_t threads_for(size_t count, size_t least_each)
{
    cpu_set_t usable;
    size_t cores = sched_getaffinity(0, sizeof usable, &usable) == 0 ? static_cast<size_t>(CPU_COUNT(&usable)) : 1;
    size_t by_work = least_each ? count / least_each : count;
    return std::max<size_t>(1, std::min({cores, by_work, most_threads}));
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
        pieces[i] = {&work, at, end, {}, false};
        at = end;
    }
    // One mapping for all the stacks, each with a page below it that faults.
    size_t mapped = (threads - 1) * (guard_size + stack_size);
    void *stacks = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (stacks == MAP_FAILED)
        stacks = nullptr;
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);  // inherited by the threads started now
    for (size_t i = 1; stacks && i < threads; ++i) {
        char *low = static_cast<char *>(stacks) + (i - 1) * (guard_size + stack_size);
        pthread_attr_t attributes;
        if (::mprotect(low, guard_size, PROT_NONE) != 0 || pthread_attr_init(&attributes) != 0)
            continue;
        if (pthread_attr_setstack(&attributes, low + guard_size, stack_size) == 0)
            pieces[i].started = pthread_create(&pieces[i].thread, &attributes, run_piece, &pieces[i]) == 0;
        pthread_attr_destroy(&attributes);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    for (size_t i = 0; i < threads; ++i)
        if (!pieces[i].started)
            work(pieces[i].begin, pieces[i].end);  // this thread's own, and any no thread took
    for (size_t i = 1; i < threads; ++i)
        if (pieces[i].started)
            pthread_join(pieces[i].thread, nullptr);
    if (stacks)
        ::munmap(stacks, mapped);
}

}  // namespace pc
