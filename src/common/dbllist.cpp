/*
 * Each list owns its entries and their bodies, both taken from the far heap. The three add methods
 * get a filled, counted but unlinked entry from create() and then only set pointers, while
 * add_list() and move_entry() hand existing entries from one list to another without copying.
 * Removal goes through free_entry(), whose destructor call joins the neighbours, so the deleting
 * methods mainly look after head, tail and current. Once current is null, next() and prev() leave
 * it so until goto_head(), goto_tail() or an add sets it again.
 */
#include "common/dbllist.h"

#include "common/genutil.h"
#include "pc/rtl/farheap.h"

#include <cstring>
#include <new>

namespace {
void *body_of(DBLENTRY *entry) { return entry ? entry->body : nullptr; }

// The size of an entry in the system's memory model: four bytes a far pointer,
// three of them, and a 16-bit size.
constexpr int entry_bytes = 14;
}  // namespace

DBLENTRY::~DBLENTRY()
{
    pc::farfree(body);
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

DBLENTRY *DBLLIST::create(const void *data, uint16_t size)
{
    void *place = pc::farmalloc(sizeof(DBLENTRY));
    if (!place)
        bug("Could not allocate memory for pointer!", "DBLENTRY *DBLLIST::create() - *hold (%d)", entry_bytes);
    // Memory from farmalloc() needs placement new, which sets both links to null. create() counts
    // the entry here, so its callers must not count it again.
    hold = new (place) DBLENTRY;
    hold->body = static_cast<uint8_t *>(pc::farmalloc(size));
    if (!hold->body)
        bug("Could not allocate memory for pointer!", "DBLENTRY *DBLLIST::create() - *hold->body (%d)", size);
    if (size)
        std::memcpy(hold->body, data, size);
    hold->size = size;
    ++num_entries;
    return hold;
}

namespace {
// The destructor must run first, as it still reads the entry's links and body. A plain delete
// would not match the farmalloc() block.
void free_entry(DBLENTRY *entry)
{
    entry->~DBLENTRY();
    pc::farfree(entry);
}
}  // namespace

void *DBLLIST::add_head(const void *data, uint16_t size)
{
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

// The new entry goes before current, which does not move. With no current entry the old tail
// becomes current and the new entry follows it. The result is the body of current, while hold
// points to the new entry.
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
    // A single entry is both tail and head, so both tests run and leave both pointers null.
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
    current = nullptr;
    --num_entries;
    return 1;
}

void DBLLIST::delete_list()
{
    if (head) {
        // Each destructor call advances head->next: with A, B, C, freeing B links A to C, freeing
        // C leaves A alone, and A goes last.
        while (head->next)
            free_entry(head->next);
        free_entry(head);
    }
    head = tail = current = hold = nullptr;
    num_entries = 0;
}

void DBLLIST::add_list(DBLLIST *other)
{
    if (!other || !other->head)
        return;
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
    // The entries now belong to this list, so the other must forget them or its destructor would
    // free them too.
    other->head = other->tail = other->current = other->hold = nullptr;
    other->num_entries = 0;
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
    // The neighbours are joined while e still has its old links; the code below overwrites those.
    if (e->next)
        e->next->prev = e->prev;
    if (e->prev)
        e->prev->next = e->next;
    --other->num_entries;
    other->current = nullptr;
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
