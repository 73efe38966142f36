#include "pc/hw/memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace pc {

namespace {

uint8_t *power_on()
{
    // Pages nobody touches cost a converting run nothing. A mapping of its own,
    // so the video card can lay its window over A000:0000.
    void *block = ::mmap(nullptr, conventional_size + 0x1000, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                         0);
    if (block == MAP_FAILED)
        std::abort();
    auto *memory = static_cast<uint8_t *>(block);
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
