// Host work that the emulated machine asks for in one call but that the host can
// do side by side, such as asking about thousands of files of one directory.
#pragma once
#include <cstddef>
#include <functional>

namespace pc {

// Calls work(begin, end) over pieces of [0, count), on as many threads as the
// host has to spare, none with fewer than least_each items; returns once all
// are done. The threads take no signals but those of a fault, so handlers run
// where they always have. Without threads to spare, or where none can be
// started, it all runs here. What work throws is thrown here, once all are done.
void parallel_for(size_t count, size_t least_each, const std::function<void(size_t begin, size_t end)> &work);

}  // namespace pc
