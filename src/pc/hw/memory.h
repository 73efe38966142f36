// Conventional memory: the first MiB of the emulated PC, as one host block.
//
// Far pointers of the system are plain host pointers into this block; MK_FP gives
// the one for a segment and offset. Far pointers stored inside emulated memory
// (as the VBE information blocks hold them) are 32-bit segment:offset values.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint32_t conventional_size = 0x100000;

// Page-aligned; the video card maps its window over A000:0000 inside it.
uint8_t *conventional_memory();

inline void *MK_FP(uint16_t segment, uint16_t offset)
{
    return conventional_memory() + ((static_cast<uint32_t>(segment) << 4) + offset) % conventional_size;
}

// A segment:offset as stored in memory: the offset in the low word.
inline uint32_t far_value(uint16_t segment, uint16_t offset) { return static_cast<uint32_t>(segment) << 16 | offset; }

inline void *far_value_to_pointer(uint32_t value)
{
    return MK_FP(static_cast<uint16_t>(value >> 16), static_cast<uint16_t>(value & 0xFFFF));
}

}  // namespace pc
