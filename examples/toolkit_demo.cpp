// A program for the terminal tests and benchmarks of the toolkit: a window with a
// bordered and a plain button, a text field and a label over a patterned screen.
//
//   Hello (bordered)  opens a message box naming the field's text
//   Quit (plain)      ends the program
//   keys p, i and f   (no field focused) open a prompt, an input box and a file
//                     dialog for "*.raw"; the answer is shown on row 25
#include "common/guitext.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "common/screen.h"
#include "pc/rtl/conio.h"

#include <cstdio>
#include <cstring>

namespace {

// Every cell its own character and colour, so a restored background shows.
void paint_background()
{
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            uint8_t *cell = textvga_ptr + (row * 80 + column) * 2;
            cell[0] = static_cast<uint8_t>('a' + (column + row) % 26);
            cell[1] = static_cast<uint8_t>(0x30 | (column % 7 + 1 == 3 ? 8 : column % 7 + 1));
        }
}

void status(const char *text)
{
    for (int column = 0; column < 80; ++column) {
        uint8_t *cell = textvga_ptr + (24 * 80 + column) * 2;
        cell[0] = static_cast<uint8_t>(column < static_cast<int>(std::strlen(text)) ? text[column] : ' ');
        cell[1] = 0x70;
    }
}

WINDOW_TEXT window(10, 4, 40, 14, "Toolkit", 1, 1, 1, 14, 15, 14);
BUTTON_TEXT hello(1, 1, 10, 3, 1, "Hello", nullptr, 0, 4, 3);
BUTTON_TEXT quit(1, 1, 8, 1, 0, "Quit", nullptr, 0, 4, 3);
TEXT_FIELD_TEXT field(1, 1, 20, "Name:", 14, 1, 7, 0);
LABEL_TEXT label(1, 1, "Label text", 15, 1);

}  // namespace

int main()
{
    paint_background();
    status("toolkit demo");
    int hello_index = window.open(3, 2, &hello);
    int quit_index = window.open(28, 2, &quit);
    window.open(10, 7, &field);
    window.open(3, 10, &label);
    window.draw();
    pc::set_cursor_type(pc::NOCURSOR);
    mouse.show();
    for (;;) {
        keyboard.check();
        mouse.check(0);
        GUI_RETURN r = window.event_loop();
        if (r.code == GUI_DONE && r.index == hello_index)
            msg_window("Message", "Hello, %s", field.text);
        if (r.code == GUI_DONE && r.index == quit_index)
            break;
        int key = keyboard.key_char;
        if (window.focus != field.index && (key == 'p' || key == 'i' || key == 'f')) {
            char text[200];
            if (key == 'f') {
                static char name[16] = "", pattern[8] = "*.raw", path[101] = "";
                int answer = file_window(name, pattern, path, "Pick", "Take");
                std::snprintf(text, sizeof text, "file answered %d: %s in %s", answer, name, path);
            } else if (key == 'p') {
                std::snprintf(text, sizeof text, "prompt answered %d", prompt_window("Prompt", "Go on?"));
            } else {
                char value[16] = "start";
                int answer = input_window(value, 16, "Input", "Type a value");
                std::snprintf(text, sizeof text, "input answered %d: %s", answer, value);
            }
            status(text);
        }
    }
    keyboard.destroy();
    pc::textmode(pc::C80);
    std::printf("toolkit_demo ended\n");
    return 0;
}
