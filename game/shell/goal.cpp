// game/shell/goal.cpp -- the goal of a level and the way to the next one.
#include "game/shell/goal.h"

#include "game/shell/game.h"
#include "game/shell/mainloop.h"
#include "game/world/world.h"

bool LevelCompleteShown;

namespace {
int32_t ticksSinceComplete;   // ticks of the frames since the goal was reached
}

void StartLevelGoal() {
    LevelCompleteShown = false;
    ticksSinceComplete = 0;
}

bool LevelGoalAfterFrame() {
    if (!LevelHasData || !LevelPopulation.goalShips) return true;
    if (!LevelCompleteShown) {
        if (ComputerShipsLeft() == 0) LevelCompleteShown = true;
        return true;
    }
    ticksSinceComplete += FrameTicks;
    if (ticksSinceComplete < LevelCompleteTicks) return true;
    return StartNextLevel();
}
