/*
 * Turns the global mouse state into button presses, one check per polling pass. A pass without a
 * mouse event tracks hovering and dragging; a press event sets pressed and gives GUI_CLICKED, and
 * a release on the pressed button runs the callback and gives GUI_DONE. The button owns a far-heap
 * copy of its caption. BUTTON_ARRAY passes check and draw on to its buttons and deletes them,
 * taking its first null slot as the end.
 */
#include "common/gui_gen.h"

#include "common/mouse.h"
#include "pc/rtl/farheap.h"

BUTTON_TYPE::BUTTON_TYPE()
{
    gui_type = GUI_TYPE_BUTTON;
    x = 1;
    y = 1;
}

BUTTON_TYPE::~BUTTON_TYPE() { destroy(); }

// Sets the state but draws nothing; the caller draws afterwards.
void BUTTON_TYPE::init(const int new_x, const int new_y, const int new_width, const int new_height,
                       const boolean new_border, const char *caption, int (*new_callback)(), const int new_fore_color,
                       const int new_text_color, const int new_back_color)
{
    change_text(caption);
    x = static_cast<int16_t>(new_x);
    y = static_cast<int16_t>(new_y);
    width = static_cast<int16_t>(new_width);
    height = static_cast<int16_t>(new_height);
    // Any nonzero flag is stored as 1.
    border = new_border ? 1 : 0;
    callback = new_callback;
    fore_color = static_cast<int16_t>(new_fore_color);
    text_color = static_cast<int16_t>(new_text_color);
    back_color = static_cast<int16_t>(new_back_color);
    pressed = 0;
}

// Copied before the old caption goes: the new one may be the button's own.
void BUTTON_TYPE::change_text(const char *caption)
{
    char *copy = caption ? create_farptr(caption, nullptr) : nullptr;
    pc::farfree(text);
    text = copy;
}

void BUTTON_TYPE::destroy()
{
    // Clearing the pointer lets destroy run again, or change_text follow it, without freeing the
    // block twice.
    pc::farfree(text);
    text = nullptr;
}

int BUTTON_TYPE::move(int new_x, int new_y)
{
    x = static_cast<int16_t>(new_x);
    y = static_cast<int16_t>(new_y);
    return 1;
}

bool BUTTON_TYPE::inside(int column, int row) const
{
    // The far edges are exclusive: x = 1 and width = 8 cover columns 1 to 8.
    return column >= x && column < x + width && row >= y && row < y + height;
}

int BUTTON_TYPE::check()
{
    if (!active || !visible)
        return GUI_IDLE;
    if (mouse.event == MOUSE_EVENT_NONE) {
        if (inside(mouse.x(), mouse.y())) {
            if (!pressed && mouse.button_status()) {
                pressed = hot = 1;  // dragged onto the button with a button held
                draw();
                return GUI_CLICKED;
            }
            if (!hot) {
                hot = 1;
                // A pushed-in button's border lies a column to the right.
                if (pressed)
                    draw();
                else
                    draw_border();
            }
        } else if (pressed) {
            pressed = hot = 0;  // the press is abandoned
            draw();
            return GUI_IDLE;
        } else if (hot) {
            hot = 0;
            draw_border();
        }
    }
    // A release elsewhere leaves pressed set; the next pass without an event clears it if the
    // pointer is outside, and no callback runs.
    if (!inside(mouse.buttonx(), mouse.buttony()))
        return GUI_IDLE;
    if (mouse.event == MOUSE_EVENT_PRESS && !pressed) {
        pressed = 1;
        draw();
        return GUI_CLICKED;
    }
    if (mouse.event == MOUSE_EVENT_RELEASE && pressed) {
        // Released and redrawn first, so the callback finds the button already up.
        pressed = 0;
        draw();
        if (callback)
            callback();
        return GUI_DONE;
    }
    return GUI_IDLE;
}

BUTTON_ARRAY::~BUTTON_ARRAY() { destroy(); }

int BUTTON_ARRAY::check()
{
    if (!active || !visible)
        return -1;
    // Slots must be filled from 0 without gaps. The first finished button ends the pass, so later
    // ones are not checked until the next call; the result is the slot, not the button's index
    // field.
    for (int i = 0; i < 10 && buttons[i]; ++i)
        if (buttons[i]->check() == GUI_DONE)
            return i;
    return -1;
}

void BUTTON_ARRAY::draw()
{
    // Unlike check, this ignores active: a disabled array is still drawn.
    if (!visible)
        return;
    for (int i = 0; i < 10 && buttons[i]; ++i)
        buttons[i]->draw();
}

void BUTTON_ARRAY::destroy()
{
    for (int i = 0; i < 10 && buttons[i]; ++i) {
        delete buttons[i];
        buttons[i] = nullptr;
    }
}
