/*
 * Keeps a value between min_value and max_value and shows it as a thumb on a vertical track with
 * an arrow at each end. Mouse and keys reach the value through change_absvalue, which clamps it
 * and redraws the thumb only when its row changes. check handles highlights first, then a drag,
 * then clicks on the arrows and the track; the dragging flag lasts from one call to the next until
 * a release.
 */
#include "common/gui_gen.h"

#include "common/keyboard.h"
#include "common/mouse.h"

SCROLL_TYPE::SCROLL_TYPE()
{
    gui_type = GUI_TYPE_SCROLL;
    x = 1;
    y = 1;
}

SCROLL_TYPE::SCROLL_TYPE(const int new_x, const int new_y, const int new_height, const int min, const int max)
    : SCROLL_TYPE()
{
    x = static_cast<int16_t>(new_x);
    y = static_cast<int16_t>(new_y);
    height = static_cast<int16_t>(new_height);
    min_value = value = static_cast<int16_t>(min);
    max_value = static_cast<int16_t>(max);
    button_y = static_cast<int16_t>(y + 1);
}

int SCROLL_TYPE::move(int new_x, int new_y)
{
    x = static_cast<int16_t>(new_x);
    y = static_cast<int16_t>(new_y);
    return 1;
}

// For a range of a single value find_y is not asked, and the thumb stays in the first track row.
int SCROLL_TYPE::thumb_row() { return max_value == min_value ? y + 1 : find_y(value); }

void SCROLL_TYPE::change_absvalue(int v)
{
    if (min_value == max_value)
        return;
    v = v < min_value ? min_value : v > max_value ? max_value : v;
    if (v == value)
        return;
    // Several values can share a row on a short track; then only the number changes and nothing is
    // redrawn.
    int old_row = find_y(value), new_row = find_y(v);
    if (old_row == new_row) {
        value = static_cast<int16_t>(v);
        return;
    }
    // Cleared before value and button_y change, while they still describe the old thumb.
    clear_button();
    value = static_cast<int16_t>(v);
    button_y = static_cast<int16_t>(new_row);
    if (new_row == y + 1)
        value = min_value;  // the first track row is the minimum
    update_button();
}

void SCROLL_TYPE::change_relvalue(int delta) { change_absvalue(value + delta); }

void SCROLL_TYPE::change_absmax(const int max)
{
    clear_button();
    // A maximum under the minimum collapses the range: with min_value 5 and max 3, all three
    // become 5.
    if (min_value > max)
        max_value = value = min_value;
    else
        max_value = static_cast<int16_t>(max);
    if (value > max_value)
        value = max_value;
    update_button();
}

void SCROLL_TYPE::change_relmax(const int delta) { change_absmax(max_value + delta); }

void SCROLL_TYPE::change_absmin(const int min)
{
    clear_button();
    // Mirrors change_absmax: a minimum above max_value is pulled down to it, rather than pushing
    // the maximum up.
    if (max_value < min)
        min_value = value = max_value;
    else
        min_value = static_cast<int16_t>(min);
    if (value < min_value)
        value = min_value;
    update_button();
}

void SCROLL_TYPE::change_relmin(const int delta) { change_absmin(min_value + delta); }

void SCROLL_TYPE::reset()
{
    min_value = value = max_value = 0;
    draw();
    visible = 0;  // stays on the screen as drawn, but no longer draws or reacts
}

int SCROLL_TYPE::check()
{
    if (!active || !visible)
        return GUI_IDLE;
    // The highlights follow the pointer as it is now, whereas clicks below go by where the button
    // event happened. light redraws only when a flag flips, so a still pointer costs no drawing on
    // each pass.
    int px = mouse.x(), py = mouse.y();
    auto light = [](int16_t &flag, bool on, auto redraw) {
        if (flag != on) {
            flag = on;
            redraw();
        }
    };
    if (px == x && py >= y && py < y + height) {
        if (py == button_y && !button_lit)
            light(button_lit, true, [&] { update_button(); });
        else if (py != button_y && button_lit && !dragging)
            light(button_lit, false, [&] { update_button(); });
        light(uarrow_lit, py == y, [&] { update_uarrow(); });
        light(darrow_lit, py == y + height - 1, [&] { update_darrow(); });
    } else {
        if (!dragging)
            light(button_lit, false, [&] { update_button(); });
        light(uarrow_lit, false, [&] { update_uarrow(); });
        light(darrow_lit, false, [&] { update_darrow(); });
    }

    int bx = mouse.buttonx(), by = mouse.buttony(), e = mouse.event;
    // A drag goes on with the pointer off the bar, so that its release is still seen here.
    if (!dragging && (bx != x || by < y || by > y + height - 1))
        return GUI_IDLE;
    int t = thumb_row();
    if (by == t && e == MOUSE_EVENT_PRESS) {
        dragging = 1;
        return GUI_CLICKED;
    }
    if (dragging && e == MOUSE_EVENT_RELEASE) {
        // The value has followed the pointer during the drag, so the release has nothing left to
        // report.
        dragging = 0;
        return GUI_IDLE;
    }
    if (dragging) {
        mouse.get_pos();
        // At a height of 3 or less the arrows leave at most one track row, so there is nowhere to
        // drag to.
        if (mouse.y() < y || mouse.y() > y + height || height <= 3)
            return GUI_IDLE;
        int v = find_value(mouse.y());
        if (v == value)
            return GUI_IDLE;
        change_absvalue(v);
        return GUI_CHANGED;
    }
    // An arrow moves by 1, the track on either side of the thumb by height - 1: 11 for a bar 12
    // rows high. The press only claims the click; the value changes on the release.
    int step = 0;
    if (by == y)
        step = -1;
    else if (by == y + height - 1)
        step = 1;
    else if (by < t)
        step = -(height - 1);
    else if (by > t)
        step = height - 1;
    else
        return GUI_IDLE;
    if (e == MOUSE_EVENT_PRESS)
        return GUI_CLICKED;
    if (e == MOUSE_EVENT_RELEASE) {
        change_absvalue(value + step);
        // Answered even when clamping left the value alone; a focused LIST_TYPE then gets 0 from
        // move_abs and reports idle.
        return GUI_CHANGED;
    }
    return GUI_IDLE;
}

int SCROLL_TYPE::process_keys()
{
    if (!active)
        return GUI_IDLE;
    // A key with no room left to move ends as idle, so the caller gets no change to act on.
    if (keyboard.get_up_state() && value > min_value)
        change_relvalue(-1);
    else if (keyboard.get_down_state() && value < max_value)
        change_relvalue(1);
    else if (keyboard.get_home_state() && value > min_value)
        change_absvalue(min_value);
    else if (keyboard.get_end_state() && value < max_value)
        change_absvalue(max_value);
    else if (keyboard.get_pgup_state() && value > min_value)
        change_relvalue(-10);
    else if (keyboard.get_pgdn_state() && value < max_value)
        change_relvalue(10);
    else
        return GUI_IDLE;
    return GUI_CHANGED;
}
