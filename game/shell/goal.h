// game/shell/goal.h -- a level's goal: with "goal ships" in its data file, the level is
// complete when no computer ship is left; "Level complete" shows over the view for three
// seconds, then the next level plays (level n + 1, when its file is there) or the game
// ends as the quit key ends it. Levels without a goal end only by the quit key.
#pragma once
#include <cstdint>

constexpr int32_t LevelCompleteTicks = 720;   // three seconds of the 240 Hz clock

extern bool LevelCompleteShown;   // the frame shows "Level complete"

// A new level has started: its goal is not reached.
void StartLevelGoal();

// After each frame: notes the goal reached, counts the three seconds and then starts the
// next level. false when the game is to end (no next level).
bool LevelGoalAfterFrame();
