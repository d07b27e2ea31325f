// tests/game/frames_e2e_test.cpp -- the real game on the bundled level, captured as the
// player sees it: high above the map at the start (half size), landed (full size), and
// turned. The captures are compared with reference pictures, pixel index by pixel index.
//
// VW_UPDATE_REFERENCES=1 writes the reference pictures anew into tests/game/reference/;
// look at them before committing them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

TEST(GameFrames, TheMapAtTheZoomOfThePlayersHeight) {
    const std::string dir = MakeTempDir("frames");
    CopyFiles(VW_RUN_DIR, dir);
    WriteFile(dir + "/script.txt",
              "3 capture high.png\n"        // the first frame: the ship high above the map
              "600 capture landed.png\n"    // on the ground since step 91
              "610 down 77\n690 up 77\n"    // turn right for 20 steps
              "700 capture turned.png\n"
              "720 down 16\n");
    const ProgramRun run = RunProgram(VEKTRO_PATH, {}, dir, {{"VW_SCRIPT", dir + "/script.txt"},
                                                             {"VW_TIME", "10:00:00.00"}});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;

    IndexedImage frames[3];
    const char* const names[] = {"high.png", "landed.png", "turned.png"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(ReadIndexedPng(dir + "/" + names[i], frames[i]));
        const std::string reference = std::string(VW_GAME_REFERENCE_DIR) + "/game_" + names[i];
        if (UpdatingReferences()) {
            std::filesystem::copy_file(dir + "/" + names[i], reference,
                                       std::filesystem::copy_options::overwrite_existing);
            continue;
        }
        IndexedImage expected;
        ASSERT_TRUE(ReadIndexedPng(reference, expected)) << reference;
        EXPECT_EQ(PixelsDiffering(frames[i], expected), 0);
    }
    // The drop and the turn change the picture.
    EXPECT_GT(PixelsDiffering(frames[0], frames[1]), 10000);
    EXPECT_GT(PixelsDiffering(frames[1], frames[2]), 10000);
    RemoveTree(dir);
}
