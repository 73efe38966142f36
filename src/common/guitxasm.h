// Rectangle copies between the text screen (B800:0000, rows of 80 cells) and a
// buffer of w x h cells, two bytes each, rows one after another. x and y count
// from 1; the rectangle must lie on the screen.
#pragma once
#include <cstdint>

void get_asmtext(int16_t x, int16_t y, int16_t w, int16_t h, void *buffer);
void put_asmtext(int16_t x, int16_t y, int16_t w, int16_t h, const void *buffer);
