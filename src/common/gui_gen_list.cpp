#include "common/gui_gen.h"

#include "common/keyboard.h"
#include "common/mouse.h"
#include "pc/rtl/rtl_clock.h"

#include <cstdint>
#include <cstring>

LIST_TYPE::LIST_TYPE()
{
    gui_type = GUI_TYPE_LIST;
    x = 1;
    y = 1;
    forget_clicks();
}

// Long enough ago that the next release is a first click. The clock counts from the
// program's start, so a time of 0 would make a click in its first ticks a double one.
void LIST_TYPE::forget_clicks() { last_click_time = pc::clock() - Max_Double_Click_Time - 1; }

LIST_TYPE::~LIST_TYPE()
{
    destroy();
    delete bar;
    bar = nullptr;
}

// Empties the list but keeps bar, so it can be filled again; the -1 left in top tells added() that
// the next entry is the first.
void LIST_TYPE::destroy()
{
    items.delete_list();
    select = top = -1;
    forget_clicks();
}

namespace {
// The entries are counted in 16 bits: a directory of more is shown in part.
bool full(const DBLLIST &items) { return items.num_entries >= INT16_MAX - 1; }

// The list's own copy of a string: its length and the terminator, within one block.
uint16_t copy_size(const char *text)
{
    size_t n = std::strlen(text) + 1;
    // A text of 70000 characters gets a block of 65535 bytes; the callers overwrite its last byte
    // with the terminator, which leaves 65534 characters.
    return static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
}
}  // namespace

void LIST_TYPE::added()
{
    // The test is on top, not select: a caller that sets top to 0 and select to -1 can add entries
    // without one becoming selected.
    if (top < 0) {
        top = select = 0;
        if (bar)
            bar->value = 0;
    }
    if (bar)
        bar->max_value = static_cast<int16_t>(items.count() - 1);
}

void LIST_TYPE::add_tail(const char *text)
{
    if (!text || full(items))
        return;
    static_cast<char *>(items.add_tail(text, copy_size(text)))[copy_size(text) - 1] = 0;
    added();
}

void LIST_TYPE::add_head(const char *text)
{
    if (!text || full(items))
        return;
    static_cast<char *>(items.add_head(text, copy_size(text)))[copy_size(text) - 1] = 0;
    added();
}

void LIST_TYPE::add_sort(const char *text)
{
    if (!text || full(items))
        return;
    // Stops at the first entry that is not less, so a duplicate goes in front of its equal. No
    // current entry means an empty list or a text greater than all, which goes to the tail.
    items.goto_head();
    for (const char *s; (s = static_cast<const char *>(items.get_current())) && std::strcmp(s, text) < 0;)
        items.next();
    char *copy;
    if (items.get_current()) {
        items.add_current(text, copy_size(text));  // answers the entry it went in front of
        copy = reinterpret_cast<char *>(items.current->prev->body);
    } else {
        copy = static_cast<char *>(items.add_tail(text, copy_size(text)));
    }
    copy[copy_size(text) - 1] = 0;
    added();
}

char *LIST_TYPE::get_head() { return static_cast<char *>(items.goto_head()); }
char *LIST_TYPE::get_tail() { return static_cast<char *>(items.goto_tail()); }
char *LIST_TYPE::get_current() { return static_cast<char *>(items.get_current()); }
char *LIST_TYPE::next() { return static_cast<char *>(items.next()); }
char *LIST_TYPE::prev() { return static_cast<char *>(items.prev()); }

char *LIST_TYPE::get_name()
{
    if (select < 0)
        return nullptr;
    // Walks by its own pointer, leaving the list's current entry where it was.
    DBLENTRY *entry = items.head;
    for (int i = 0; entry && i < select; ++i)
        entry = entry->next;
    return entry ? reinterpret_cast<char *>(entry->body) : nullptr;
}

int LIST_TYPE::move(int new_x, int new_y)
{
    x = static_cast<int16_t>(new_x);
    y = static_cast<int16_t>(new_y);
    if (bar)
        bar->move(x + width - 1, y);
    return 1;
}

int LIST_TYPE::move_abs(const int index)
{
    // In an empty list the count of 0 makes n -1, which equals the select that destroy() left, so
    // nothing is drawn.
    int n = index < 0 ? 0 : index;
    if (n >= items.count())
        n = items.count() - 1;
    if (n == select)
        return 0;
    select = static_cast<int16_t>(n);
    // With 10 rows and top 0, going from 9 to 10 sets top to 5; a move above top makes the
    // selection the first row.
    int d = select - top;
    if (d < 0) {
        top = select;
    } else if (d >= rows) {
        top = static_cast<int16_t>(select - rows / 2);  // the selection comes to the middle
        if (top < 0)
            top = 0;
    }
    if (bar)
        bar->value = select;
    draw();
    return 1;
}

int LIST_TYPE::move_rel(const int delta) { return move_abs(select + delta); }

void LIST_TYPE::got_focus()
{
    has_focus = 1;
    draw();
}

void LIST_TYPE::lost_focus()
{
    has_focus = 0;
    draw();
}

int LIST_TYPE::process_keys()
{
    if (!active)
        return GUI_IDLE;
    int last = items.count() - 1;
    int moved = 0;
    // A page is rows - 1 entries, 9 for 10 rows, and move_abs cuts it at the ends.
    if (keyboard.get_up_state() && select > 0)
        moved = move_rel(-1);
    else if (keyboard.get_down_state() && select < last)
        moved = move_rel(1);
    else if (keyboard.get_home_state() && select > 0)
        moved = move_abs(0);
    else if (keyboard.get_end_state() && select < last)
        moved = move_abs(last);
    else if (keyboard.get_pgup_state() && select > 0)
        moved = move_rel(1 - rows);
    else if (keyboard.get_pgdn_state() && select < last)
        moved = move_rel(rows - 1);
    else if (keyboard.get_enter_state() && select >= 0)
        return GUI_DONE;
    return moved ? GUI_CHANGED : GUI_IDLE;
}

int LIST_TYPE::check()
{
    if (!active || !visible)
        return GUI_IDLE;
    // A wheel notch over the list or its bar moves it three entries, as the
    // keys do; an unfocused list asks for the focus, as a click on it does.
    if (int notches = mouse.wheel();
        notches && mouse.x() >= x && mouse.x() < x + width && mouse.y() >= y && mouse.y() < y + height) {
        int moved = move_rel(3 * notches);
        return !has_focus ? GUI_CLICKED : moved ? GUI_CHANGED : GUI_IDLE;
    }
    int bx = mouse.buttonx(), by = mouse.buttony(), e = mouse.event;
    if (bar && bar->visible && bar->check() != GUI_IDLE) {
        if (has_focus) {
            if (move_abs(bar->value)) {
                draw();
                return GUI_CHANGED;
            }
            return GUI_IDLE;
        }
        bar->value = select < 0 ? 0 : select;
        return GUI_CLICKED;
    }
    int right = x + width + (bar && bar->visible ? 0 : 1);
    if (e == MOUSE_EVENT_NONE || bx < x || bx > right || by < y || by > y + height + 1)
        return GUI_IDLE;
    int k = top + by - y;
    if (!has_focus) {
        // A click on an unfocused list selects its entry and asks for the focus;
        // its release then counts as the first click of a double click.
        move_abs(k);
        last_click = select;
        forget_clicks();
        return GUI_CLICKED;
    }
    if (move_abs(k)) {
        draw();
        last_click = select;
        forget_clicks();
        return GUI_CHANGED;
    }
    if (k != select || e != MOUSE_EVENT_RELEASE)
        return GUI_IDLE;
    int32_t now = pc::clock();
    if (select == last_click && now - last_click_time < Max_Double_Click_Time)
        return GUI_DONE;
    last_click = select;
    last_click_time = now;
    return GUI_IDLE;
}
