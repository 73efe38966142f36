#include "pc/memory.h"

#include <cstdlib>

namespace pc {

uint8_t *conventional_memory()
{
    // calloc: pages nobody touches cost a converting run nothing.
    static uint8_t *const memory = static_cast<uint8_t *>(std::calloc(conventional_size + 16, 1));
    return memory;
}

}  // namespace pc
