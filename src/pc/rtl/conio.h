// Console functions of the run-time library over the text screen: text mode,
// window, colours, cursor, output at the cursor, screen-cell reads, and the key
// test and unechoed read (DOS functions 0Bh and 07h).
#pragma once
#include <cstdint>

namespace pc {

constexpr int C80 = 3;  // 80-column colour text mode

// Cursor shapes for set_cursor_type.
constexpr int NOCURSOR = 0;
constexpr int SOLIDCURSOR = 1;
constexpr int NORMALCURSOR = 2;

struct text_info {
    uint8_t winleft, wintop, winright, winbottom;
    uint8_t attribute, normattr;
    uint8_t currmode;
    uint8_t screenheight, screenwidth;
    uint8_t curx, cury;  // in the window, from 1
};

void textmode(int mode);
void clrscr();
void gotoxy(int x, int y);  // from 1, in the window; a place outside it is ignored
int wherex();
int wherey();
void set_cursor_type(int type);
void textcolor(int colour);
void textbackground(int colour);
void textattr(int attribute);
void gettextinfo(text_info &info);

// Output at the cursor with the current attribute: "\n" moves down a line,
// "\r" to the window's left edge, "\b" back one, "\a" rings; the text wraps at
// the window's right edge and the window scrolls at its bottom.
int putch(int c);
int cputs(const char *text);
int cprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Copies the cells of the rectangle (1-based, inclusive) into buffer: 2 bytes a cell.
int gettext(int left, int top, int right, int bottom, void *buffer);

// Non-zero when a key waits; the key is not taken. Shows the screen first if it changed.
int kbhit();
// The next key, waiting for one: extended keys come as 0 and then their code.
int getch();
// Non-zero once the input has ended (standard input, or a test's script): the
// Ctrl-Z that getch gives from then on, at every read, is no key typed.
int input_ended();

}  // namespace pc
