// The device-independent layer of the text-mode toolkit: the widget base, the
// result record of a pass, and the state and input handling of each widget.
// Drawing is left empty here; the text-mode classes of guitext.h supply it.
//
// Coordinates are absolute screen cells from 1. Widgets read the key and the
// mouse from the global keyboard and mouse objects, polled by the caller once
// per pass before the window's event_loop.
#pragma once
#include "common/dbllist.h"
#include "common/genutil.h"
#include "common/vga_colours.h"

#include <cstdint>

enum : int16_t {
    GUI_TYPE_BUTTON = 1,
    GUI_TYPE_SCROLL = 2,
    GUI_TYPE_TEXT_FIELD = 3,
    GUI_TYPE_WINDOW = 4,
    GUI_TYPE_LIST = 5,
    GUI_TYPE_LABEL = 6,
};

enum : int16_t {
    GUI_IDLE = 0,
    GUI_CLICKED = 1,
    GUI_DONE = 2,
    GUI_ESCAPE = 5,
    GUI_CHANGED = 6,
};

struct GUI_RETURN {
    int16_t index = -1;
    int16_t gui_type = -1;
    int16_t code = -1;
    int16_t focus = -1;
};

class BASE_GUI {
public:
    BASE_GUI() = default;
    BASE_GUI(const BASE_GUI &) = delete;
    BASE_GUI &operator=(const BASE_GUI &) = delete;

    virtual int check() { return 0; }
    virtual void draw() {}
    virtual void got_focus() {}
    virtual void lost_focus() {}
    virtual int move(int, int) { return 0; }
    virtual int process_keys() { return 0; }
    // Virtual so that an owner may delete a widget through its base; it comes
    // after the six operations so that they keep the first slots.
    virtual ~BASE_GUI() = default;

    int16_t x = 0;
    int16_t y = 0;
    int16_t index = 0;
    int16_t gui_type = 0;
    int16_t active = 1;
    int16_t visible = 1;
    BASE_GUI *next = nullptr;
};

// ---------------------------------------------------------------- windows

class WINDOW_TYPE : public BASE_GUI {
public:
    WINDOW_TYPE();
    ~WINDOW_TYPE() override;

    int check() override;
    void draw() override;
    int move(int x, int y) override;
    virtual void destroy();
    virtual void draw_window() {}
    virtual GUI_RETURN event_loop();
    virtual int fits(int &x, int &y, const int width, const int height);
    virtual void get_back() {}
    virtual int moverel(const int dx, const int dy);
    virtual void moveloop();
    virtual int open(const int dx, const int dy, BASE_GUI *widget);
    virtual int push(BASE_GUI *widget);
    virtual void put_back() {}
    virtual void swap_back() {}

    void change_title(const char *title);
    void change_focus(const int index);
    // Frees the saved cells, so that the next draw saves the screen afresh.
    void release_back();

    BASE_GUI *children = nullptr;
    int16_t next_index = 0;
    int16_t num_children = 0;
    int16_t focus = -1;
    char *title = nullptr;
    int16_t width = 10;
    int16_t height = 10;
    int16_t text_color = 0;
    int16_t back_color = 0;
    int16_t frame_color = 0;
    int16_t title_color = 0;
    int16_t movable = 1;
    int16_t save_back = 1;
    uint8_t *back = nullptr;
};

// ---------------------------------------------------------------- buttons

class BUTTON_TYPE : public BASE_GUI {
public:
    BUTTON_TYPE();
    ~BUTTON_TYPE() override;

    int check() override;
    int move(int x, int y) override;
    virtual void change_text(const char *text);
    virtual void destroy();
    virtual void draw_border() {}
    virtual void init(const int x, const int y, const int width, const int height, const boolean border,
                      const char *text, int (*callback)(), const int fore_color, const int text_color,
                      const int back_color);

    int16_t width = 8;
    int16_t height = 1;
    int16_t border = 0;
    int16_t fore_color = vga::black;
    int16_t text_color = vga::red;
    int16_t back_color = vga::light_cyan;
    int16_t pressed = 0;
    int16_t hot = 0;
    char *text = nullptr;
    int (*callback)() = nullptr;

private:
    bool inside(int column, int row) const;
};

// Up to ten buttons without a window, checked and drawn together; it owns them.
class BUTTON_ARRAY {
public:
    BUTTON_ARRAY() = default;
    BUTTON_ARRAY(const BUTTON_ARRAY &) = delete;
    BUTTON_ARRAY &operator=(const BUTTON_ARRAY &) = delete;
    virtual ~BUTTON_ARRAY();

    virtual int check();
    virtual void destroy();
    virtual void draw();

    BUTTON_TYPE *buttons[10] = {};
    int16_t active = 1;
    int16_t visible = 1;
};

// ---------------------------------------------------------------- labels and text fields

class LABEL_TYPE : public BASE_GUI {
public:
    LABEL_TYPE();
    ~LABEL_TYPE() override;

    void draw() override {}
    int move(int x, int y) override;
    virtual void change_text(const char *text);

    void destroy();

    char *text = nullptr;
    int16_t length = 0;
    int16_t fore_color = 0;
    int16_t back_color = 0;
};

class TEXT_FIELD : public BASE_GUI {
public:
    TEXT_FIELD();
    ~TEXT_FIELD() override;

    int check() override;
    int move(int x, int y) override;
    int process_keys() override;
    virtual void destroy();
    virtual void change_title(const char *title);
    virtual void change_text(const char *text);
    virtual void change_width(const int width);
    virtual void draw_title() {}
    virtual void draw_text() {}
    virtual int input() { return 0; }

    int16_t width = 8;
    int16_t cursor = 0;
    int16_t title_fore = 0;
    int16_t title_back = 0;
    int16_t text_fore = 0;
    int16_t text_back = 0;
    char *text = nullptr;
    char *title = nullptr;

protected:
    int16_t text_length() const;
    void place_cursor() const;
};

// ---------------------------------------------------------------- scroll bars

// A vertical bar: up arrow, track with the thumb ("button"), down arrow, holding
// a value from min_value to max_value.
class SCROLL_TYPE : public BASE_GUI {
public:
    SCROLL_TYPE();
    SCROLL_TYPE(const int x, const int y, const int height, const int min, const int max);

    int check() override;
    int move(int x, int y) override;
    int process_keys() override;
    virtual void change_absmax(const int max);
    virtual void change_relmax(const int delta);
    virtual void change_absmin(const int min);
    virtual void change_relmin(const int delta);
    virtual void change_absvalue(int value);
    virtual void change_relvalue(int delta);
    virtual void clear_button() {}
    virtual int find_y(const int) { return y; }
    virtual int find_value(const int) { return min_value; }
    virtual void reset();
    virtual void update_button() {}
    virtual void update_uarrow() {}
    virtual void update_darrow() {}

    int16_t button_y = 2;
    int16_t height = 10;
    int16_t fore_color = 0;
    int16_t back_color = 0;
    int16_t min_value = 0;
    int16_t value = 0;
    int16_t max_value = 0;
    int16_t dragging = 0;
    int16_t uarrow_lit = 0;
    int16_t darrow_lit = 0;
    int16_t button_lit = 0;

protected:
    int thumb_row();
};

// ---------------------------------------------------------------- lists

// A column of strings, rows of them shown at a time, with one selected entry and
// its own scroll bar in the last column. It owns the strings and the bar.
class LIST_TYPE : public BASE_GUI {
public:
    LIST_TYPE();
    ~LIST_TYPE() override;

    int check() override;
    void got_focus() override;
    void lost_focus() override;
    int move(int x, int y) override;
    int process_keys() override;
    virtual void add_tail(const char *text);
    virtual void add_head(const char *text);
    virtual void add_sort(const char *text);
    virtual int delete_select() { return 0; }
    virtual char *get_head();
    virtual char *get_tail();
    virtual char *get_current();
    virtual char *next();
    virtual char *prev();
    virtual int move_abs(const int index);
    virtual int move_rel(const int delta);

    char *get_name();
    void destroy();

    int16_t width = 8;
    int16_t height = 3;
    int16_t rows = 3;
    int16_t select = -1;
    int16_t top = -1;
    int16_t has_focus = 0;
    int16_t item_fore = 0;
    int16_t item_back = 0;
    int16_t select_fore = 0;
    int16_t select_back = 0;
    int32_t last_click_time = 0;
    int16_t last_click = -1;
    DBLLIST items;
    SCROLL_TYPE *bar = nullptr;

protected:
    void added();
    void forget_clicks();
};

// ---------------------------------------------------------------- dialogs
// Each owns its window and parts (the text-mode classes create them) and runs its
// own polling loop in open until the user answers.

// A message box with an Ok button.
class MESSAGE_TYPE : public BASE_GUI {
public:
    MESSAGE_TYPE() = default;
    ~MESSAGE_TYPE() override;

    virtual void open(const int x, const int y, const char *title, const char *format, ...)
        __attribute__((format(printf, 5, 6)));
    // As open, for a text already formatted: shown as it is, whatever its length.
    void show(const int x, const int y, const char *title, const char *text);
    void destroy();

    WINDOW_TYPE *window = nullptr;
    LABEL_TYPE *label = nullptr;
    BUTTON_TYPE *ok_button = nullptr;
    int16_t ok_index = -1;
};

// A yes/no prompt: 1 for yes, 0 for no.
class PROMPT_TYPE : public BASE_GUI {
public:
    PROMPT_TYPE() = default;
    ~PROMPT_TYPE() override;

    virtual int open(const int x, const int y, const char *title, const char *format, ...)
        __attribute__((format(printf, 5, 6)));
    int show(const int x, const int y, const char *title, const char *text);
    void destroy();

    WINDOW_TYPE *window = nullptr;
    LABEL_TYPE *label = nullptr;
    BUTTON_TYPE *yes_button = nullptr;
    BUTTON_TYPE *no_button = nullptr;
    int16_t yes_index = -1;
    int16_t no_index = -1;
};

// A one-line input box: 1 when accepted (the text is copied into value, which
// has room for width bytes), 0 when cancelled (value untouched). A value longer
// than the field holds comes back whole unless the user edits it.
class INPUT_TYPE : public BASE_GUI {
public:
    INPUT_TYPE() = default;
    ~INPUT_TYPE() override;

    virtual int open(const int x, const int y, const char *title, char *value, const int width, const char *format, ...)
        __attribute__((format(printf, 7, 8)));
    int show(const int x, const int y, const char *title, char *value, const int width, const char *text);
    void destroy();

    WINDOW_TYPE *window = nullptr;
    LABEL_TYPE *label = nullptr;
    BUTTON_TYPE *ok_button = nullptr;
    BUTTON_TYPE *cancel_button = nullptr;
    TEXT_FIELD *input_field = nullptr;
    int16_t ok_index = -1;
    int16_t cancel_index = -1;
    int16_t field_index = -1;
};

// The file dialog: the current directory, a list of its subdirectories and of the
// files matching a pattern, a list of the drives, a name field, an accepting button
// and Cancel. open returns 1 with the chosen name and its directory, 0 when
// cancelled; the program's drive and directory are the same afterwards.
class FILEDIAG_TYPE : public BASE_GUI {
public:
    FILEDIAG_TYPE() = default;
    ~FILEDIAG_TYPE() override;

    int move(int x, int y) override;
    virtual void destroy();
    virtual void find_files(const char *pattern);
    virtual void find_drives();
    // name: at most 15 characters come back; path: at most 100.
    virtual int open(char *name, const char *pattern, char *path, const int x, const int y);
    // Why a folder could not be entered, in a box over the dialog.
    virtual void tell_why_not(const char *folder, const char *reason) = 0;

    BUTTON_TYPE *ok_button = nullptr;
    BUTTON_TYPE *cancel_button = nullptr;
    TEXT_FIELD *name_field = nullptr;
    LIST_TYPE *file_list = nullptr;
    LIST_TYPE *drive_list = nullptr;
    WINDOW_TYPE *window = nullptr;
    int16_t ok_index = -1;
    int16_t cancel_index = -1;
    int16_t name_index = -1;
    int16_t file_index = -1;
    int16_t drive_index = -1;
};
