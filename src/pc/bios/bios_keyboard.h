// The BIOS keyboard: its INT 9 routine and its buffer of 16 key entries (scan
// code or extended code in the high byte, character in the low byte), read as
// INT 16h AH=00h/01h would.
#pragma once
#include <cstdint>

namespace pc::bios_keyboard {

void int9();                 // the BIOS's keyboard interrupt routine, INT 9 at power-on
void store(uint16_t entry);  // a full buffer drops the entry, as the BIOS beeps and drops
bool available();
bool full();
uint16_t read();          // 0 when empty
uint32_t entries_read();  // by read() so far: a wait tells from it that a key was taken
void clear();

}  // namespace pc::bios_keyboard
