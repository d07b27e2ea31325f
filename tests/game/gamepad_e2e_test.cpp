// tests/game/gamepad_e2e_test.cpp -- the real game on the bundled level played with a
// virtual game pad (plugged in and moved by the script, through SDL's game controller
// interface): thrust on the right trigger, turn on the left stick, shoot on A, quit by
// holding Back. The same play on the keyboard must give the same pictures and the same
// console text; doing nothing must not.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace {
struct Play {
    ProgramRun run;
    IndexedImage frames[3];   // after the thrust, after the turn, after the shot
};

const char* const Captures = "445 capture thrust.png\n495 capture turn.png\n515 capture shot.png\n";

Play RunPlay(const std::string& name, const std::string& input) {
    Play play;
    const std::string dir = MakeTempDir("gamepad-" + name);
    CopyFiles(VW_RUN_DIR, dir);
    WriteFile(dir + "/script.txt", Captures + input);
    // The mapping file is looked for in the test's own directory: the default mapping.
    play.run = RunProgram(VEKTRO_PATH, {}, dir,
                          {{"VW_SCRIPT", dir + "/script.txt"}, {"VW_TIME", "10:00:00.00"}, {"XDG_CONFIG_HOME", dir}});
    const char* const names[] = {"thrust.png", "turn.png", "shot.png"};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ReadIndexedPng(dir + "/" + names[i], play.frames[i])) << name << " " << names[i];
    RemoveTree(dir);
    return play;
}
}  // namespace

TEST(GamepadEndToEnd, ThrustTurnShootAndQuitAsOnTheKeyboard) {
    // The ship has landed by tick 364; then thrust, turn left, shoot, and hold the quit key.
    const Play keys = RunPlay("keys",
                              "400 down 72\n440 up 72\n"
                              "450 down 75\n490 up 75\n"
                              "500 down 57\n504 up 57\n"
                              "600 down 16\n");
    const Play pad = RunPlay("pad",
                             "0 pad 1 plug\n"
                             "400 pad 1 axis RightTrigger 32767\n440 pad 1 axis RightTrigger 0\n"
                             "450 pad 1 axis LeftX -32768\n490 pad 1 axis LeftX 0\n"
                             "500 pad 1 down A\n504 pad 1 up A\n"
                             "600 pad 1 down Back\n");
    const Play idle = RunPlay("idle", "600 down 16\n");

    EXPECT_EQ(pad.run.exitCode, 0);
    EXPECT_EQ(pad.run.errors, "") << "holding Back ended the game before the tick limit";
    EXPECT_NE(pad.run.output.find("Average Frames Per Second: "), std::string::npos) << pad.run.output;
    EXPECT_EQ(pad.run.output, keys.run.output);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PixelsDiffering(pad.frames[i], keys.frames[i]), 0);
        EXPECT_GT(PixelsDiffering(keys.frames[i], idle.frames[i]), 1000);
    }
    // Each action changed the picture beyond the one before it.
    EXPECT_GT(PixelsDiffering(pad.frames[0], pad.frames[1]), 1000);
}
