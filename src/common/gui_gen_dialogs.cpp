#include "common/gui_gen.h"

#include "common/keyboard.h"
#include "common/mouse.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The message of open, formatted with a bounded call: a longer one is cut.
struct formatted {
    char text[256];
    formatted(const char *format, va_list args) { std::vsnprintf(text, sizeof text, format, args); }
};

// Places the window and titles it, saving the screen under it afresh so that a
// dialog opened again never puts back what it saved the time before.
void prepare(WINDOW_TYPE *window, LABEL_TYPE *label, int x, int y, const char *title, const char *text)
{
    window->release_back();
    window->move(x, y);
    window->change_title(title);
    label->change_text(text);
}

// One pass of a dialog's loop: the mouse, then the keys, then the window. The
// position comes before the button's events, as in the main loop: a release that
// comes with a later move then still counts where the button came up.
GUI_RETURN poll(WINDOW_TYPE *window)
{
    mouse.get_pos();
    mouse.get_event(0);
    keyboard.check();
    return window->event_loop();
}

bool done_by(const GUI_RETURN &r, int index) { return r.code == GUI_DONE && r.index == index; }

// The answer is given: no field keeps a cursor over the screen that comes back.
void finish(WINDOW_TYPE *window)
{
    window->change_focus(-1);
    window->put_back();
}

}  // namespace

MESSAGE_TYPE::~MESSAGE_TYPE() { destroy(); }

void MESSAGE_TYPE::destroy()
{
    delete window;  // first: it unlinks the parts it holds
    delete label;
    delete ok_button;
    window = nullptr;
    label = nullptr;
    ok_button = nullptr;
    ok_index = -1;
}

void MESSAGE_TYPE::open(const int x, const int y, const char *title, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    formatted message(format, args);
    va_end(args);
    show(x, y, title, message.text);
}

void MESSAGE_TYPE::show(const int x, const int y, const char *title, const char *text)
{
    prepare(window, label, x, y, title, text);
    window->draw();
    for (;;) {
        GUI_RETURN r = poll(window);
        if (done_by(r, ok_index) || keyboard.get_esc_state() || keyboard.get_enter_state())
            break;
    }
    finish(window);
}

PROMPT_TYPE::~PROMPT_TYPE() { destroy(); }

void PROMPT_TYPE::destroy()
{
    delete window;
    delete label;
    delete yes_button;
    delete no_button;
    window = nullptr;
    label = nullptr;
    yes_button = no_button = nullptr;
    yes_index = no_index = -1;
}

int PROMPT_TYPE::open(const int x, const int y, const char *title, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    formatted message(format, args);
    va_end(args);
    return show(x, y, title, message.text);
}

int PROMPT_TYPE::show(const int x, const int y, const char *title, const char *text)
{
    prepare(window, label, x, y, title, text);
    window->draw();
    int answer = -1;
    while (answer < 0) {
        GUI_RETURN r = poll(window);
        if (done_by(r, yes_index))
            answer = 1;
        if (done_by(r, no_index))
            answer = 0;
        if (keyboard.key_char == 'y' || keyboard.key_char == 'Y')
            answer = 1;
        if (keyboard.key_char == 'n' || keyboard.key_char == 'N')
            answer = 0;
    }
    finish(window);
    return answer;
}

INPUT_TYPE::~INPUT_TYPE() { destroy(); }

void INPUT_TYPE::destroy()
{
    delete window;
    delete label;
    delete ok_button;
    delete cancel_button;
    delete input_field;
    window = nullptr;
    label = nullptr;
    ok_button = cancel_button = nullptr;
    input_field = nullptr;
    ok_index = cancel_index = field_index = -1;
}

int INPUT_TYPE::open(const int x, const int y, const char *title, char *value, const int width, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    formatted message(format, args);
    va_end(args);
    return show(x, y, title, value, width, message.text);
}

int INPUT_TYPE::show(const int x, const int y, const char *title, char *value, const int width, const char *text)
{
    prepare(window, label, x, y, title, text);
    // As change_width would limit it: the field never reaches past the screen's width.
    input_field->width = static_cast<int16_t>(width < 0 ? 0 : width > 79 ? 79 : width);
    input_field->change_text(value);
    // The field may hold less than the value: what it starts with, to tell an edit.
    std::string loaded = input_field->text ? input_field->text : "";
    window->draw();
    int answer = -1;
    while (answer < 0) {
        GUI_RETURN r = poll(window);
        if (done_by(r, ok_index))
            answer = 1;
        if (done_by(r, field_index))
            answer = 1;
        if (done_by(r, cancel_index))
            answer = 0;
    }
    finish(window);
    // The field holds fewer than width characters, so it fits in value; a value
    // the field never changed stays whole.
    if (answer == 1 && value && width > 0 && input_field->text && loaded != input_field->text)
        std::strcpy(value, input_field->text);
    return answer;
}
