// The video BIOS (INT 10h): mode setting (AH = 00h), the text cursor (01h-03h),
// scrolling (06h), teletype output (0Eh), the mode query (0Fh) and the VESA BIOS Extension
// (AH = 4Fh: 00h controller information, 01h mode information, 02h set mode,
// 05h window position) over the emulated card. A VBE call that succeeds returns
// AX = 004Fh; one that fails returns AH = 01h. Without a VBE the registers come
// back unchanged, as from a plain VGA BIOS.
#pragma once
#include "pc/hw/regs.h"

namespace pc {

void int10(regs &r);

}  // namespace pc
