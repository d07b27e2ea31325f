// game/services/timer.cpp -- the fast timer service.
//
// StartTimer takes over the timer interrupt (vector 8) and programs PIT channel 0 to the
// requested rate. Every tick calls the tick hook once. The BIOS time of day keeps its pace
// because the handler adds each tick's length in PIT clocks to BiosTickAccumulator and
// calls the previous handler whenever that sum passes 65536 clocks, that is at the
// standard 18.2 Hz whatever our rate is. StopTimer gives the vector and the BIOS rate back.
//
// The handler never nests hook calls: a tick that arrives while an earlier tick is still
// in the handler (possible only if a hook or the previous handler enables interrupts) only
// advances the accumulator and acknowledges or passes the tick on.
#include "game/services/timer.h"

#include <cassert>

#include "platform/pc/machine.h"

volatile uint32_t TimerTicks;
uint16_t TimerDivisor;
uint16_t BiosTickAccumulator;

namespace {

constexpr uint32_t PitClock = 1193180;   // PIT input clock in Hz
constexpr uint16_t LowestRate = 19;      // lowest rate whose divisor fits in 16 bits
static_assert(PitClock / LowestRate <= 0xFFFF, "the divisor of the lowest rate must fit 16 bits");
static_assert(PitClock / (LowestRate - 1) > 0xFFFF, "one below the lowest rate must not fit");

TickHook tickHook = CountTicks;        // called once per tick at interrupt time
bool installed;                        // our handler is in vector 8
InterruptHandler previousHandler;      // the vector 8 handler in force before StartTimer
volatile bool busy;                    // set while the handler's main path runs

// Adds the divisor to the accumulator; true when the sum carried past 65535, which is
// when the previous handler is due.
bool AccumulateBiosClocks() {
    const uint32_t sum = uint32_t(BiosTickAccumulator) + TimerDivisor;
    BiosTickAccumulator = uint16_t(sum);
    return sum > 0xFFFFu;
}

void TimerHandler() {
    if (busy) {
        // Re-entered: no hook call. The previous handler, when due, acknowledges the
        // controller and returns straight to the interrupted code.
        if (AccumulateBiosClocks()) {
            previousHandler();
        } else {
            AcknowledgeInterrupt();
        }
        return;
    }
    busy = true;
    if (AccumulateBiosClocks()) {
        previousHandler();   // advances the BIOS time of day and acknowledges
    } else {
        AcknowledgeInterrupt();
    }
    tickHook();
    busy = false;
}

// Programs channel 0 (control byte 36h: low byte then high byte, mode 3, binary) with
// interrupts held off so no tick sees it half done. 0 stands for 65536.
void ProgramPit(uint16_t divisor) {
    DisableInterrupts();
    SetTimerDivisor(divisor);
    EnableInterrupts();
}

}  // namespace

void StartTimer(uint16_t rate) {
    if (installed) {
        return;
    }
    if (rate < LowestRate) {
        rate = LowestRate;
    }
    DisableInterrupts();
    previousHandler = GetInterruptVector(TimerInterrupt);
    SetInterruptVector(TimerInterrupt, TimerHandler);
    EnableInterrupts();
    SetTickHook(CountTicks);
    TimerDivisor = uint16_t(PitClock / rate);
    ProgramPit(TimerDivisor);
    installed = true;
}

void StopTimer() {
    // Only an installed service has a previous handler to put back. Shutdown paths that
    // may run before StartTimer (a fatal error during loading) can call this safely.
    if (!installed) {
        return;
    }
    DisableInterrupts();
    SetInterruptVector(TimerInterrupt, previousHandler);
    EnableInterrupts();
    ProgramPit(0);
    installed = false;
}

void SetTickHook(TickHook hook) {
    assert(hook != nullptr && "SetTickHook needs a hook to call on every tick");
    DisableInterrupts();
    tickHook = hook;
    EnableInterrupts();
}

void CountTicks() {
    TimerTicks = TimerTicks + 1;
}

bool TimerInstalled() {
    return installed;
}
