// tests/game/world_e2e_test.cpp -- the game's own start-up and frame loop run in this
// process on the headless machine with the bundled data and a fixed time of day: the level
// is populated as it always is, the player drops in and lands, flies to ship 1 and shoots
// it down.
#include <gtest/gtest.h>
#include <unistd.h>


#include "game/services/keyboard.h"
#include "game/shell/game.h"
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

int StepsSoFar() {
    return TotalTicks / TicksPerStep;
}

// Runs frames until done() holds after a frame, at most `limit` frames.
template <typename Done>
bool RunFramesUntil(Done done, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (!RunFrame())
            return false;
        if (done())
            return true;
    }
    return false;
}

}  // namespace

TEST(WorldEndToEnd, PopulateLandFlyAndShootShipOne) {
    const std::string dir = MakeTempDir("world");
    CopyFiles(VW_RUN_DIR, dir);
    ASSERT_EQ(chdir(dir.c_str()), 0);

    StartGame();

    // The built-in population, whatever the level.
    for (int s = 0; s < ObjectSlots; ++s)
        EXPECT_EQ((ObjectTable[s].flags & inUse) != 0, s <= 40) << "slot " << s;
    struct Placed { int slot; int32_t x, y; int8_t behaviour; uint8_t collisionClass; };
    const Placed placed[] = {
        {1, 0, 51200, Idle, ClassShip}, {2, 0, -51200, Idle, ClassShip},
        {3, -10240, -10240, Idle, ClassShip}, {4, 25600, 0, Turret, ClassShip},
        {5, 0, -7680, Spin, ClassPowerUp}, {6, 0, 7680, Spin, ClassPowerUp},
    };
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.slot);
        EXPECT_EQ(ObjectTable[p.slot].posX, p.x);
        EXPECT_EQ(ObjectTable[p.slot].posY, p.y);
        EXPECT_EQ(ObjectTable[p.slot].behaviour, p.behaviour);
        EXPECT_EQ(ObjectTable[p.slot].collisionClass, p.collisionClass);
    }
    EXPECT_EQ(ObjectTable[5].aux, Jump);
    EXPECT_EQ(ObjectTable[6].aux, SpreadFire);
    for (int s = 7; s <= 20; ++s)
        EXPECT_EQ(ObjectTable[s].posY, 11776 + 4096 * (s - 7)) << s;
    for (int s = 21; s <= 40; ++s) {
        const GameObject& ship = ObjectTable[1 + (s - 21) % 4];
        EXPECT_EQ(ObjectTable[s].posX, ship.posX) << s;
        EXPECT_EQ(ObjectTable[s].posY, ship.posY) << s;
        EXPECT_EQ(ObjectTable[s].collisionClass, ClassPowerUp) << s;
    }
    EXPECT_EQ(ObjectTable[0].height, 32768);
    EXPECT_EQ(ObjectTable[0].heading, 192);

    // The drop: on the ground after 91 steps.
    StartMainLoop();
    ASSERT_TRUE(RunFramesUntil([] { return ObjectTable[0].height == 0; }, 400));
    EXPECT_EQ(StepsSoFar(), 91);

    // Turn to face ship 1 (heading 64, world +y), fly most of the way, stop.
    Key(77, true);
    ASSERT_TRUE(RunFramesUntil([] { return ObjectTable[0].heading == 64; }, 400));
    Key(77, false);
    Key(72, true);
    ASSERT_TRUE(RunFramesUntil([] { return ObjectTable[0].posY >= 51200 - 80 * 256; }, 600));
    Key(72, false);
    Key(15, true);
    ASSERT_TRUE(RunFramesUntil([] { return ObjectTable[0].speed == 0; }, 10));
    Key(15, false);

    // Fire until ship 1 is hit.
    Key(57, true);
    int freeFromBack = -1;
    bool destroyed = false;
    for (int frame = 0; frame < 600 && !destroyed; ++frame) {
        freeFromBack = FindFreeSlotFromBack();
        ASSERT_TRUE(RunFrame());
        destroyed = ObjectTable[1].behaviour == Explode;
    }
    Key(57, false);
    ASSERT_TRUE(destroyed);

    // Its slot is now the explosion; the wreck took the highest slot that was free.
    const GameObject& explosion = ObjectTable[1];
    EXPECT_EQ(explosion.flags, inUse);
    EXPECT_EQ(explosion.collisionClass, ClassNone);
    EXPECT_LE(explosion.aux, 4);
    EXPECT_EQ(explosion.sprite->bitmap, TileOf(WeaponSheet, 24));
    int wreck = -1;
    for (int s = ObjectSlots - 1; s > 0 && wreck < 0; --s)
        if ((ObjectTable[s].flags & inUse) && ObjectTable[s].behaviour == Idle &&
            ObjectTable[s].collisionClass == ClassShip && !(ObjectTable[s].flags & collidable))
            wreck = s;
    ASSERT_GT(wreck, 0);
    EXPECT_GE(wreck, freeFromBack - 1);
    EXPECT_EQ(ObjectTable[wreck].sprite->bitmap, TileOf(ShipSheet, 0));
    EXPECT_LE(ObjectTable[wreck].lifetime, 28);
    EXPECT_GT(ObjectTable[wreck].lifetime, 20);
    EXPECT_EQ(ObjectTable[wreck].posX, explosion.posX);

    // The explosion runs its course and the slot is free again.
    ASSERT_TRUE(RunFramesUntil([] { return !(ObjectTable[1].flags & inUse); }, 120));
    RemoveTree(dir);
}
