// The colours the VGA BIOS loads into the DAC for a 256-colour mode.
#pragma once
#include <array>
#include <cstdint>

namespace pc {

// Red, green and blue of each of the 256 colours, 6 bits each.
std::array<std::array<uint8_t, 3>, 256> vga_palette();

}  // namespace pc
