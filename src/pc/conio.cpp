#include "pc/conio.h"

#include "pc/host/host.h"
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

int kbhit()
{
    host::present();
    return host::key_available() ? 1 : 0;
}

}  // namespace pc
