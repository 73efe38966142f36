// The code page 437 characters the widgets draw with.
#pragma once
#include <cstdint>

namespace cp437 {

constexpr uint8_t space = 0x20;

// Single lines.
constexpr uint8_t top_left = 0xDA;
constexpr uint8_t bottom_left = 0xC0;
constexpr uint8_t top_right = 0xBF;
constexpr uint8_t bottom_right = 0xD9;
constexpr uint8_t right_tee = 0xB4;
constexpr uint8_t left_tee = 0xC3;
constexpr uint8_t bottom_tee = 0xC1;
constexpr uint8_t top_tee = 0xC2;
constexpr uint8_t horizontal = 0xC4;
constexpr uint8_t vertical = 0xB3;

// Double lines.
constexpr uint8_t double_top_left = 0xC9;
constexpr uint8_t double_bottom_left = 0xC8;
constexpr uint8_t double_top_right = 0xBB;
constexpr uint8_t double_bottom_right = 0xBC;
constexpr uint8_t double_right_tee = 0xB9;
constexpr uint8_t double_left_tee = 0xCC;
constexpr uint8_t double_bottom_tee = 0xCA;
constexpr uint8_t double_top_tee = 0xCB;
constexpr uint8_t double_horizontal = 0xCD;
constexpr uint8_t double_vertical = 0xBA;

// Blocks and shades: a button's shadow, a scroll bar's track and thumb.
constexpr uint8_t lower_half_block = 0xDC;
constexpr uint8_t full_block = 0xDB;
constexpr uint8_t upper_half_block = 0xDF;
constexpr uint8_t medium_shade = 0xB1;
constexpr uint8_t small_square = 0xFE;

constexpr uint8_t arrow_up = 0x18;
constexpr uint8_t arrow_down = 0x19;

}  // namespace cp437
