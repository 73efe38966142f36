// Console functions of the run-time library.
#pragma once

namespace pc {

constexpr int C80 = 3;  // 80-column colour text mode

void textmode(int mode);
void clrscr();

// Non-zero when a key waits; the key is not taken. Shows the screen first if it changed.
int kbhit();

}  // namespace pc
