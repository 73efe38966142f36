// The far heap of the run-time library, over an allocation budget.
//
// The budget stands for the memory a DOS machine leaves to the program. By default
// it never limits real use; the ZORPC_FARHEAP environment variable (bytes) or
// test::set_heap_budget() lowers it to reach the out-of-memory paths.
#pragma once
#include <cstdint>

namespace pc {

// farheapcheck() results.
constexpr int16_t HEAP_CORRUPT = -1;
constexpr int16_t HEAP_EMPTY = 1;
constexpr int16_t HEAP_OK = 2;

// Null, with errno set to ENOMEM, when the block does not fit in what is left.
void *farmalloc(uint32_t size);
void farfree(void *block);  // null is allowed
int32_t farcoreleft();      // bytes left in the budget
int16_t farheapcheck();     // walks every block

namespace test {
void set_heap_budget(uint32_t bytes);
void reset_heap_budget();  // back to the default
}  // namespace test

}  // namespace pc
