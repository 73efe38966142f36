// The emulated text screen set up for benchmarks of the widgets: headless and
// without a mouse, so that nothing reaches the terminal and no pointer lands in a
// frame however the benchmark is started, over the toolkit demo's background.
#pragma once
#include "common/mouseasm.h"
#include "common/screen.h"
#include "pc/bios/interrupts.h"
#include "pc/host/host.h"

#include <cstdint>

inline void headless_screen()
{
    pc::test::force_headless_host();
    pc::test::set_mouse_present(false);
    MouseInstalled = 0;  // the mouse object may have found one before main
}

// Every cell its own character and colour, as the toolkit demo paints it.
inline void patterned_background()
{
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            uint8_t *cell = textvga_ptr + (row * 80 + column) * 2;
            cell[0] = static_cast<uint8_t>('a' + (column + row) % 26);
            cell[1] = static_cast<uint8_t>(0x30 | (column % 7 + 1 == 3 ? 8 : column % 7 + 1));
        }
}
