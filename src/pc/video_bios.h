// The video BIOS (INT 10h).
#pragma once
#include "pc/regs.h"

namespace pc {

// Services AH = 00h (set video mode) and AH = 4Fh (VESA BIOS Extension). This
// machine's card offers no VESA BIOS Extension, so every 4Fh call fails the way a
// plain VGA BIOS fails it: the registers come back unchanged.
void int10(regs &r);

// The BIOS video mode last set (3 at power-on).
uint8_t current_video_mode();

}  // namespace pc
