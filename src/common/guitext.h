// The text-mode layer of the toolkit: each class draws its widget in cells of
// the colour text screen (through textvga_ptr) and keeps within the 80 x 25
// screen. Programs create these classes. init and the change_ operations never
// draw; the caller draws.
#pragma once
#include "common/gui_gen.h"

class WINDOW_TEXT : public WINDOW_TYPE {
public:
    WINDOW_TEXT();
    WINDOW_TEXT(const int x, const int y, const int width, const int height, const char *title, const boolean movable,
                const boolean save_back, const int back_color, const int text_color, const int frame_color,
                const int title_color);

    void draw_window() override;
    int fits(int &x, int &y, const int width, const int height) override;
    void get_back() override;
    void put_back() override;
    void swap_back() override;
    // Note the order of the colours: background, text, frame, title.
    virtual void init(const int x, const int y, const int width, const int height, const char *title,
                      const boolean movable, const boolean save_back, const int back_color, const int text_color,
                      const int frame_color, const int title_color);
    ~WINDOW_TEXT() override = default;
};

class BUTTON_TEXT : public BUTTON_TYPE {
public:
    BUTTON_TEXT();
    // Note the order of the colours: border, caption, face.
    BUTTON_TEXT(const int x, const int y, const int width, const int height, const boolean border, const char *text,
                int (*callback)(), const int fore_color, const int text_color, const int back_color);

    void draw() override;
    void got_focus() override;
    void draw_border() override;
};

class BUTTON_TEXT_ARRAY : public BUTTON_ARRAY {
public:
    // A new button in the first free element: 1, or 0 when all ten are in use.
    int new_button(const int x, const int y, const int width, const int height, const boolean border, const char *text,
                   int (*callback)(), const int fore_color, const int text_color, const int back_color);
};

class LABEL_TEXT : public LABEL_TYPE {
public:
    LABEL_TEXT();
    LABEL_TEXT(const int x, const int y, const char *text, const int fore_color, const int back_color);

    void draw() override;
    void init(const int x, const int y, const char *text, const int fore_color, const int back_color);
};

class TEXT_FIELD_TEXT : public TEXT_FIELD {
public:
    TEXT_FIELD_TEXT();
    TEXT_FIELD_TEXT(const int x, const int y, const int width, const char *title, const int title_fore,
                    const int title_back, const int text_fore, const int text_back);

    void draw() override;
    void got_focus() override;
    void lost_focus() override;
    void draw_title() override;
    void draw_text() override;
    virtual void init(const int x, const int y, const int width, const char *title, const int title_fore,
                      const int title_back, const int text_fore, const int text_back);
    ~TEXT_FIELD_TEXT() override = default;
};

class SCROLL_TEXT : public SCROLL_TYPE {
public:
    SCROLL_TEXT();
    SCROLL_TEXT(const int x, const int y, const int height, const int min, const int max);

    void draw() override;
    void clear_button() override;
    int find_y(const int value) override;
    int find_value(const int row) override;
    void update_button() override;
    void update_uarrow() override;
    void update_darrow() override;
};

class LIST_TEXT : public LIST_TYPE {
public:
    LIST_TEXT();
    LIST_TEXT(const int x, const int y, const int width, const int height, const int rows);

    void draw() override;
    virtual void init(const int x, const int y, const int width, const int height, const int rows);
    ~LIST_TEXT() override = default;

private:
    void make_bar();
};

class MESSAGE_TEXT : public MESSAGE_TYPE {
public:
    MESSAGE_TEXT();
};

class PROMPT_TEXT : public PROMPT_TYPE {
public:
    PROMPT_TEXT();
};

class INPUT_TEXT : public INPUT_TYPE {
public:
    INPUT_TEXT();
};

class FILE_TEXT : public FILEDIAG_TYPE {
public:
    FILE_TEXT();
    void tell_why_not(const char *folder, const char *reason) override;
};

// Modal boxes sized from their message and centred on the screen. The message is
// formatted once (at most 255 characters) and then shown as it is.
void msg_window(const char *title, const char *format, ...) __attribute__((format(printf, 2, 3)));
void error_window(const char *title, const char *format, ...) __attribute__((format(printf, 2, 3)));
int prompt_window(const char *title, const char *format, ...) __attribute__((format(printf, 2, 3)));
int input_window(char *value, const int width, const char *title, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
// A file dialog for one call, centred on the screen.
int file_window(char *name, const char *pattern, char *path, const char *title, const char *caption);
