/*
 * Hands out malloc blocks while charging each one, header included, against a budget that is
 * settled at its first use. The headers form a doubly linked list with the newest block in front;
 * farmalloc and farfree keep that list and bytes_used in step, and farheapcheck compares the two.
 */
#include "pc/rtl/farheap.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace pc {
namespace {

constexpr uint32_t default_budget = INT32_MAX;
constexpr uint32_t block_magic = 0x5A4F5248;  // guards each header

// Every block carries a header in a list, so that farheapcheck() can walk the heap.
struct alignas(16) block_header {
    // The 16-byte alignment makes the header's size a multiple of 16, so the memory after it stays
    // as well aligned as the header.
    uint32_t magic;
    uint32_t size;
    block_header *prev;
    block_header *next;
};

block_header *first_block = nullptr;
uint32_t bytes_used = 0;
uint32_t budget = 0;
bool budget_read = false;

uint32_t current_budget()
{
    if (!budget_read) {
        budget_read = true;
        budget = default_budget;
        if (const char *setting = std::getenv("ZORPC_FARHEAP")) {
            char *end = nullptr;
            unsigned long value = std::strtoul(setting, &end, 10);
            // The whole setting has to be a decimal number no larger than the default; an empty
            // one, or one like "64k", leaves the default in force.
            if (end != setting && *end == '\0' && value <= default_budget)
                budget = static_cast<uint32_t>(value);
        }
    }
    return budget;
}

uint32_t charge(uint32_t size) { return size + static_cast<uint32_t>(sizeof(block_header)); }

}  // namespace

void *farmalloc(uint32_t size)
{
    uint32_t limit = current_budget();
    // The second test must precede the subtraction: a budget lowered below what is in use would
    // make limit - bytes_used wrap to a huge value. With a 32-byte header and 100 bytes left, a
    // request for 68 fits and one for 69 does not.
    if (size > limit || bytes_used > limit || charge(size) > limit - bytes_used) {
        errno = ENOMEM;
        return nullptr;
    }
    auto *header = static_cast<block_header *>(std::malloc(sizeof(block_header) + size));
    if (!header) {
        errno = ENOMEM;
        return nullptr;
    }
    header->magic = block_magic;
    header->size = size;
    header->prev = nullptr;
    header->next = first_block;
    if (first_block)
        first_block->prev = header;
    first_block = header;
    bytes_used += charge(size);
    return header + 1;
}

void farfree(void *block)
{
    if (!block)
        return;
    block_header *header = static_cast<block_header *>(block) - 1;
    if (header->magic != block_magic)
        std::abort();  // a pointer that never came from this heap
    header->magic = 0;
    if (header->prev)
        header->prev->next = header->next;
    else
        first_block = header->next;
    if (header->next)
        header->next->prev = header->prev;
    bytes_used -= charge(header->size);
    std::free(header);
}

int32_t farcoreleft()
{
    uint32_t limit = current_budget();
    return bytes_used > limit ? 0 : static_cast<int32_t>(limit - bytes_used);
}

int16_t farheapcheck()
{
    if (!first_block)
        return HEAP_EMPTY;
    if (first_block->prev)
        return HEAP_CORRUPT;
    uint32_t counted = 0;
    for (block_header *b = first_block; b; b = b->next) {
        // The mark is tested before the links are followed, and each next block must point back to
        // this one.
        if (b->magic != block_magic || (b->next && b->next->prev != b))
            return HEAP_CORRUPT;
        counted += charge(b->size);
    }
    return counted == bytes_used ? HEAP_OK : HEAP_CORRUPT;
}

namespace test {
void set_heap_budget(uint32_t bytes)
{
    budget_read = true;
    budget = bytes;
}
void reset_heap_budget() { budget_read = false; }
}  // namespace test

}  // namespace pc
