// tests/game/realtime_test.cpp -- the world runs at 60 steps per second of machine time
// whatever a frame costs: run by CTest once for each frame cost (VW_FRAME_TICKS).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "game/shell/game.h"
#include "game/shell/mainloop.h"
#include "game/world/objects.h"
#include "platform/pc/machine.h"
#include "tests/support/run_program.h"

TEST(RealTime, SixtyStepsPerSecondWhateverAFrameCosts) {
    const char* cost = std::getenv("VW_FRAME_TICKS");
    const int frameTicks = cost ? std::atoi(cost) : 4;
    SCOPED_TRACE(frameTicks);
    const std::string dir = MakeTempDir("realtime");
    CopyFiles(VW_RUN_DIR, dir);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    StartGame();
    StartMainLoop();

    // The Jump power-up in slot 5 spins one step of heading per simulation step: it counts
    // the steps without asking the loop.
    const GameObject& counter = ObjectTable[5];
    ASSERT_EQ(counter.behaviour, 5);
    const uint64_t start = MachineTicks();
    int steps = 0;
    uint8_t lastHeading = counter.heading;
    while (MachineTicks() - start < 10 * 240) {
        ASSERT_TRUE(RunFrame());
        steps += uint8_t(counter.heading - lastHeading);
        lastHeading = counter.heading;
    }
    const int elapsed = int(MachineTicks() - start);
    EXPECT_NEAR(steps, elapsed / 4, 1 + frameTicks / 4) << "ticks " << elapsed;
    EXPECT_NEAR(steps, 600, 2 + frameTicks / 4);
    RemoveTree(dir);
}
