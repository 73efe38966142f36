#include "common/gui_gen.h"

#include "common/keyboard.h"
#include "common/mouse.h"
#include "pc/rtl/farheap.h"

WINDOW_TYPE::WINDOW_TYPE() { gui_type = GUI_TYPE_WINDOW; }

// The children are not touched: global widgets die before the window made
// before them, and a child joins its next window through push anyway.
WINDOW_TYPE::~WINDOW_TYPE()
{
    release_back();
    children = nullptr;
    next_index = num_children = 0;
    pc::farfree(title);
    title = nullptr;
}

// Copied before the old title goes: the new one may be the window's own.
void WINDOW_TYPE::change_title(const char *new_title)
{
    char *copy = new_title ? create_farptr(new_title, nullptr) : nullptr;
    pc::farfree(title);
    title = copy;
}

void WINDOW_TYPE::release_back()
{
    // A null back makes the next draw capture the screen again when save_back is set.
    pc::farfree(back);
    back = nullptr;
}

void WINDOW_TYPE::destroy()
{
    release_back();
    for (BASE_GUI *child = children; child;) {
        // Read before the link is cleared, or the walk would end after the first child. The
        // children are only unlinked, not freed.
        BASE_GUI *following = child->next;
        child->next = nullptr;
        child = following;
    }
    children = nullptr;
    next_index = 0;
    num_children = 0;
}

int WINDOW_TYPE::push(BASE_GUI *widget)
{
    // Indexes rise in push order while the list runs the other way: after three pushes it holds 2,
    // 1, 0. A widget has a single link, so it must not already be in a list.
    widget->next = children;  // the newest child comes first
    children = widget;
    widget->index = next_index;
    ++next_index;
    ++num_children;
    return widget->index;
}

int WINDOW_TYPE::open(const int dx, const int dy, BASE_GUI *widget)
{
    widget->move(x + dx, y + dy);
    return push(widget);
}

void WINDOW_TYPE::draw()
{
    // The background has to be captured before the frame is drawn, or it would contain the window
    // itself.
    if (!back && save_back)
        get_back();
    draw_window();
    for (BASE_GUI *child = children; child; child = child->next)
        child->draw();
}

void WINDOW_TYPE::change_focus(const int new_focus)
{
    // An unchanged focus sends no lost_focus or got_focus. An index of -1 means that no child has
    // the focus.
    if (new_focus == focus)
        return;
    if (focus >= 0)
        for (BASE_GUI *child = children; child; child = child->next)
            if (child->index == focus) {
                child->lost_focus();
                break;
            }
    if (new_focus >= 0)
        for (BASE_GUI *child = children; child; child = child->next)
            if (child->index == new_focus) {
                child->got_focus();
                break;
            }
    focus = static_cast<int16_t>(new_focus);
}

GUI_RETURN WINDOW_TYPE::event_loop()
{
    GUI_RETURN r;
    r.gui_type = 0;
    r.code = GUI_IDLE;
    r.focus = focus;
    if (check()) {
        r.gui_type = GUI_TYPE_WINDOW;
        r.code = GUI_CLICKED;
        r.focus = -1;
        return r;
    }
    int wanted = focus;
    // The loop goes on after a hit, so if two children report, the later one in the list, which is
    // the older widget, sets the result.
    for (BASE_GUI *child = children; child; child = child->next) {
        int code = child->check();
        if (code == GUI_DONE || code == GUI_CHANGED) {
            r.index = child->index;
            r.gui_type = child->gui_type;
            r.code = static_cast<int16_t>(code);
        } else if (code == GUI_CLICKED) {
            wanted = child->index;
        }
    }
    // With three children, focus 2 wraps to 0, and -1 also goes to 0. Tab overrides a click found
    // in the same pass.
    if (keyboard.key_code == key_tab)
        wanted = focus + 1 < num_children ? focus + 1 : 0;
    change_focus(wanted);
    for (BASE_GUI *child = children; child; child = child->next) {
        if (child->index != focus || !child->visible || !child->active)
            continue;
        int code = child->process_keys();
        if (code == GUI_DONE) {
            r.index = child->index;
            r.gui_type = child->gui_type;
            r.code = GUI_DONE;
            if (child->gui_type == GUI_TYPE_TEXT_FIELD)
                change_focus(-1);
        } else if (code == GUI_ESCAPE) {
            change_focus(-1);
        }
    }
    r.focus = focus;
    return r;
}

int WINDOW_TYPE::check()
{
    int column = mouse.buttonx(), row = mouse.buttony();
    if (!movable || mouse.event != MOUSE_EVENT_PRESS)
        return 0;
    int right = x + width - 1, bottom = y + height - 1;
    // The sides include the corners, so the top and bottom test may stop one column short: with x
    // = 10 and width = 5, column 14 is already a side.
    bool on_side = (column == x || column == right) && row >= y && row <= bottom;
    bool on_top_or_bottom = (row == y || row == bottom) && column >= x && column <= right - 1;
    if (!on_side && !on_top_or_bottom)
        return 0;
    moveloop();
    return GUI_DONE;
}

void WINDOW_TYPE::moveloop()
{
    change_focus(-1);
    const int button = mouse.event_button;
    int mx = mouse.x(), my = mouse.y();
    mouse.get_pos();
    for (;;) {
        // Up at the last look, the button's release was counted by then, and only
        // this loop takes releases since: with none in the counts now, it went to
        // an event query before the press did (both came in one read), and no
        // release is left to wait for. Nor is input: the release query alone.
        bool was_up = !((mouse.button_status() >> button) & 1);
        // The driver's event query waits for input, so holding still costs nothing.
        int event = was_up ? mouse.get_release(button) : mouse.get_event(button);
        mouse.get_pos();
        if (was_up && event == MOUSE_EVENT_NONE)
            break;
        // The window ends where the button came up, wherever the pointer went after.
        bool released = event == MOUSE_EVENT_RELEASE;
        int px = released ? mouse.buttonx() : mouse.x(), py = released ? mouse.buttony() : mouse.y();
        if ((px != mx || py != my) && moverel(px - mx, py - my)) {
            mx = px;
            my = py;
        }
        if (released)
            break;
    }
}

// The base class refuses every move. The position is passed by reference so that an override can
// adjust it.
int WINDOW_TYPE::fits(int &, int &, const int, const int) { return 0; }

int WINDOW_TYPE::move(int new_x, int new_y)
{
    if (!fits(new_x, new_y, width, height))
        return 0;
    // Taken after fits, which may have changed the target, so that the children shift by the same
    // step as the window.
    int dx = new_x - x, dy = new_y - y;
    bool swapping = save_back && visible;
    if (swapping)
        swap_back();
    for (BASE_GUI *child = children; child; child = child->next)
        child->move(child->x + dx, child->y + dy);
    x = static_cast<int16_t>(new_x);
    y = static_cast<int16_t>(new_y);
    if (swapping) {
        swap_back();
    } else if (visible) {
        draw_window();
        draw();
    }
    return 1;
}

int WINDOW_TYPE::moverel(const int dx, const int dy) { return move(x + dx, y + dy); }
