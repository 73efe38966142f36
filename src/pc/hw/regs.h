// CPU registers as a software interrupt sees them.
#pragma once
#include <cstdint>

namespace pc {

struct regs;
using far_routine = void (*)(regs &);  // a routine handed over in ES:DX (the mouse user routine)

struct regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0;
    void *es_di = nullptr;        // ES:DI as a far pointer, for calls that fill a buffer
    far_routine es_dx = nullptr;  // ES:DX as a far pointer to a routine

    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
    uint8_t cl() const { return static_cast<uint8_t>(cx & 0xFF); }
    uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
    uint8_t dl() const { return static_cast<uint8_t>(dx & 0xFF); }
};

}  // namespace pc
