#include "pc/conio.h"

#include "pc/video_bios.h"

namespace pc {

void textmode(int mode)
{
    regs r;
    r.ax = static_cast<uint16_t>(mode & 0xFF);
    int10(r);
}

// Nothing is shown of the text screen yet, so there is nothing to clear.
void clrscr() {}

}  // namespace pc
