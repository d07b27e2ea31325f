// tests/game/leveldata_e2e_test.cpp -- the game's own start-up and frame loop run in this
// process on the headless machine with the bundled data and a level data file beside the
// level: the object table it gives, the random draws in file order, the orbits it starts,
// and the goal: the last ship shot down, "Level complete", the next level with its own
// data file, and the end after the last level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "game/services/keyboard.h"
#include "game/services/random.h"
#include "game/shell/game.h"
#include "game/shell/goal.h"
#include "game/shell/level.h"
#include "game/shell/mainloop.h"
#include "game/view/tilesheet.h"
#include "game/world/objects.h"
#include "game/world/world.h"
#include "platform/pc/machine.h"
#include "tests/support/run_program.h"

namespace {

void Key(uint8_t code, bool down) {
    const uint8_t byte = down ? code : uint8_t(code | 0x80);
    InjectKeyboardBytes(&byte, 1);
}

template <typename Done>
bool RunFramesUntil(Done done, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (!RunFrame()) return false;
        if (done()) return true;
    }
    return false;
}

// A scratch copy of the bundled files with `data` as the levels' shared data file.
std::string GameDir(const std::string& data) {
    const std::string dir = MakeTempDir("leveldata");
    CopyFiles(VW_RUN_DIR, dir);
    WriteFile(dir + "/VK_DATA.DAT", data);
    return dir;
}

// A start, two ships (one orbiting the first), a turret and power-ups of a kind and random.
const char* const PlacedData =
    "# two ships, a turret and three power-ups\r\n"
    "start 10.5 12.5 128\r\n"
    "ship 10.5 6.5 64 Idle 1 throw 2\r\n"
    "ship 14.5 12.5 0 OrbitFirstShip 0 throw 0\r\n"
    "ship 5.5 12.5 32 Turret 0\r\n"
    "powerup 10.5 11.5 Jump\r\n"
    "powerup 9.5 11.5 random\r\n"
    "powerup 8.5 11.5 RapidFire\r\n";

constexpr int32_t Cell = 4096;

}  // namespace

TEST(LevelDataGame, TheDataFileGivesTheObjectTable) {
    const std::string dir = GameDir(PlacedData);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    StartGame();
    ASSERT_TRUE(LevelHasData);

    const GameObject& player = ObjectTable[0];
    EXPECT_EQ(player.posX, -(10 * Cell + Cell / 2));
    EXPECT_EQ(player.posY, 12 * Cell + Cell / 2);
    EXPECT_EQ(player.heading, 128);
    EXPECT_EQ(player.behaviour, PlayerControl);
    EXPECT_EQ(player.height, 32768);   // the drop from the air stays

    struct Expected {
        int slot;
        int32_t x, y;
        int heading;   // -1: drawn at random
        int8_t behaviour;
        uint8_t collisionClass;
        const uint8_t* bitmap;   // nullptr: a power-up's, by its kind
        int kind;                // power-ups: -1 random
    };
    const Expected expected[] = {
        {1, -(10 * Cell + Cell / 2), 6 * Cell + Cell / 2, 64, Idle, ClassShip, TileOf(ShipSheet, 1), 0},
        {2, -(14 * Cell + Cell / 2), 12 * Cell + Cell / 2, 0, OrbitFirstShip, ClassShip, TileOf(ShipSheet, 0), 0},
        {3, -(5 * Cell + Cell / 2), 12 * Cell + Cell / 2, 32, Turret, ClassShip, TileOf(ShipSheet, 0), 0},
        {4, -(10 * Cell + Cell / 2), 11 * Cell + Cell / 2, -1, Spin, ClassPowerUp, nullptr, Jump},
        {5, -(9 * Cell + Cell / 2), 11 * Cell + Cell / 2, -1, Spin, ClassPowerUp, nullptr, -1},
        {6, -(8 * Cell + Cell / 2), 11 * Cell + Cell / 2, -1, Spin, ClassPowerUp, nullptr, RapidFire},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.slot);
        const GameObject& o = ObjectTable[e.slot];
        EXPECT_EQ(o.flags, inUse | onScreen | collidable);
        EXPECT_EQ(o.posX, e.x);
        EXPECT_EQ(o.posY, e.y);
        if (e.heading >= 0) {
            EXPECT_EQ(o.heading, e.heading);
        }
        EXPECT_EQ(o.behaviour, e.behaviour);
        EXPECT_EQ(o.collisionClass, e.collisionClass);
        EXPECT_EQ(o.lifetime, -1);
        if (e.bitmap != nullptr) {
            EXPECT_EQ(o.sprite->bitmap, e.bitmap);
            EXPECT_EQ(o.radarColour, 15);
        } else {
            if (e.kind >= 0) {
                EXPECT_EQ(o.aux, e.kind);
            }
            EXPECT_LT(o.aux, PowerUpKinds);
            EXPECT_EQ(o.sprite->bitmap, TileOf(PowerUpSheet, o.aux));
            EXPECT_EQ(o.radarColour, 14);
        }
    }
    // Thrown, round by round: ship 1 twice, the orbiter never, the turret five times.
    const int thrownOnto[] = {1, 3, 1, 3, 3, 3, 3};
    for (int i = 0; i < 7; ++i) {
        const GameObject& p = ObjectTable[7 + i];
        SCOPED_TRACE(7 + i);
        EXPECT_EQ(p.flags, inUse | collidable);
        EXPECT_EQ(p.collisionClass, ClassPowerUp);
        EXPECT_EQ(p.posX, ObjectTable[thrownOnto[i]].posX);
        EXPECT_EQ(p.posY, ObjectTable[thrownOnto[i]].posY);
    }
    for (int s = 14; s < ObjectSlots; ++s) EXPECT_EQ(ObjectTable[s].flags, 0) << s;

    // The random draws in file order: each power-up's heading, then a random one's kind;
    // then each throw's kind and heading.
    RandomState = 0x12345678;
    InitObjectTable();
    PlacePlayerStart();
    PopulateLevel();
    RandomState = 0x12345678;
    EXPECT_EQ(ObjectTable[4].heading, RandomBelow(256));
    EXPECT_EQ(ObjectTable[5].heading, RandomBelow(256));
    EXPECT_EQ(ObjectTable[5].aux, RandomBelow(7));
    EXPECT_EQ(ObjectTable[6].heading, RandomBelow(256));
    for (int s = 7; s <= 13; ++s) {
        EXPECT_EQ(ObjectTable[s].aux, RandomBelow(7)) << s;
        EXPECT_EQ(ObjectTable[s].heading, RandomBelow(256)) << s;
    }

    // The orbiter circles ship 1 at 32 pixels; ship 1 stays where it was put.
    StartMainLoop();
    ASSERT_TRUE(RunFramesUntil([] { return TotalTicks >= 40 * TicksPerStep; }, 400));
    const int64_t dx = ObjectTable[2].posX - ObjectTable[1].posX;
    const int64_t dy = ObjectTable[2].posY - ObjectTable[1].posY;
    EXPECT_NEAR(double(dx * dx + dy * dy), 8192.0 * 8192.0, 8192.0 * 8192.0 * 0.01);
    EXPECT_EQ(ObjectTable[1].posY, 6 * Cell + Cell / 2);
    EXPECT_FALSE(LevelCompleteShown);   // no goal line
    RemoveTree(dir);
}

TEST(LevelDataGame, TheGoalEndsTheLevelAndTheNextOnePlaysThenTheGameEnds) {
    // Level 0: one ship three cells ahead of the start. Level 1 (its own data file): a ship
    // far away. No level 2.
    const std::string dir = GameDir("start 10.5 12.5 192\r\nship 10.5 9.5 0 Idle 0 throw 0\r\ngoal ships\r\n");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string level1 = ReadFile("VEKTRO01.LEV");
    level1.replace(level1.find("VK_DATA.DAT"), 11, "LEVEL1.DAT");
    WriteFile("VEKTRO01.LEV", level1);
    WriteFile("LEVEL1.DAT", "start 20 20 64\r\nship 30 30 0 Idle 1\r\nship 31 30 0 Idle 1\r\ngoal ships\r\n");
    std::remove("VEKTRO02.LEV");   // the bundled level 2 aside: level 1 is the last

    StartGame();
    ASSERT_EQ(LevelNumber, 0);
    StartMainLoop();
    ASSERT_TRUE(RunFramesUntil([] { return ObjectTable[0].height == 0; }, 400));

    // Shoot until the ship is down; the frame after shows "Level complete".
    Key(57, true);
    ASSERT_TRUE(RunFramesUntil([] { return ObjectTable[1].behaviour == Explode; }, 600));
    Key(57, false);
    const int32_t downAt = TotalTicks;
    EXPECT_EQ(ComputerShipsLeft(), 0);   // its wreck is no ship left
    ASSERT_TRUE(RunFrame());
    EXPECT_TRUE(LevelCompleteShown);

    // Three seconds later, level 1 with its own objects.
    ASSERT_TRUE(RunFramesUntil([] { return LevelNumber == 1; }, 2000));
    EXPECT_GE(TotalTicks - downAt, LevelCompleteTicks);
    EXPECT_LE(TotalTicks - downAt, LevelCompleteTicks + 16);
    EXPECT_FALSE(LevelCompleteShown);
    EXPECT_EQ(LevelFileName, "VEKTRO01.LEV");
    EXPECT_EQ(ObjectTable[0].posX, -20 * Cell);
    EXPECT_EQ(ObjectTable[0].posY, 20 * Cell);
    EXPECT_EQ(ObjectTable[0].heading, 64);
    EXPECT_EQ(ObjectTable[0].height, 32768);
    EXPECT_EQ(ObjectTable[1].posX, -30 * Cell);
    EXPECT_EQ(ObjectTable[2].posX, -31 * Cell);
    for (int s = 3; s <= 12; ++s) EXPECT_EQ(ObjectTable[s].collisionClass, ClassPowerUp) << s;
    for (int s = 13; s < ObjectSlots; ++s) EXPECT_EQ(ObjectTable[s].flags, 0) << s;
    EXPECT_EQ(ComputerShipsLeft(), 2);

    // One ship down is not the goal; both are. No level 2: the game ends as a quit does.
    DestroyShip(ObjectTable[1]);
    ASSERT_TRUE(RunFrame());
    EXPECT_FALSE(LevelCompleteShown);
    DestroyShip(ObjectTable[2]);
    int frames = 0;
    while (RunFrame() && frames < 2000) ++frames;
    EXPECT_LT(frames, 2000);
    EXPECT_TRUE(LevelCompleteShown);
    EXPECT_EQ(LevelNumber, 1);
    EndGame();
    RemoveTree(dir);
}

TEST(LevelDataGame, WithoutAGoalTheLastShipDownEndsNothing) {
    const std::string dir = GameDir("start 10.5 12.5 192\r\nship 10.5 9.5 0 Idle 0 throw 0\r\n");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    StartGame();
    const int32_t level = LevelNumber;
    StartMainLoop();
    DestroyShip(ObjectTable[1]);
    ASSERT_TRUE(RunFramesUntil([] { return TotalTicks > 2 * LevelCompleteTicks; }, 4000));
    EXPECT_FALSE(LevelCompleteShown);
    EXPECT_EQ(LevelNumber, level);
    RemoveTree(dir);
}
