// MOUSEASM: a thin layer over the mouse driver (INT 33h) and the globals it fills.
#pragma once
#include "pc/hw/regs.h"

#include <cstdint>

extern int16_t MouseInstalled;
extern int16_t MouseButtonCount;
extern int16_t MouseHidden;
extern int16_t MouseX, MouseY;     // driver pixels
extern int16_t MouseButtonStatus;  // bit 0 left, 1 right, 2 middle
extern int16_t ButtonX, ButtonY;   // where the last reported press or release happened
extern int16_t MouseWheel;         // notches turned by the last position read, toward the user positive
extern int16_t MouseWheelPresent;  // the driver has the wheel extension
extern int16_t Which_Button;
extern uint8_t MouseFrozen;
extern uint8_t INHANDLER;

int mouse_init();
void mouse_remove();
void get_mouse_pos();
int get_mouse_event(int button);                    // 0 none, 1 press, 2 release
int get_mouse_release(int button);                  // 0 none, 2 release: the release counts alone, with no wait
void mouse_window(int x1, int y1, int x2, int y2);  // horizontal values in half driver pixels
void show_mouse();
void hide_mouse();
int get_button_state(int button);
void position_mouse(int x, int y);
void update_mouse();

// The driver's user routine: AX event bits, BX buttons, CX x, DX y. Not registered.
void MOUSE_HANDLER(pc::regs &r);
void UPDATE_CURSOR();
