/*
 * Keeps one editable line of text with a cursor and an optional title, and turns mouse releases
 * and keys into edits and GUI_ codes. The text lives in a heap buffer sized from width, so a
 * change of text or width builds a new buffer, frees the old one and pulls the cursor back inside
 * the text. A click answers GUI_CLICKED, on which the owning window moves the focus here and
 * passes keys to process_keys.
 */
#include "common/gui_gen.h"

#include "common/keyboard.h"
#include "common/mouse.h"
#include "pc/rtl/conio.h"
#include "pc/rtl/farheap.h"

#include <algorithm>
#include <cstring>

TEXT_FIELD::TEXT_FIELD()
{
    gui_type = GUI_TYPE_TEXT_FIELD;
    text = static_cast<char *>(create_farptr(width, nullptr));
}

TEXT_FIELD::~TEXT_FIELD() { destroy(); }

void TEXT_FIELD::destroy()
{
    pc::farfree(title);
    pc::farfree(text);
    title = nullptr;
    text = nullptr;
    cursor = 0;
}

int16_t TEXT_FIELD::text_length() const { return text ? static_cast<int16_t>(std::strlen(text)) : 0; }

void TEXT_FIELD::place_cursor() const { pc::gotoxy(x + cursor, y); }

// Copied before the old title goes: the new one may be the field's own.
void TEXT_FIELD::change_title(const char *new_title)
{
    char *copy = new_title ? create_farptr(new_title, nullptr) : nullptr;
    pc::farfree(title);
    title = copy;
}

namespace {
// A buffer of width + 1 bytes holding the first width - 1 characters of source.
char *field_buffer(int width, const char *source)
{
    char *buffer = static_cast<char *>(create_farptr(width + 1, nullptr));
    // At width 0, width - 1 would turn into a huge size_t and the copy would overrun the buffer.
    if (source && width > 1) {
        size_t n = std::min(std::strlen(source), static_cast<size_t>(width - 1));
        std::memcpy(buffer, source, n);
        buffer[n] = 0;
    }
    return buffer;
}
}  // namespace

void TEXT_FIELD::change_text(const char *new_text)
{
    // Built before the old text is freed, as new_text may point into it.
    char *buffer = field_buffer(width, new_text);
    pc::farfree(text);
    text = buffer;
    cursor = std::min(cursor, text_length());
}

void TEXT_FIELD::change_width(const int new_width)
{
    width = static_cast<int16_t>(std::clamp(new_width, 0, 79));
    // Narrowing cuts the text: from width 10 to 5, "ABCDEFG" becomes "ABCD" and a cursor at 6
    // drops to 4.
    char *buffer = field_buffer(width, text);
    pc::farfree(text);
    text = buffer;
    cursor = std::min(cursor, text_length());
}

int TEXT_FIELD::move(int new_x, int new_y)
{
    x = static_cast<int16_t>(new_x);
    y = static_cast<int16_t>(new_y);
    return 1;
}

int TEXT_FIELD::check()
{
    if (mouse.event != MOUSE_EVENT_RELEASE || !visible || !active)
        return GUI_IDLE;
    int bx = mouse.buttonx(), by = mouse.buttony();
    int n = title ? static_cast<int>(std::strlen(title)) : 0;
    // The title's columns count too: with x = 20, width 16 and a four-letter title, columns 13 to
    // 37 are hits.
    if (by != y || bx < x - n - 3 || bx > x + width + 1)
        return GUI_IDLE;
    // A click beyond the text puts the cursor just after its last character.
    int16_t p = static_cast<int16_t>(std::clamp(bx - x, 0, static_cast<int>(text_length())));
    if (p != cursor) {
        cursor = p;
        place_cursor();
    }
    return GUI_CLICKED;
}

// A destroyed field has no text to edit and answers no key but Escape.
int TEXT_FIELD::process_keys()
{
    if (!active || (!text && !keyboard.get_esc_state()))
        return GUI_IDLE;
    int16_t length = text_length();
    int key = keyboard.key_char;
    // The terminator needs a byte, so width 16 takes 15 characters.
    if (key >= ' ' && key <= '~' && text && length < width - 1) {
        chradd(text, cursor, static_cast<char>(key));
        ++cursor;
    } else if (keyboard.get_bs_state() && cursor > 0) {
        chrdel(text, static_cast<int16_t>(cursor - 1));
        --cursor;
    } else if (keyboard.get_del_state()) {
        if (text && cursor < length)
            chrdel(text, cursor);
    } else if (keyboard.get_home_state() && cursor > 0) {
        cursor = 0;
    } else if (keyboard.get_end_state() && text) {
        cursor = length;
    } else if (keyboard.get_right_state() && text && cursor < length) {
        ++cursor;
    } else if (keyboard.get_left_state() && cursor > 0) {
        --cursor;
    } else if (keyboard.get_enter_state() && text) {
        return GUI_DONE;
    } else if (keyboard.get_esc_state()) {
        return GUI_ESCAPE;
    } else {
        return GUI_IDLE;
    }
    // Edits and cursor moves end here; the window is not told of them.
    draw_text();
    return GUI_IDLE;
}
