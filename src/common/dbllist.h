// A doubly linked list of owned byte blocks with one movable position, the current entry.
#pragma once
#include <cstddef>
#include <cstdint>

class DBLENTRY {
public:
    DBLENTRY() = default;
    ~DBLENTRY();  // unlinks the entry from its neighbours; its list frees it
    DBLENTRY(const DBLENTRY &) = delete;
    DBLENTRY &operator=(const DBLENTRY &) = delete;

    DBLENTRY *next = nullptr;
    DBLENTRY *prev = nullptr;
    uint8_t *body = nullptr;
    uint16_t size = 0;
    // Where the body begins, in the same block as the entry: a short one
    // (a file name) fits in the list's blocks of entries.
    uint8_t room[6] = {};
};

class DBLLIST {
public:
    DBLLIST() = default;
    ~DBLLIST();
    DBLLIST(const DBLLIST &) = delete;
    DBLLIST &operator=(const DBLLIST &) = delete;

    int16_t count() const { return num_entries; }
    DBLENTRY *create(const void *data, uint16_t size);
    void *add_head(const void *data, uint16_t size);
    void *add_tail(const void *data, uint16_t size);
    void *add_current(const void *data, uint16_t size);
    void *goto_head();
    void *goto_tail();
    void *get_current();
    void *next();
    void *prev();
    int16_t delete_entry();
    void delete_list();
    void destroy() { delete_list(); }
    void add_list(DBLLIST *other);
    void move_entry(DBLLIST *other);

    DBLENTRY *head = nullptr;
    DBLENTRY *tail = nullptr;
    DBLENTRY *current = nullptr;
    DBLENTRY *hold = nullptr;
    int16_t num_entries = 0;

private:
    struct block;
    DBLENTRY *take_entry(uint16_t size);
    void free_entry(DBLENTRY *entry);
    void free_blocks();

    block *blocks = nullptr;  // the newest first, its free room at its end
    void *spare = nullptr;    // the room of entries given back, each holding the next
};
