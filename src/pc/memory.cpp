#include "pc/memory.h"

#include <cstdlib>

namespace pc {

namespace {

uint8_t *power_on()
{
    // calloc: pages nobody touches cost a converting run nothing.
    auto *memory = static_cast<uint8_t *>(std::calloc(conventional_size + 16, 1));
    // The BIOS leaves the colour text screen blank, light grey on black.
    for (uint32_t cell = 0xB8000; cell < 0xB8000 + 4000; cell += 2) {
        memory[cell] = ' ';
        memory[cell + 1] = 0x07;
    }
    return memory;
}

}  // namespace

uint8_t *conventional_memory()
{
    static uint8_t *const memory = power_on();
    return memory;
}

}  // namespace pc
