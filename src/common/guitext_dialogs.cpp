/*
 * Builds the message, prompt and input dialogs from text-mode widgets and runs each of them as a
 * box for one call. A call creates its dialog on the stack, formats the message, lets place_box
 * break the text and work out the box, and copies positions and colours into the widgets. Only
 * then does it call show, whose result the prompt and input functions pass back. The text must be
 * fitted before show gets it, because the box is sized for the broken lines.
 */
#include "common/guitext.h"

#include "common/guitext_parts.h"
#include "common/vga_colours.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

using guitext::make_part;

// The widgets start at 1, 1 and get their place from open, as an offset from the window's corner.
// The button is opened first and so has index 0, the one Tab chooses when nothing has the focus.
MESSAGE_TEXT::MESSAGE_TEXT()
{
    // clang-format off
    window = make_part<WINDOW_TEXT>("MESSAGE_TEXT - window", 1, 1, 40, 7, "", 1, 1, vga::blue, vga::white, vga::white, vga::yellow);
    ok_button = make_part<BUTTON_TEXT>("MESSAGE_TEXT - ok_button", 1, 1, 8, 1, 0, "Ok", nullptr, vga::black, vga::red, vga::cyan);
    label = make_part<LABEL_TEXT>("MESSAGE_TEXT - label", 1, 1, "", vga::white, vga::blue);
    // clang-format on
    ok_index = static_cast<int16_t>(window->open(20, 4, ok_button));
    window->open(10, 2, label);
}

// Opening order sets the Tab order: Yes is 0, No is 1 and the label 2. The saved indexes let an
// event from the window be matched to its button.
PROMPT_TEXT::PROMPT_TEXT()
{
    // clang-format off
    window = make_part<WINDOW_TEXT>("PROMPT_TEXT - window", 1, 1, 40, 7, "", 1, 1, vga::blue, vga::white, vga::white, vga::yellow);
    yes_button = make_part<BUTTON_TEXT>("PROMPT_TEXT - yes_button", 1, 1, 7, 1, 0, "Yes", nullptr, vga::black, vga::red, vga::cyan);
    no_button = make_part<BUTTON_TEXT>("PROMPT_TEXT - no_button", 1, 1, 6, 1, 0, "No", nullptr, vga::black, vga::red, vga::cyan);
    label = make_part<LABEL_TEXT>("PROMPT_TEXT - label", 1, 1, "", vga::white, vga::blue);
    // clang-format on
    yes_index = static_cast<int16_t>(window->open(12, 4, yes_button));
    no_index = static_cast<int16_t>(window->open(28, 4, no_button));
    window->open(10, 2, label);
}

INPUT_TEXT::INPUT_TEXT()
{
    // clang-format off
    window = make_part<WINDOW_TEXT>("INPUT_TEXT - window", 1, 1, 40, 9, "", 1, 1, vga::blue, vga::white, vga::white, vga::yellow);
    ok_button = make_part<BUTTON_TEXT>("INPUT_TEXT - ok_button", 1, 1, 6, 1, 0, "Ok", nullptr, vga::black, vga::red, vga::cyan);
    cancel_button = make_part<BUTTON_TEXT>("INPUT_TEXT - cancel_button", 1, 1, 8, 1, 0, "Cancel", nullptr, vga::black, vga::red, vga::cyan);
    input_field = make_part<TEXT_FIELD_TEXT>("INPUT_TEXT - input_field", 1, 1, 15, "Enter Value:", vga::yellow, vga::blue, vga::light_grey, vga::black);
    label = make_part<LABEL_TEXT>("INPUT_TEXT - label", 1, 1, "", vga::white, vga::blue);
    // clang-format on
    ok_index = static_cast<int16_t>(window->open(12, 6, ok_button));
    cancel_index = static_cast<int16_t>(window->open(28, 6, cancel_button));
    // Opened after both buttons, so the field has index 2 and Tab reaches it after Cancel.
    field_index = static_cast<int16_t>(window->open(28, 4, input_field));
    window->open(10, 2, label);
}

namespace {

enum class box { message, prompt, input };

// The tables below fill these fields by position, so a change in their order must be made in each
// table as well.
struct colours {
    int window_back, window_frame, window_title, window_text;
    int label_fore, label_back;
    int button_fore, button_text, button_back;
};
using namespace vga;
constexpr colours message_colours{light_grey, white, blue, black, black, light_grey, black, black, green};
constexpr colours error_colours{red, white, yellow, yellow, white, red, black, blue, light_grey};
constexpr colours question_colours{light_grey, white, red, black, black, light_grey, black, black, green};

// Widths W (the widest line + 2) within which the box, W + 5 columns wide and
// centred, stays on the screen, and for the prompt and input boxes holds their
// buttons at the fixed columns 32 and 48.
int widest(box kind) { return kind == box::message ? 74 : 72; }
// At W = 21 the prompt box covers columns 30 to 55, and the No button with its shadow covers 48 to
// 54, just inside the frame. At W = 25 the input box covers 28 to 57, and Cancel with its shadow
// ends at 56.
int narrowest(box kind) { return kind == box::message ? 15 : kind == box::prompt ? 21 : 25; }

// Lines wider than the box are broken at their last blank (within a word that
// fills a whole line, at the width), and lines beyond max_lines are left out.
std::string fit_text(const std::string &text, int max_width, int max_lines)
{
    std::string out;
    int lines = 0;
    size_t start = 0;
    // Using <= gives an empty text, or the part after a final newline, one empty line of its own.
    // After the last line start is size + 1, which ends the loop.
    while (start <= text.size() && lines < max_lines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        while (static_cast<int>(line.size()) > max_width && lines < max_lines) {
            // The search includes position max_width, so a word that exactly fills the line stays
            // whole: at width 5, "hello you" becomes "hello" and "you", and the blank is dropped.
            // A blank at position 0 is no use, as it would give an empty line.
            size_t cut = line.rfind(' ', static_cast<size_t>(max_width));
            size_t skip = 1;
            if (cut == std::string::npos || cut == 0)
                cut = static_cast<size_t>(max_width), skip = 0;
            out += line.substr(0, cut) + '\n';
            line.erase(0, cut + skip);
            ++lines;
        }
        // Tested again because the breaking loop may have used up the last permitted line.
        if (lines < max_lines) {
            out += line + '\n';
            ++lines;
        }
        start = end + 1;
    }
    // Each line was added with a newline, and the last one must not count as a further line.
    if (!out.empty())
        out.pop_back();
    return out;
}

// All positions are screen coordinates. The columns of the buttons are missing because the callers
// fix them.
struct layout {
    int x, y, width, height;
    int label_x, label_y;
    int buttons_y;
};

// The box for a formatted message; text is fitted to it.
layout place_box(box kind, std::string &text, int field_columns)
{
    int rows = get_screenheight();
    int extra_rows = kind == box::input ? 9 : 8;
    // On a 25-row screen a message may have 17 lines, which with the 8 extra rows fill the height
    // exactly.
    text = fit_text(text, widest(kind) - 2, std::max(rows - extra_rows, 1));
    int w = std::clamp(w_strlen(text.c_str()) + 2, narrowest(kind), widest(kind));
    // The input box widens to hold the field but never gets narrower than its text needs. w is
    // already within the limit, so the bounds are in the order std::clamp requires.
    if (kind == box::input)
        w = std::clamp(field_columns, w, widest(kind));
    layout l{};
    l.x = (kind == box::message ? 39 : 40) - w / 2;
    l.width = w + 5;
    int lines = std::max<int>(w_strhgt(text.c_str()), 0);
    l.height = lines + extra_rows;
    // Three message lines on 25 rows give height 11 and y = 14 / 2 + 1 = 8. The label then takes
    // rows 10 to 12 and the buttons row 15, with the bottom frame on row 18.
    l.y = (rows - lines - extra_rows) / 2 + 1;
    l.label_x = l.x + 2;
    l.label_y = l.y + 2;
    l.buttons_y = l.y + l.height - 4;
    return l;
}

void set_window(WINDOW_TYPE *window, const layout &l, const colours &c)
{
    // The fields are set directly because move would also shift the children and could be refused.
    // Each child gets its own position separately.
    window->x = static_cast<int16_t>(l.x);
    window->y = static_cast<int16_t>(l.y);
    window->width = static_cast<int16_t>(l.width);
    window->height = static_cast<int16_t>(l.height);
    window->back_color = static_cast<int16_t>(c.window_back);
    window->frame_color = static_cast<int16_t>(c.window_frame);
    window->title_color = static_cast<int16_t>(c.window_title);
    window->text_color = static_cast<int16_t>(c.window_text);
}

void set_label(LABEL_TYPE *label, const layout &l, const colours &c)
{
    label->move(l.label_x, l.label_y);
    label->fore_color = static_cast<int16_t>(c.label_fore);
    label->back_color = static_cast<int16_t>(c.label_back);
}

void set_button(BUTTON_TYPE *button, int column, int row, const colours &c)
{
    button->move(column, row);
    button->fore_color = static_cast<int16_t>(c.button_fore);
    button->text_color = static_cast<int16_t>(c.button_text);
    button->back_color = static_cast<int16_t>(c.button_back);
}

std::string format_message(const char *format, va_list args)
{
    char text[256];
    // Longer output is cut to 255 characters and still ends in a zero. The call uses up args, so a
    // caller cannot format from it again.
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

void message_box(const colours &c, const char *title, const char *format, va_list args)
{
    MESSAGE_TEXT dialog;
    std::string text = format_message(format, args);
    layout l = place_box(box::message, text, 0);
    set_window(dialog.window, l, c);
    set_label(dialog.label, l, c);
    // Eight columns wide from 37, the button ends at 44, inside even the narrowest box, which
    // covers columns 32 to 51.
    set_button(dialog.ok_button, 37, l.buttons_y, c);
    dialog.show(l.x, l.y, title, text.c_str());
}

}  // namespace

void msg_window(const char *title, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    message_box(message_colours, title, format, args);
    va_end(args);
}

void error_window(const char *title, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    message_box(error_colours, title, format, args);
    va_end(args);
}

int prompt_window(const char *title, const char *format, ...)
{
    PROMPT_TEXT dialog;
    va_list args;
    va_start(args, format);
    std::string text = format_message(format, args);
    va_end(args);
    layout l = place_box(box::prompt, text, 0);
    set_window(dialog.window, l, question_colours);
    set_label(dialog.label, l, question_colours);
    set_button(dialog.yes_button, 32, l.buttons_y, question_colours);
    set_button(dialog.no_button, 48, l.buttons_y, question_colours);
    return dialog.show(l.x, l.y, title, text.c_str());
}

int input_window(char *value, const int width, const char *title, const char *format, ...)
{
    INPUT_TEXT dialog;
    va_list args;
    va_start(args, format);
    std::string text = format_message(format, args);
    va_end(args);
    TEXT_FIELD *field = dialog.input_field;
    int title_length = field->title ? static_cast<int>(std::strlen(field->title)) : 0;
    // A field too wide for the screen is narrowed; it then holds fewer characters,
    // and a value longer than that comes back whole unless it is edited.
    int field_width = std::min(width, widest(box::input) - 4 - title_length);
    // The 4 columns leave space around the field: with a 12-character title and a field of 20, W
    // is at least 36. The box is then at least 41 wide, and the field ends three columns before
    // the right frame.
    layout l = place_box(box::input, text, title_length + field_width + 4);
    set_window(dialog.window, l, question_colours);
    set_label(dialog.label, l, question_colours);
    set_button(dialog.ok_button, 32, l.buttons_y, question_colours);
    set_button(dialog.cancel_button, 48, l.buttons_y, question_colours);
    // The title's length is left free to the left of the field. The field's row is two above the
    // buttons, with one blank row below the message.
    field->move(l.x + title_length + 6, l.buttons_y - 2);
    field->title_fore = 4;
    field->title_back = 7;
    field->text_fore = 7;
    field->text_back = 0;
    return dialog.show(l.x, l.y, title, value, field_width, text.c_str());
}
