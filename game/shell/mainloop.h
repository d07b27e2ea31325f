// game/shell/mainloop.h -- the frame loop and its tick accounting.
#pragma once
#include <cstdint>

extern volatile uint16_t FrameTickCounter;   // ticks since the loop last took it (tick hook adds 1)
extern uint16_t FrameTicks;                  // ticks taken at the start of this frame
extern uint32_t FrameCount;                  // frames run
extern int32_t TotalTicks;                   // sum of FrameTicks

constexpr int TicksPerStep = 4;

// Runs frames until the quit key is down at the top of a frame (or the window closes).
void RunMainLoop();
// The loop in pieces: the set-up before the first frame, then one pass. RunFrame returns
// false when the quit key (or the window's close) ends the loop; a pass for which no tick
// has passed only waits for the next one.
void StartMainLoop();
bool RunFrame();
// Steps for one frame of `ticks` ticks given the ticks carried from earlier frames;
// updates carry. Exposed for tests.
int StepsForFrame(uint16_t ticks, uint16_t& carry);
