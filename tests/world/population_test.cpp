// tests/world/population_test.cpp -- the built-in objects of every level.
#include "tests/world/world_fixture.h"

namespace worldtest {
namespace {

using PopulationTest = WorldTest;

// The 41 slots are the player, four ships in 1 to 4, sixteen power-ups in 5 to 20 and twenty more
// in 21 to 40. The player starts in the air and drops to the ground during the first steps.
TEST_F(PopulationTest, Slots0To40InUseRestFree) {
    PopulateLevel();
    for (int slot = 0; slot < ObjectSlots; ++slot) EXPECT_EQ(bool(ObjectTable[slot].flags & inUse), slot <= 40) << slot;
    EXPECT_EQ(Player().height, 32768);
    EXPECT_EQ(Player().climbRate, 0);
}

// The expected state of one ship; tile is an index into shipTiles, not a pointer.
struct ShipRow { int slot; WorldCoord x, y; Angle heading; int8_t behaviour; int tile; };
constexpr ShipRow ShipRows[] = {
    {1, 0, 51200, 192, Idle, 0},
    {2, 0, -51200, 192, Idle, 1},
    {3, -10240, -10240, 0, Idle, 0},
    {4, 25600, 0, 192, Turret, 0},
};

TEST_F(PopulationTest, Ships) {
    PopulateLevel();
    for (const ShipRow& r : ShipRows) {
        SCOPED_TRACE(r.slot);
        const GameObject& s = ObjectTable[r.slot];
        EXPECT_EQ(s.posX, r.x);
        EXPECT_EQ(s.posY, r.y);
        EXPECT_EQ(s.heading, r.heading);
        EXPECT_EQ(s.behaviour, r.behaviour);
        EXPECT_EQ(TileIndex(s.sprite->bitmap, shipTiles), r.tile);
        // Ships 1 and 3 show the same tile as the player, yet they must have sprite references of
        // their own, because the half size is stored there and the picture changes hands when a
        // ship is destroyed.
        EXPECT_NE(s.sprite, Player().sprite);
        EXPECT_EQ(s.flags, inUse | onScreen | collidable);
        EXPECT_EQ(s.collisionClass, ClassShip);
        EXPECT_EQ(s.radarColour, 15);
        EXPECT_EQ(s.gunOffset1, -7);
        EXPECT_EQ(s.exhaustOffset2, 6);
        EXPECT_EQ(s.owner, 255);
        EXPECT_EQ(s.lifetime, -1);
        EXPECT_EQ(s.height, 0);
    }
}

// Starting from a known state shows which draws are made. Slots 5 and 6 have fixed kinds and use
// one draw each for the heading, so the third draw, 249, is the heading of slot 7. An extra draw
// earlier on would shift all these values.
TEST_F(PopulationTest, FixedPowerUps) {
    RandomState = 0;   // the first three draws of 256 are 25, 227, 249
    PopulateLevel();
    const GameObject& jump = ObjectTable[5];
    EXPECT_EQ(jump.posX, 0);
    EXPECT_EQ(jump.posY, -7680);
    EXPECT_EQ(jump.aux, Jump);
    EXPECT_EQ(jump.heading, 25);
    EXPECT_EQ(TileIndex(jump.sprite->bitmap, powerUpTiles), Jump);
    const GameObject& spread = ObjectTable[6];
    EXPECT_EQ(spread.posX, 0);
    EXPECT_EQ(spread.posY, 7680);
    EXPECT_EQ(spread.aux, SpreadFire);
    EXPECT_EQ(spread.heading, 227);
    EXPECT_EQ(TileIndex(spread.sprite->bitmap, powerUpTiles), SpreadFire);
    EXPECT_EQ(ObjectTable[7].heading, 249) << "slot 7 draws its heading before its kind";

    for (int slot = 5; slot <= 20; ++slot) {
        SCOPED_TRACE(slot);
        const GameObject& p = ObjectTable[slot];
        EXPECT_EQ(p.posX, 0);
        if (slot >= 7) {
            // The row is evenly spaced: slot 7 is at 11776, slot 8 at 15872, and slot 20 at 11776
            // + 13 * 4096 = 65024. The kinds here are drawn at random, so only their range and the
            // matching picture are checked.
            EXPECT_EQ(p.posY, 11776 + (slot - 7) * 4096);
            EXPECT_LT(p.aux, PowerUpKinds);
            EXPECT_EQ(TileIndex(p.sprite->bitmap, powerUpTiles), p.aux);
        }
        EXPECT_EQ(p.behaviour, Spin);
        EXPECT_EQ(p.collisionClass, ClassPowerUp);
        EXPECT_EQ(p.radarColour, 14);
        EXPECT_EQ(p.lifetime, -1);
        EXPECT_EQ(p.flags, inUse | onScreen | collidable);
    }
    EXPECT_EQ(ObjectTable[20].posY, 65024);
}

// The power-ups are dealt round the four ships, five to each: slot 21 lies on ship 1, slot 24 on
// ship 4, slot 25 on ship 1 again. Unlike slots 5 to 20 they start without onScreen, and the
// collision pass ignores them while that flag is missing.
TEST_F(PopulationTest, TwentyPowerUpsOnTheShips) {
    PopulateLevel();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(21 + i);
        const GameObject& p = ObjectTable[21 + i];
        const GameObject& ship = ObjectTable[1 + i % 4];
        EXPECT_EQ(p.posX, ship.posX);
        EXPECT_EQ(p.posY, ship.posY);
        EXPECT_EQ(p.flags, inUse | collidable);
        EXPECT_EQ(p.collisionClass, ClassPowerUp);
        EXPECT_EQ(p.behaviour, Spin);
        EXPECT_LT(p.aux, PowerUpKinds);
        EXPECT_EQ(p.velX, 0);
    }
}

// The set-up depends only on the random state it starts from.
TEST_F(PopulationTest, SameSeedSameTable) {
    struct Drawn { Angle heading; uint8_t aux; };
    // The table is set up afresh before each seed is applied, so nothing carries over from the
    // previous run. The values are copied out because the next call overwrites the same table.
    auto populate = [](uint32_t seed) {
        InitObjectTable();
        RandomState = seed;
        PopulateLevel();
        std::vector<Drawn> d;
        for (int slot = 0; slot <= 40; ++slot) d.push_back({ObjectTable[slot].heading, ObjectTable[slot].aux});
        return d;
    };
    const auto a = populate(0x12345678);
    const auto b = populate(0x12345678);
    const auto c = populate(0x0BADF00D);
    bool differs = false;
    for (int slot = 0; slot <= 40; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(a[slot].heading, b[slot].heading);
        EXPECT_EQ(a[slot].aux, b[slot].aux);
        // One differing heading is enough; single slots may well agree by chance under two seeds.
        differs = differs || a[slot].heading != c[slot].heading;
    }
    EXPECT_TRUE(differs);
}

// The height is checked before each step, the 91st included, so landing a step early fails as
// surely as landing a step late.
TEST_F(PopulationTest, PlayerLandsAfter91Steps) {
    PopulateLevel();
    for (int step = 1; step <= 91; ++step) {
        ASSERT_NE(Player().height, 0) << step;
        SimulationStep();
    }
    EXPECT_EQ(Player().height, 0);
}

}  // namespace
}  // namespace worldtest
