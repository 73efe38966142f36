// Video memory shown as a picture in the terminal: kitty graphics or sixels
// where the terminal has them, Unicode block art otherwise.
#pragma once
#include "pc/hw/video_card.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pc::picture {

// The visible part of video memory as 8-bit RGB, decoded through the mode's
// colour fields (through the DAC's colours in modes of up to 8 bits a pixel).
std::vector<uint8_t> decode(const vbe_mode &mode, std::span<const uint8_t> memory);

// Draws the picture if it differs from the one last drawn, or always with force.
void show(const vbe_mode &mode, std::span<const uint8_t> memory, bool force);

// Forgets the picture last drawn, so the next show() draws.
void forget();

// What the terminal answered to the device attributes query: whether it draws
// sixels. Inside tmux or screen only this answer chooses graphics.
void terminal_answered(bool sixels);

}  // namespace pc::picture
