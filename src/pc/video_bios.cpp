#include "pc/video_bios.h"

namespace pc {
namespace {
uint8_t video_mode = 3;
}

void int10(regs &r)
{
    switch (r.ah()) {
    case 0x00:
        video_mode = r.al() & 0x7F;
        break;
    default:
        break;  // unsupported functions leave the registers as they were
    }
}

uint8_t current_video_mode() { return video_mode; }

}  // namespace pc
