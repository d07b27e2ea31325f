// tests/game/leveldata_run_e2e_test.cpp -- the real game with a level data file beside the
// bundled level: a data file with a fault is refused before the graphics mode (one line:
// the file, the line, the fault; exit code 2; no frame shown), and one that places the
// start, ships, a turret and power-ups gives the frames of its references, "Level
// complete" when its last ship is down, and an end as a quit's when there is no next level.
//
// VW_UPDATE_REFERENCES=1 writes the reference pictures anew into tests/game/reference/;
// look at them before committing them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace {

std::string GameDir(const std::string& data) {
    const std::string dir = MakeTempDir("leveldata_run");
    CopyFiles(VW_RUN_DIR, dir);
    WriteFile(dir + "/VK_DATA.DAT", data);
    return dir;
}

struct BadData {
    const char* what;
    std::string data;
    std::string message;   // the whole last line of the console output
};

std::string ManyShips() {
    std::string text = "# too many\r\n";
    for (int i = 0; i < 27; ++i) text += "ship 1 1 0 Idle 0\r\n";
    return text;
}

}  // namespace

TEST(LevelDataRun, EachFaultIsRefusedBeforeTheGraphicsModeWithItsLine) {
    const BadData cases[] = {
        {"unknown word", "start 1 1 192\r\nturret 5 5 0\r\n",
         "VK_DATA.DAT:2: unknown word \"turret\" (start, ship, powerup, goal or music)"},
        {"number out of range", "ship 5 5 300 Turret 0\r\n",
         "VK_DATA.DAT:1: the heading \"300\" is not a whole number from 0 to 255"},
        {"unknown behaviour", "ship 5 5 0 Orbit 0\r\n",
         "VK_DATA.DAT:1: unknown behaviour \"Orbit\" (Idle, Turret, OrbitOrigin or OrbitFirstShip)"},
        {"unknown kind", "powerup 1 1 Shield\r\n",
         "VK_DATA.DAT:1: unknown power-up kind \"Shield\" (Jump, Laser, DoubleFire, SpreadFire, RapidFire, "
         "AutoStop, EngineBoost or random)"},
        {"too many objects", ManyShips(),
         "VK_DATA.DAT:28: more objects than the object table holds: 162 ships, power-ups and thrown power-ups, "
         "at most 160"},
        {"goal without ships", "goal ships\r\n", "VK_DATA.DAT:1: \"goal ships\" with no ship in the file"},
    };
    for (const BadData& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = GameDir(c.data);
        const ProgramRun run = RunProgram(VEKTRO_PATH, {}, dir, {{"VW_RECORD", dir + "/run.rec"}});
        EXPECT_EQ(run.exitCode, 2) << run.output << run.errors;
        EXPECT_NE(run.output.find("Loading map: Successful!\n" + c.message + "\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.substr(run.output.size() - c.message.size() - 1), c.message + "\n");
        EXPECT_EQ(run.output.find("Average Frames"), std::string::npos);
        EXPECT_EQ(ReadFile(dir + "/run.rec").find(" frame"), std::string::npos);   // nothing shown
        RemoveTree(dir);
    }
}

TEST(LevelDataRun, AnUnreadableDataFileIsRefused) {
    const std::string dir = GameDir("");
    std::filesystem::remove(dir + "/VK_DATA.DAT");
    std::filesystem::create_directory(dir + "/VK_DATA.DAT");
    const ProgramRun run = RunProgram(VEKTRO_PATH, {}, dir, {});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("VK_DATA.DAT: the level's data file cannot be read (DOS error 5)\n"), std::string::npos)
        << run.output;
    RemoveTree(dir);
}

TEST(LevelDataRun, PlacedObjectsAreSeenAndTheGoalEndsTheLastLevel) {
    // Level 1 is the last bundled level: when its goal is reached the game ends.
    const std::string dir = GameDir(
        "start 10.5 12.5 192\r\n"
        "ship 10.5 9.5 0 Idle 1 throw 0\r\n"
        "ship 10.5 8.5 64 Turret 0 throw 1\r\n"
        "ship 10.5 7.5 128 Idle 0 throw 0\r\n"
        "powerup 9.5 13.5 Jump\r\npowerup 11.5 13.5 random\r\npowerup 10.5 14 SpreadFire\r\n"
        "goal ships\r\n");
    std::filesystem::remove(dir + "/VEKTRO02.LEV");   // the bundled level 2 aside: level 1 is the last
    WriteFile(dir + "/script.txt",
              "3 capture high.png\n"
              "400 capture landed.png\n"
              "410 down 57\n"
              "900 capture complete.png\n");
    const ProgramRun run = RunProgram(VEKTRO_PATH, {"1"}, dir, {{"VW_SCRIPT", dir + "/script.txt"},
                                                                 {"VW_TIME", "10:00:00.00"},
                                                                 {"VW_TICK_LIMIT", "40000"},
                                                                 {"VW_RECORD", dir + "/run.rec"}});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    // Shot down one by one from the start while the fire key is held; three seconds later
    // the game ends (well before the tick limit).
    const std::string record = ReadFile(dir + "/run.rec");
    ASSERT_GT(record.size(), 8u);
    const size_t last = record.rfind('\n', record.size() - 2);
    EXPECT_LT(std::stol(record.substr(last + 1)), 2000) << record.substr(last + 1);
    EXPECT_EQ(record.find("close"), std::string::npos);
    EXPECT_NE(run.output.find("Average Frames Per Second: "), std::string::npos) << run.output;
    const char* const names[] = {"high.png", "landed.png", "complete.png"};
    IndexedImage frames[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(ReadIndexedPng(dir + "/" + names[i], frames[i]));
        const std::string reference = std::string(VW_GAME_REFERENCE_DIR) + "/leveldata_" + names[i];
        if (UpdatingReferences()) {
            std::filesystem::copy_file(dir + "/" + names[i], reference,
                                       std::filesystem::copy_options::overwrite_existing);
            continue;
        }
        IndexedImage expected;
        ASSERT_TRUE(ReadIndexedPng(reference, expected)) << reference;
        EXPECT_EQ(PixelsDiffering(frames[i], expected), 0);
    }
    RemoveTree(dir);
}

// The bundled level 2, the Arena: the player lands inside the walls with the ships around,
// as its reference shows; it is the last level, so its goal would end the game.
TEST(LevelDataRun, TheBundledArena) {
    const std::string dir = MakeTempDir("arena");
    CopyFiles(VW_RUN_DIR, dir);
    WriteFile(dir + "/script.txt", "400 capture landed.png\n410 down 16\n");
    const ProgramRun run = RunProgram(VEKTRO_PATH, {"2"}, dir, {{"VW_SCRIPT", dir + "/script.txt"},
                                                                 {"VW_TIME", "10:00:00.00"}});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    IndexedImage landed, expected;
    ASSERT_TRUE(ReadIndexedPng(dir + "/landed.png", landed));
    const std::string reference = std::string(VW_GAME_REFERENCE_DIR) + "/arena_landed.png";
    if (UpdatingReferences()) {
        std::filesystem::copy_file(dir + "/landed.png", reference, std::filesystem::copy_options::overwrite_existing);
    } else {
        ASSERT_TRUE(ReadIndexedPng(reference, expected)) << reference;
        EXPECT_EQ(PixelsDiffering(landed, expected), 0);
    }
    RemoveTree(dir);
}

// The next level's data file is read when its level starts: a fault in it ends the game
// there with its line and exit code 2 (the screen back in text mode).
TEST(LevelDataRun, AFaultInTheNextLevelsDataFileEndsTheGameWithItsLine) {
    const std::string dir = GameDir("start 10.5 12.5 192\r\nship 10.5 9.5 0 Idle 0 throw 0\r\ngoal ships\r\n");
    std::string level1 = ReadFile(dir + "/VEKTRO01.LEV");
    level1.replace(level1.find("VK_DATA.DAT"), 11, "BAD1.DAT");
    WriteFile(dir + "/VEKTRO01.LEV", level1);
    WriteFile(dir + "/BAD1.DAT", "ship 1 1 0 Idle 0\r\nwhat\r\n");
    WriteFile(dir + "/script.txt", "400 down 57\n");
    const ProgramRun run = RunProgram(VEKTRO_PATH, {}, dir, {{"VW_SCRIPT", dir + "/script.txt"},
                                                             {"VW_TICK_LIMIT", "20000"}});
    EXPECT_EQ(run.exitCode, 2) << run.output << run.errors;
    const std::string message = "BAD1.DAT:2: unknown word \"what\" (start, ship, powerup, goal or music)\n";
    ASSERT_GE(run.output.size(), message.size());
    EXPECT_EQ(run.output.substr(run.output.size() - message.size()), message) << run.output;
    RemoveTree(dir);
}
