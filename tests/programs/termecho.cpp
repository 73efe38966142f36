// A program for the terminal tests only: it paints the text screen, then echoes
// every key and mouse event it reads onto it, until "q".
//
//   termecho            keys through the console (KEYBOARD_TYPE::check)
//   termecho keybrda    keys through the replacement keyboard routine (GetKey)
#include "common/keyboard.h"
#include "common/keybrda.h"
#include "common/mouse.h"
#include "common/screen.h"
#include "pc/rtl/conio.h"

#include <cstdio>
#include <cstring>

namespace {

void put_text(int x, int y, uint8_t attribute, const char *text)
{
    for (uint8_t *cell = textvga_ptr + ((y - 1) * 80 + (x - 1)) * 2; *text; ++text, cell += 2) {
        cell[0] = static_cast<uint8_t>(*text);
        cell[1] = attribute;
    }
}

void put_line(int y, uint8_t attribute, const char *text)
{
    char line[81];
    std::snprintf(line, sizeof line, "%-80s", text);
    put_text(1, y, attribute, line);
}

void paint()
{
    for (int i = 0; i < 80 * 25; ++i) {
        textvga_ptr[i * 2] = ' ';
        textvga_ptr[i * 2 + 1] = 0x17;
    }
    put_line(1, 0x1F, " termecho: press keys, move and click the mouse; q ends");
    // Every colour pair once: foreground by column, background by row.
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg) {
            uint8_t *cell = textvga_ptr + ((2 + bg) * 80 + fg) * 2;
            cell[0] = 0xB1;  // a shade block of code page 437
            cell[1] = static_cast<uint8_t>(fg | bg << 4);
        }
    put_text(20, 3, 0x1E, "\xC9\xCD\xCD\xBB box \x01 \x03 \xB0\xB1\xB2\xDB");
    put_text(20, 5, 0x9F, "bright background");
}

}  // namespace

int main(int argc, char *argv[])
{
    bool keybrda = argc > 1 && !std::strcmp(argv[1], "keybrda");
    paint();
    if (keybrda)
        keyboard.install(KeyBoard);
    mouse.show();
    pc::gotoxy(1, 24);
    char text[81];
    for (;;) {
        int key = 0;
        if (keybrda) {
            pc::kbhit();  // lets the keyboard's interrupts run
            key = GetKey();
            if (key || scan_key) {
                std::snprintf(text, sizeof text, "getkey char=%d scan=%d held=%d", keylast, scan_key, keynumpress);
                put_line(10, 0x1E, text);
            }
            std::snprintf(text, sizeof text, "keys held %d, shift %d", keynumpress, key_press[42]);
            put_line(13, 0x1E, text);
        } else {
            keyboard.check();
            key = keyboard.key_char;
            if (keyboard.key_char || keyboard.key_code) {
                std::snprintf(text, sizeof text, "key char=%d code=%d", keyboard.key_char, keyboard.key_code);
                put_line(10, 0x1E, text);
            }
        }
        mouse.check(0);
        if (mouse.event) {
            std::snprintf(text, sizeof text, "mouse event=%d at %d,%d", mouse.event, mouse.buttonx(), mouse.buttony());
            put_line(11, 0x1A, text);
        }
        std::snprintf(text, sizeof text, "pointer %d,%d buttons=%d", mouse.x(), mouse.y(), mouse.button_status());
        put_line(12, 0x1B, text);
        if (key == 'q')
            break;
    }
    keyboard.destroy();
    pc::textmode(pc::C80);
    std::printf("termecho ended\n");
    return 0;
}
