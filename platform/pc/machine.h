// platform/pc/machine.h -- the PC underneath the programs: interrupt vectors, the timer chip,
// the keyboard controller, the BIOS data area, the time of day and the safe points at
// which "interrupts" are delivered.
//
// Two machines implement this: the window machine (SDL2, real time) and the headless
// machine (virtual clock, scripted input), chosen by VW_MACHINE=headless. Everything runs
// on one thread. Interrupts are delivered only at safe points: inside WaitForInterrupt,
// ServiceInterrupts, ShowFrame, and the console and file calls. At a safe point the
// machine works out the timer ticks that have fallen due (at 1193180 / divisor Hz) and the
// keyboard bytes and mouse events that have arrived, and calls the installed handlers in
// order, one call per tick and per byte, never nested.
#pragma once
#include <cstdint>

using InterruptHandler = void (*)();

// Interrupt vectors used by the programs.
constexpr uint8_t TimerInterrupt = 8;
constexpr uint8_t KeyboardInterrupt = 9;

// The vector table. At start the timer vector holds the BIOS timer handler (it advances
// the BIOS tick count and acknowledges the interrupt) and the keyboard vector the BIOS
// keyboard handler (it keeps the shift bytes and acknowledges).
InterruptHandler GetInterruptVector(uint8_t number);
void SetInterruptVector(uint8_t number, InterruptHandler handler);

// CLI / STI. While disabled (nested count above 0) safe points deliver nothing; due
// ticks and bytes are held back, never lost.
void DisableInterrupts();
void EnableInterrupts();

// Programs PIT channel 0 in mode 3 with this divisor (0 means 65536, the BIOS rate of
// about 18.2 Hz). The tick source then runs at 1193180 / divisor Hz.
void SetTimerDivisor(uint16_t divisor);
uint32_t TimerDivisorInUse();   // 1..65536, for tests and diagnostics
uint32_t TimerProgrammings();   // how many times the PIT has been programmed

// End of interrupt to the interrupt controller (out 20h, 20h). A handler that does not
// chain to the previous one sends it; the machine counts them for tests.
void AcknowledgeInterrupt();
uint32_t AcknowledgeCount();

// Port 60h: the byte of the keyboard interrupt being served.
uint8_t ReadKeyboardData();

// The BIOS data area at 0040:0000 (256 bytes): 0x17 and 0x18 are the keyboard shift
// bytes, 0x6C..0x6F the tick count since midnight.
uint8_t* BiosDataArea();
uint32_t BiosTickCount();

// HLT: sleeps until the next timer tick or input event, then delivers what is due.
// On the headless machine a wait with nothing due moves the virtual clock to the next
// timer tick or script event. Every loop that waits for keys, the mouse or time calls this.
void WaitForInterrupt();

// A safe point that does not wait: delivers whatever is due by the program's time, which
// moves only at waits and frame copies (so a recorded run replays alike).
void ServiceInterrupts();

// The user asked the program to end: the window's close button, Ctrl+C in the
// terminal, or the headless machine's tick limit. Stays true once set, unless a window's
// request is withdrawn.
bool CloseRequested();

// What asked the program to end. A later request of a stronger kind replaces a weaker one
// (Window < Host < TickLimit), never the other way round.
enum class CloseReason : uint8_t {
    None,        // nothing asked
    Window,      // the window's close button, or a script's "close": the user can be asked
    Host,        // Ctrl+C, SIGTERM or SIGHUP, or the display went away: nobody can be asked
    TickLimit,   // the headless machine's tick limit: the program ends at once
};
CloseReason CloseRequestReason();

// Takes back a close request of the window, for a program that asks the user first and
// may carry on: CloseRequested() is false again until the next request. The host's or the
// tick limit's request stays; false then (and when nothing was requested).
bool WithdrawWindowClose();

// Ctrl+C checking at console calls, as DOS does (on by default): with a break pending,
// the next console write or read writes "^C" and a line end and ends the program with
// exit code 255. A program that turns it off sees Ctrl+C only as CloseRequested().
void SetBreakChecking(bool on);

// The time of day of the machine's clock (DOS function 2Ch).
struct TimeOfDay {
    uint8_t hours, minutes, seconds, hundredths;
};
TimeOfDay GetTimeOfDay();

// Virtual or real ticks of 1/240 s (4971 PIT clocks) since the machine started.
uint64_t MachineTicks();

// Queues keyboard bytes (or mouse events) to arrive at the next safe point, as if typed;
// for tests and demonstrations.
void InjectKeyboardBytes(const uint8_t* bytes, int count);
void InjectMouseEvent(uint16_t x640, uint16_t y, uint16_t buttons);
// The mouse wheel: dx notches to the right, dy away from the user (negative the other way).
void InjectWheelEvent(int16_t dx, int16_t dy);

// true on the headless machine.
bool HeadlessMachine();
