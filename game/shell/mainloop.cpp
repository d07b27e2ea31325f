// game/shell/mainloop.cpp -- one frame per pass: take the ticks counted since the last
// frame, run a simulation step for every four of them, project, collide, draw.
//
// Ticks that do not make a whole step carry over to the next frame, so the world runs at
// 60 steps per second however fast frames are drawn; and a frame for which no tick has
// passed is not drawn at all: the loop waits for the next tick instead.
#include "game/shell/mainloop.h"

#include "game/services/keyboard.h"
#include "game/shell/goal.h"
#include "game/shell/keymap.h"
#include "game/view/sound.h"
#include "game/view/view.h"
#include "game/world/world.h"
#include "platform/pc/machine.h"

volatile uint16_t FrameTickCounter;
uint16_t FrameTicks;
uint32_t FrameCount;
int32_t TotalTicks;

namespace {
uint16_t tickCarry;   // ticks of earlier frames not yet used by a whole step (0..3)
}

int StepsForFrame(uint16_t ticks, uint16_t& carry) {
    const uint32_t available = uint32_t(carry) + ticks;
    carry = uint16_t(available % TicksPerStep);
    return int(available / TicksPerStep);
}

void StartMainLoop() {
    FrameTickCounter = 0;
    TotalTicks = 0;
    tickCarry = 0;
}

bool RunFrame() {
    if (KeyState[KeyMap.quit] || CloseRequested())
        return false;

    DisableInterrupts();
    FrameTicks = FrameTickCounter;
    FrameTickCounter = 0;
    EnableInterrupts();
    if (FrameTicks == 0) {
        WaitForInterrupt();
        return true;
    }

    FrameCount = FrameCount + 1;
    TotalTicks = TotalTicks + FrameTicks;
    const int steps = StepsForFrame(FrameTicks, tickCarry);
    for (int i = 0; i < steps; ++i) {
        SimulationStep();
        SoundAfterStep();
    }
    SoundAfterFrame();
    ProjectObjects();
    CollisionPass();
    DrawFrame();
    return LevelGoalAfterFrame();
}

void RunMainLoop() {
    StartMainLoop();
    while (RunFrame()) {
    }
}
