/*
 * Keeps a doubly linked list of byte blocks, storing each entry's header and body in one
 * allocation. Bodies of up to short_body bytes live in fixed slots carved from the list's blocks,
 * while longer ones get a far heap block of their own. The add methods go through create(), which
 * obtains room from take_entry(), copies the data and counts the entry, and then link it in.
 * Deletion returns room through free_entry(), which decides from the entry's size where it came
 * from, so size must not change during an entry's life. Slots given back form a chain from spare
 * and are reused before a block's untouched room.
 */
#include "common/dbllist.h"

#include "common/genutil.h"
#include "pc/rtl/farheap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace {
void *body_of(DBLENTRY *entry) { return entry ? entry->body : nullptr; }

// The size of an entry in the system's memory model: four bytes a far pointer,
// three of them, and a 16-bit size.
constexpr int entry_bytes = 14;

// An entry whose body is short enough (a file name, "\\NAME.EXT", with its
// terminator) takes this much of one of its list's blocks: a list of tens of
// thousands of names costs little more than the names, where a block of the
// heap for each entry and each body would cost three times as much.
constexpr size_t body_at = offsetof(DBLENTRY, room);
constexpr size_t pooled_bytes = 40;
// With 8-byte pointers body_at is 26, so bodies of up to 14 bytes are pooled and one of 15 gets
// its own allocation.
constexpr uint16_t short_body = pooled_bytes - body_at;
// A slot must hold the whole structure, tail padding included, and a slot size that is a multiple
// of the alignment keeps each later slot aligned as well as the first.
static_assert(sizeof(DBLENTRY) <= pooled_bytes && pooled_bytes % alignof(DBLENTRY) == 0);
constexpr uint16_t most_in_block = 1024;
}  // namespace

// Room for capacity entries after the header, taken in turn; the blocks go back
// to the far heap with the list.
struct alignas(alignof(DBLENTRY)) DBLLIST::block {
    block *next;
    uint16_t capacity, used;
    // Slots start right after the header: entry(3) lies 120 bytes past it.
    unsigned char *entry(uint16_t i) { return reinterpret_cast<unsigned char *>(this + 1) + size_t{i} * pooled_bytes; }
};

// Only the neighbours are patched here. The list's head, tail and current are not, so the list
// must move them itself.
DBLENTRY::~DBLENTRY()
{
    if (prev)
        prev->next = next;
    if (next)
        next->prev = prev;
}

DBLLIST::~DBLLIST()
{
    delete_list();
    num_entries = 0;
}

DBLENTRY *DBLLIST::take_entry(uint16_t size)
{
    void *place = nullptr;
    if (size > short_body) {
        // The sum is made in 32 bits because a size near 65,535 plus the header would overflow 16.
        // Being over pooled_bytes here, it also covers sizeof(DBLENTRY).
        place = pc::farmalloc(static_cast<uint32_t>(body_at + size));
        if (!place)
            bug("Could not allocate memory for pointer!", "DBLENTRY *DBLLIST::create() - *hold->body (%d)", size);
    } else if (spare) {
        place = spare;
        // The first bytes of a returned slot hold the address of the next one. They must be read
        // before the constructor below overwrites them.
        std::memcpy(&spare, place, sizeof spare);
    } else {
        if (!blocks || blocks->used == blocks->capacity) {
            // Capacities double from block to block, 8, 16, 32 and so on up to 1024, so short
            // lists stay small and long ones need few allocations.
            uint16_t capacity = blocks ? std::min<uint16_t>(most_in_block, blocks->capacity * 2) : 8;
            void *room = pc::farmalloc(static_cast<uint32_t>(sizeof(block) + capacity * pooled_bytes));
            if (!room) {
                capacity = 1;  // what is left may still hold one
                room = pc::farmalloc(static_cast<uint32_t>(sizeof(block) + pooled_bytes));
            }
            if (!room)
                bug("Could not allocate memory for pointer!", "DBLENTRY *DBLLIST::create() - *hold (%d)", entry_bytes);
            blocks = new (room) block{blocks, capacity, 0};
        }
        place = blocks->entry(blocks->used++);
    }
    // Construction zeroes the links and room, so body and size are set after it, and the caller
    // copies the data last.
    DBLENTRY *entry = new (place) DBLENTRY;
    entry->body = static_cast<uint8_t *>(place) + body_at;
    entry->size = size;
    return entry;
}

void DBLLIST::free_entry(DBLENTRY *entry)
{
    // The size is read while the entry still exists. The destructor must also run before the slot
    // is chained, since the chain link overwrites the entry's first bytes.
    bool pooled = entry->size <= short_body;
    entry->~DBLENTRY();
    if (!pooled) {
        pc::farfree(entry);
        return;
    }
    std::memcpy(static_cast<void *>(entry), &spare, sizeof spare);
    spare = entry;
}

// To be called only when no pooled entry is in use any more, as their storage goes with the
// blocks.
void DBLLIST::free_blocks()
{
    while (blocks) {
        block *following = blocks->next;
        pc::farfree(blocks);
        blocks = following;
    }
    spare = nullptr;
}

DBLENTRY *DBLLIST::create(const void *data, uint16_t size)
{
    // The new entry is counted but not yet linked; hold keeps pointing to it for the caller. An
    // empty body may come with null data, since nothing is copied then.
    hold = take_entry(size);
    if (size)
        std::memcpy(hold->body, data, size);
    ++num_entries;
    return hold;
}

void *DBLLIST::add_head(const void *data, uint16_t size)
{
    // The position stays where it was unless the list was empty, when the new entry becomes
    // current.
    DBLENTRY *entry = create(data, size);
    if (!head) {
        head = tail = current = entry;
    } else {
        entry->next = head;
        head->prev = entry;
        head = entry;
    }
    return entry->body;
}

void *DBLLIST::add_tail(const void *data, uint16_t size)
{
    DBLENTRY *entry = create(data, size);
    if (!tail) {
        head = tail = current = entry;
    } else {
        entry->prev = tail;
        tail->next = entry;
        tail = entry;
    }
    return entry->body;
}

// Inserts before the current entry, which stays current: adding X to A, B, C at B gives A, X, B,
// C. The body returned is the current entry's, so on a list that was not empty the new one is
// reached through hold.
void *DBLLIST::add_current(const void *data, uint16_t size)
{
    DBLENTRY *entry = create(data, size);
    if (!head) {
        head = tail = current = entry;
        return entry->body;
    }
    if (!current) {
        current = tail;
        entry->prev = tail;
        tail->next = entry;
        tail = entry;
        return current->body;
    }
    entry->next = current;
    entry->prev = current->prev;
    if (current->prev)
        current->prev->next = entry;
    else
        head = entry;
    current->prev = entry;
    return current->body;
}

void *DBLLIST::goto_head()
{
    if (head)
        current = head;
    return body_of(head);
}

void *DBLLIST::goto_tail()
{
    if (tail)
        current = tail;
    return body_of(tail);
}

void *DBLLIST::get_current() { return body_of(current); }

void *DBLLIST::next()
{
    // Stepping past the end leaves no current entry, and prev() cannot step back from there;
    // goto_head() or goto_tail() sets a position again.
    if (current)
        current = current->next;
    return body_of(current);
}

void *DBLLIST::prev()
{
    if (current)
        current = current->prev;
    return body_of(current);
}

int16_t DBLLIST::delete_entry()
{
    if (!current)
        return 0;
    // Both this test and the next apply to a sole entry, leaving head and tail null. They must
    // come before free_entry(), which makes the entry's links unusable.
    if (current == tail) {
        tail = current->prev;
        if (tail)
            tail->next = nullptr;
    }
    if (current == head) {
        head = current->next;
        if (head)
            head->prev = nullptr;
    }
    free_entry(current);
    // No neighbour takes over as current, so a caller deleting in a loop must set the position
    // again.
    current = nullptr;
    --num_entries;
    return 1;
}

void DBLLIST::delete_list()
{
    for (DBLENTRY *entry = head; entry;) {
        DBLENTRY *following = entry->next;
        entry->next = entry->prev = nullptr;  // its neighbours go as well
        free_entry(entry);
        entry = following;
    }
    free_blocks();
    head = tail = current = hold = nullptr;
    num_entries = 0;
}

void DBLLIST::add_list(DBLLIST *other)
{
    if (!other || !other->head)
        return;
    // Entries are relinked, not copied, so pointers to their bodies stay valid. This list's
    // current entry is left as it was.
    if (!head) {
        head = other->head;
        tail = other->tail;
        num_entries = other->num_entries;
    } else {
        tail->next = other->head;
        other->head->prev = tail;
        tail = other->tail;
        num_entries = static_cast<int16_t>(num_entries + other->num_entries);
    }
    other->head = other->tail = other->current = other->hold = nullptr;
    other->num_entries = 0;
    // Its entries' room comes along with them.
    if (other->blocks) {
        block *last = other->blocks;
        while (last->next)
            last = last->next;
        if (blocks) {
            // The other list's blocks go in behind this list's first one, because take_entry()
            // looks for untouched room only in the first. M1, M2 joined by O1, O2 becomes M1, O1,
            // O2, M2.
            last->next = blocks->next;
            blocks->next = other->blocks;
        } else {
            blocks = other->blocks;
        }
        other->blocks = nullptr;
    }
    if (other->spare) {
        void *last = other->spare, *following = nullptr;
        // Each pass reads the link stored in the slot and stops at the slot whose link is null;
        // this list's own chain is hung there.
        while (std::memcpy(&following, last, sizeof following), following)
            last = following;
        std::memcpy(last, &spare, sizeof spare);
        spare = other->spare;
        other->spare = nullptr;
    }
}

void DBLLIST::move_entry(DBLLIST *other)
{
    if (!other || !other->current)
        return;
    DBLENTRY *e = other->current;
    if (e == other->head)
        other->head = e->next;
    if (e == other->tail)
        other->tail = e->prev;
    if (e->next)
        e->next->prev = e->prev;
    if (e->prev)
        e->prev->next = e->next;
    --other->num_entries;
    other->current = nullptr;
    // The neighbours are already joined to each other, so with null links the destructor has
    // nothing left to patch.
    e->next = e->prev = nullptr;
    if (e->size <= short_body) {
        // Its room is in the other list's blocks, which go with that list.
        DBLENTRY *copy = take_entry(e->size);
        std::memcpy(copy->body, e->body, e->size);
        // The old slot goes back to its own list only after the copy. A short body thus changes
        // address in a move, while a long one keeps it.
        other->free_entry(e);
        e = copy;
    }
    if (tail) {
        tail->next = e;
        e->prev = tail;
        tail = e;
        e->next = nullptr;
        ++num_entries;
    } else {
        head = tail = e;
        e->next = e->prev = nullptr;
        num_entries = 1;
    }
}
