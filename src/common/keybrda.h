// KEYBRDA: a replacement keyboard interrupt routine that reads the keyboard
// controller itself, keeps a pressed/released table for every key and a ring of
// key codes, and the reader of that ring.
#pragma once
#include <cstdint>

extern uint8_t key_press[256];    // 1 while the key is down
extern uint8_t key_release[256];  // 1 after the key was released, until its next press
extern uint8_t keynumpress;       // keys held down
extern uint8_t scan_key;          // buffer code taken by the last GetKey
extern uint8_t keylast;           // its character
extern uint8_t E0FLAG;            // 128 after a prefix byte
extern uint8_t KEYBUFFER[256];
extern uint8_t KEYHEAD;         // written by KeyBoard only
extern uint8_t KEYTAIL;         // written by GetKey and ClearKeys only
extern uint8_t KEYREPEAT[256];  // presses since the last release, up to 2
extern const uint8_t TOASCII[256];

// The interrupt routine, for INT 9 (through KEYBOARD_TYPE::install).
void KeyBoard();
// The character of the oldest waiting key, taken from the ring; 0 when there is none.
int GetKey();
void ClearKeys();
