/*
 * Wraps the mouse driver layer in one global object that keeps the last event and answers in text
 * cells, or in driver pixels when pixel_units is set. The coordinate getters read shared globals,
 * so they are only as fresh as the last poll; check() therefore reads the position before it asks
 * for an event.
 */
#include "common/mouse.h"

#include "common/mouseasm.h"

int16_t Max_Double_Click_Time = 15;

MOUSE_TYPE mouse;

MOUSE_TYPE::MOUSE_TYPE()
{
    installed = mouse_init() ? 1 : 0;
    // Replaces the narrower ranges that mouse_init has just set.
    window(0, 0, 319, 199);
    pixel_units = 0;
    event = MOUSE_EVENT_NONE;
    event_button = 0;
}

MOUSE_TYPE::~MOUSE_TYPE() { remove(); }

void MOUSE_TYPE::remove()
{
    // The flag lets the destructor follow an explicit remove() without a second mouse_remove.
    if (installed)
        mouse_remove();
    installed = 0;
}

void MOUSE_TYPE::get_pos() { get_mouse_pos(); }

int MOUSE_TYPE::get_event(int button)
{
    event_button = static_cast<int16_t>(button);
    event = static_cast<int16_t>(get_mouse_event(button));
    return event;
}

int MOUSE_TYPE::get_release(int button)
{
    event_button = static_cast<int16_t>(button);
    event = static_cast<int16_t>(get_mouse_release(button));
    return event;
}

int MOUSE_TYPE::check(int button)
{
    get_pos();
    return get_event(button);
}

int MOUSE_TYPE::button_status() { return MouseButtonStatus; }
int MOUSE_TYPE::x() { return pixel_units ? MouseX : textx(); }
int MOUSE_TYPE::y() { return pixel_units ? MouseY : texty(); }
int MOUSE_TYPE::buttonx() { return pixel_units ? ButtonX : text_butx(); }
int MOUSE_TYPE::buttony() { return pixel_units ? ButtonY : text_buty(); }
int MOUSE_TYPE::wheel() { return MouseWheel; }
// Cells are 8 driver pixels wide and count from 1: x 639 gives 79 + 1 = 80.
int MOUSE_TYPE::textx() { return (MouseX >> 3) + 1; }
int MOUSE_TYPE::texty() { return (MouseY >> 3) + 1; }
int MOUSE_TYPE::text_butx() { return (ButtonX >> 3) + 1; }
int MOUSE_TYPE::text_buty() { return (ButtonY >> 3) + 1; }
void MOUSE_TYPE::window(int x1, int y1, int x2, int y2) { mouse_window(x1, y1, x2, y2); }
void MOUSE_TYPE::show() { show_mouse(); }
void MOUSE_TYPE::hide() { hide_mouse(); }
