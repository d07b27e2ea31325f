// game/services/keyboard.h -- the keyboard as a table of held keys, kept by our own
// keyboard interrupt handler from the scan code set 1 bytes of the controller.
#pragma once
#include <cstdint>

extern volatile bool KeyState[256];   // true while the key with that code is down; 128..255 never set
extern volatile int16_t KeysDown;     // +1 per make code, -1 per byte with bit 7 set
extern volatile uint8_t LastScanCode; // last byte received, bit 7 cleared

void InstallKeyboard(bool chain);
void RemoveKeyboard();
bool KeyboardInstalled();
