// game/services/keyboard.cpp -- the keyboard service.
//
// Our keyboard interrupt handler (vector 9) reads one byte from port 60h per interrupt and
// keeps KeyState: a byte with bit 7 clear is a make code and sets its entry, a byte with
// bit 7 set is a break code and clears entry (byte AND 7Fh). Each byte is taken alone, so
// the prefix E0h counts as the release of 60h and E1h as the release of 61h, and the byte
// after an E0h prefix sets the same entry as the keypad key it doubles (the grey Up arrow
// and keypad 8 are both 72). Only entries 0..127 are ever written.
#include "game/services/keyboard.h"

#include "platform/pc/machine.h"

volatile bool KeyState[256];
volatile int16_t KeysDown;
volatile uint8_t LastScanCode;

namespace {

constexpr uint8_t ShiftHeldMask = 0xF0;      // 0040:0017 keeps the lock bits, drops the held keys
constexpr uint8_t LeftCtrlAltMask = 0xFC;    // 0040:0018 drops left Ctrl and left Alt held
constexpr uint16_t ShiftByte = 0x17;         // offsets in the BIOS data area
constexpr uint16_t ExtendedShiftByte = 0x18;

bool chain;                          // also pass every interrupt to the previous handler
bool installed;                      // our handler is in vector 9
InterruptHandler previousHandler;    // the vector 9 handler in force before InstallKeyboard

void KeyboardHandler() {
    const uint8_t b = ReadKeyboardData();
    const uint8_t code = uint8_t(b & 0x7F);
    LastScanCode = code;
    if (b & 0x80) {
        KeysDown = int16_t(KeysDown - 1);
        KeyState[code] = false;
    } else {
        KeysDown = int16_t(KeysDown + 1);
        KeyState[code] = true;
    }
    if (chain) {
        previousHandler();   // acknowledges the keyboard and the controller itself
    } else {
        AcknowledgeInterrupt();
    }
}

}  // namespace

void InstallKeyboard(bool chainToPrevious) {
    for (volatile bool& down : KeyState) {
        down = false;
    }
    if (installed) {
        return;
    }
    chain = chainToPrevious;
    previousHandler = GetInterruptVector(KeyboardInterrupt);
    SetInterruptVector(KeyboardInterrupt, KeyboardHandler);
    installed = true;
    // The BIOS no longer sees releases: forget the modifiers it believes are held, keep
    // the lock states.
    uint8_t* bios = BiosDataArea();
    bios[ShiftByte] = uint8_t(bios[ShiftByte] & ShiftHeldMask);
    bios[ExtendedShiftByte] = uint8_t(bios[ExtendedShiftByte] & LeftCtrlAltMask);
}

void RemoveKeyboard() {
    if (!installed) {
        return;
    }
    SetInterruptVector(KeyboardInterrupt, previousHandler);
    installed = false;
}

bool KeyboardInstalled() {
    return installed;
}
