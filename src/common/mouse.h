// The mouse object: the pointer and the last press or release of a button, in
// text cells, polled once per pass of an event loop.
#pragma once
#include <cstdint>

enum : int16_t {
    MOUSE_EVENT_NONE = 0,
    MOUSE_EVENT_PRESS = 1,
    MOUSE_EVENT_RELEASE = 2,
};

// Ticks of the run-time clock (18.2 a second) within which two clicks are a double click.
extern int16_t Max_Double_Click_Time;

class MOUSE_TYPE {
public:
    MOUSE_TYPE();
    ~MOUSE_TYPE();
    MOUSE_TYPE(const MOUSE_TYPE &) = delete;
    MOUSE_TYPE &operator=(const MOUSE_TYPE &) = delete;

    void remove();
    void get_pos();
    int get_event(int button);
    // The release alone: the driver waits for input at the press query only.
    int get_release(int button);
    int check(int button);
    int button_status();
    int x();
    int y();
    int buttonx();
    int buttony();
    // Notches the wheel turned by the last get_pos, toward the user positive.
    int wheel();
    int textx();
    int texty();
    int text_butx();
    int text_buty();
    void window(int x1, int y1, int x2, int y2);
    void show();
    void hide();

    int16_t pixel_units = 0;
    int16_t installed = 0;
    int16_t event = MOUSE_EVENT_NONE;
    int16_t event_button = 0;
};

extern MOUSE_TYPE mouse;
