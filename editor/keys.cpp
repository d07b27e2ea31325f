// editor/keys.cpp -- the editor's interrupt 9 handler, its queue of key presses, and the
// wheel's notches turned into presses.
#include "editor/keys.h"

#include <iterator>

#include "gfx/mouse.h"
#include "platform/pc/machine.h"

namespace {
constexpr int QueueSize = 16;   // presses kept, as many as the BIOS keyboard buffer holds

InterruptHandler previousHandler;   // the handler found in vector 9, called first
bool installed;                     // the editor's handler is in vector 9
KeyPress queue[QueueSize];          // presses not yet taken, oldest at queueHead
int queueHead, queueCount;          // where the oldest is and how many there are
int16_t wheelAcross, wheelAway;     // wheel notches read from the driver and not yet taken

// Shift and Ctrl as the BIOS keeps them: 0040:0017 bits 0 and 1 (right and left Shift), 2 (Ctrl).
uint8_t HeldModifiers() {
    const uint8_t shifts = BiosDataArea()[0x17];
    return uint8_t(((shifts & 0x03) != 0 ? ShiftHeld : 0) | ((shifts & 0x04) != 0 ? CtrlHeld : 0));
}

// Shift, Ctrl, Alt and the lock keys: they change what the others mean and are not queued.
bool ModifierKey(uint8_t code) {
    return code == 0x2A || code == 0x36 || code == 0x1D || code == 0x38 || code == 0x3A || code == 0x45 ||
           code == 0x46;
}

void Queue(KeyPress press) {
    if (queueCount == QueueSize) return;   // full: the press is lost, as with the BIOS buffer
    queue[(queueHead + queueCount) % QueueSize] = press;
    ++queueCount;
}

void EditorKeyboardHandler() {
    previousHandler();   // the BIOS keeps the shift bytes and acknowledges the interrupt
    const uint8_t b = ReadKeyboardData();
    // Prefixes are passed over: the grey keys count as their keypad twins.
    if (b == 0xE0 || b == 0xE1) return;
    if ((b & 0x80) != 0) return;   // a release
    if (ModifierKey(b)) return;    // the grey keys' fake shifts among them
    Queue({b, HeldModifiers()});
}

// Names typed in the file dialog: characters by make code.
struct NameKey {
    uint8_t code;
    char plain, shifted;
};
constexpr NameKey NameKeys[] = {
    {0x02, '1', 0}, {0x03, '2', 0}, {0x04, '3', 0}, {0x05, '4', 0}, {0x06, '5', 0},
    {0x07, '6', 0}, {0x08, '7', 0}, {0x09, '8', 0}, {0x0A, '9', 0}, {0x0B, '0', 0},
    {0x0C, '-', '_'}, {0x34, '.', 0},
    {0x10, 'Q', 'Q'}, {0x11, 'W', 'W'}, {0x12, 'E', 'E'}, {0x13, 'R', 'R'}, {0x14, 'T', 'T'},
    {0x15, 'Y', 'Y'}, {0x16, 'U', 'U'}, {0x17, 'I', 'I'}, {0x18, 'O', 'O'}, {0x19, 'P', 'P'},
    {0x1E, 'A', 'A'}, {0x1F, 'S', 'S'}, {0x20, 'D', 'D'}, {0x21, 'F', 'F'}, {0x22, 'G', 'G'},
    {0x23, 'H', 'H'}, {0x24, 'J', 'J'}, {0x25, 'K', 'K'}, {0x26, 'L', 'L'},
    {0x2C, 'Z', 'Z'}, {0x2D, 'X', 'X'}, {0x2E, 'C', 'C'}, {0x2F, 'V', 'V'}, {0x30, 'B', 'B'},
    {0x31, 'N', 'N'}, {0x32, 'M', 'M'},
};
static_assert(std::size(NameKeys) == 38, "ten digits, minus, full stop and 26 letters");
}  // namespace

void InstallEditorKeyboard() {
    queueHead = 0;
    queueCount = 0;
    if (installed) return;
    DisableInterrupts();
    previousHandler = GetInterruptVector(KeyboardInterrupt);
    SetInterruptVector(KeyboardInterrupt, EditorKeyboardHandler);
    installed = true;
    EnableInterrupts();
}

bool TakeKeyPress(KeyPress& press) {
    DisableInterrupts();
    const bool keyWaiting = queueCount > 0;
    if (keyWaiting) {
        press = queue[queueHead];
        queueHead = (queueHead + 1) % QueueSize;
        --queueCount;
    }
    EnableInterrupts();
    if (keyWaiting) return true;

    if (wheelAcross == 0 && wheelAway == 0) MouseReadWheel(wheelAcross, wheelAway);
    if (wheelAway != 0) {
        press = {wheelAway > 0 ? WheelAway : WheelTowards, HeldModifiers()};
        wheelAway = int16_t(wheelAway > 0 ? wheelAway - 1 : wheelAway + 1);
        return true;
    }
    if (wheelAcross != 0) {
        press = {wheelAcross > 0 ? WheelRight : WheelLeft, HeldModifiers()};
        wheelAcross = int16_t(wheelAcross > 0 ? wheelAcross - 1 : wheelAcross + 1);
        return true;
    }
    return false;
}

uint8_t ModifiersHeld() {
    return HeldModifiers();
}

void DropKeyPresses() {
    DisableInterrupts();
    queueCount = 0;
    EnableInterrupts();
    MouseReadWheel(wheelAcross, wheelAway);
    wheelAcross = 0;
    wheelAway = 0;
}

char NameCharacter(const KeyPress& press) {
    if ((press.modifiers & CtrlHeld) != 0) return 0;
    for (const NameKey& k : NameKeys) {
        if (k.code != press.key) continue;
        return (press.modifiers & ShiftHeld) != 0 ? k.shifted : k.plain;
    }
    return 0;
}
