/*
 * Runs parallel_for over ranges of items and checks that each item is visited once, that an
 * exception from a piece comes back to the caller, and that a fault in a piece reaches the
 * program's signal handler. The first two tests keep one atomic counter per item, so a skipped or
 * repeated item shows as a count other than 1. The last works in a child process, whose exit code
 * tells how it ended.
 */
#include "pc/dos/parallel_for.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<int> visits(size_t count, size_t least_each)
{
    std::vector<std::atomic<int>> seen(count);
    pc::parallel_for(count, least_each, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            ++seen[i];
    });
    std::vector<int> out;
    for (const auto &s : seen)
        out.push_back(s.load());
    return out;
}

TEST(ParallelFor, EveryItemOnce)
{
    // clang-format off
    const struct {
        // 1001 by 128 does not divide evenly (7 * 128 = 896, 105 left over), and a count of 0 must
        // give no visits.
        size_t count, least_each;
    } cases[] = {
        {0, 1}, {1, 1}, {7, 1}, {9, 2}, {1000, 1}, {1001, 128}, {100003, 512}, {100003, 100003},
    };
    // clang-format on
    for (const auto &c : cases)
        EXPECT_EQ(visits(c.count, c.least_each), std::vector<int>(c.count, 1)) << c.count << " by " << c.least_each;
}

TEST(ParallelFor, WhatAPieceThrowsComesBackOnceAllAreDone)
{
    constexpr size_t count = 64000;
    std::vector<std::atomic<int>> seen(count);
    EXPECT_THROW(pc::parallel_for(count, 1,
                                  [&](size_t begin, size_t end) {
                                      // Counting comes before the throw, so a piece that throws
                                      // has still marked its items; a 0 below would mean the
                                      // exception came back before some piece had run.
                                      for (size_t i = begin; i < end; ++i)
                                          ++seen[i];
                                      if (begin > 0)  // not the caller's own piece, where there are threads
                                          throw std::runtime_error("piece");
                                  }),
                 std::runtime_error);
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(seen[i].load(), 1) << i;
}

// The program's handler for a fault runs whatever thread faults, as it puts the
// terminal back before the program ends.
TEST(ParallelFor, AFaultOnAnyPieceReachesTheHandler)
{
    // This style runs the test program afresh for the child instead of going on from a bare fork,
    // which matters once threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct sigaction handler {};
            handler.sa_handler = [](int) { _exit(42); };
            sigaction(SIGSEGV, &handler, nullptr);
            long page = sysconf(_SC_PAGESIZE);
            void *untouchable = mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            pc::parallel_for(64000, 1, [&](size_t begin, size_t) {
                // The page allows no access, so this write raises SIGSEGV; volatile keeps the
                // compiler from dropping it.
                if (begin > 0)
                    *static_cast<volatile char *>(untouchable) = 1;
            });
            _exit(0);
        },
        ::testing::ExitedWithCode(42), "");
}

}  // namespace
