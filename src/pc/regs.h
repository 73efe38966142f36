// CPU registers as a software interrupt sees them.
#pragma once
#include <cstdint>

namespace pc {

struct regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0;
    void *es_di = nullptr;  // ES:DI as a far pointer, for calls that fill a buffer

    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
};

}  // namespace pc
