#include "pc/memory.h"

#include <vector>

namespace pc {

uint8_t *conventional_memory()
{
    static std::vector<uint8_t> memory(conventional_size + 16);  // room for a word at the very end
    return memory.data();
}

}  // namespace pc
