// The mouse driver behind INT 33h, over a three-button mouse whose position the
// host gives in text cells. Positions are in driver pixels, 8 x 8 to a cell, on
// the 640 x 200 virtual screen of the 80 x 25 text mode.
//
// Functions: 00h reset, 01h show, 02h hide, 03h position and buttons, 04h set
// position, 05h press and 06h release information (counters cleared on reading),
// 07h and 08h ranges, 0Ch user routine, 0Fh mickey ratio; and the wheel extension:
// 11h answers 574Dh ("WM") with CX bit 0 for a wheel, and from then on 03h gives
// in BH the notches turned since it last did (signed, toward the user positive).
#pragma once
#include "pc/hw/regs.h"

namespace pc::mouse_driver {

// Whether a driver is loaded; load() starts it afresh (or unloads it).
bool present();
void load(bool loaded);
void int33(regs &r);

// What the host reports; cells count from 1.
void moved_to(int column, int row);
void button(int which, bool down);  // 0 left, 1 right, 2 middle; a press of 3, 4 a wheel notch up, down

// Calls the user routine for the events that happened since the last call.
void deliver_events();

// Press and release reports (05h, 06h) and wheel readings (03h) that gave a
// count, so far: a wait tells from it that the program took an event.
uint32_t events_reported();

// Whether the driver's cursor is shown, and on which cell (from 0). It is not
// before the mouse has first reported since the driver started.
bool cursor_shown(int &column, int &row);

}  // namespace pc::mouse_driver
