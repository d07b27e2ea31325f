// game/services/timer.h -- the fast timer: takes over the timer interrupt, programs the
// PIT to a rate and calls one tick hook per tick, never nested, while the BIOS clock keeps
// its pace.
#pragma once
#include <cstdint>

using TickHook = void (*)();

extern volatile uint32_t TimerTicks;     // advanced by CountTicks
extern uint16_t TimerDivisor;            // PIT divisor in use: 1193180 div rate
extern uint16_t BiosTickAccumulator;     // running sum of TimerDivisor, modulo 65536

void StartTimer(uint16_t rate);   // rates below 19 become 19; does nothing when installed
void StopTimer();
void SetTickHook(TickHook hook);
void CountTicks();                // the default hook
bool TimerInstalled();
