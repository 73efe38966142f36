// A doubly linked list of owned byte blocks with one movable position, the current entry.
#pragma once
#include <cstdint>

class DBLENTRY {
public:
    DBLENTRY() = default;
    ~DBLENTRY();  // frees the body and unlinks the entry from its neighbours
    DBLENTRY(const DBLENTRY &) = delete;
    DBLENTRY &operator=(const DBLENTRY &) = delete;

    DBLENTRY *next = nullptr;
    DBLENTRY *prev = nullptr;
    uint8_t *body = nullptr;
    uint16_t size = 0;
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
};
