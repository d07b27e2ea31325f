// tests/world/movement_test.cpp -- the step's order of work, lifetimes, reloads, height and
// when objects made during a step first move.
#include "tests/world/world_fixture.h"

namespace worldtest {
namespace {

using MovementTest = WorldTest;

// The parity switches between 0 and 128, not 0 and 1. It is set to 0 here so that the first value
// does not depend on earlier steps.
TEST_F(MovementTest, StepParityAlternatesFrom128) {
    stepParity = 0;
    SimulationStep();
    EXPECT_EQ(stepParity, 128);
    SimulationStep();
    EXPECT_EQ(stepParity, 0);
}

TEST_F(MovementTest, PositionAdvancesByVelocityAndWraps) {
    GameObject& o = MakeObject(1);
    o.posX = 100;
    // One more than INT32_MAX must come out as INT32_MIN. Signed overflow is undefined in C++, so
    // the step has to add in a way that wraps.
    o.posY = INT32_MAX;
    o.velX = -30;
    o.velY = 1;
    o.heading = 77;
    SimulationStep();
    EXPECT_EQ(o.posX, 70);
    EXPECT_EQ(o.posY, INT32_MIN);
    GameObject& still = MakeObject(2);
    still.posX = 5;
    still.heading = 33;
    SimulationStep();
    EXPECT_EQ(still.posX, 5) << "no velocity, no motion, whatever the heading";
}

// The object is released in the step in which its lifetime goes from 1 to 0, yet the rest of that
// step's work is still done on it. The fields can be read afterwards because a release clears
// nothing but the flags.
TEST_F(MovementTest, LifetimeOneReleasedAfterBehaviourStillMoves) {
    GameObject& o = MakeObject(1);
    o.behaviour = Spin;
    o.heading = 10;
    o.lifetime = 1;
    o.velX = 7;
    o.reload = 5;
    SimulationStep();
    EXPECT_FALSE(o.flags & inUse);
    EXPECT_EQ(o.heading, 11) << "behaviour ran first";
    EXPECT_EQ(o.posX, 7) << "position advanced once more";
    EXPECT_EQ(o.reload, 4);
    EXPECT_EQ(o.lifetime, 0);
}

// Release happens on reaching 0 from 1. A start value of 0 passes that point and becomes -1, which
// is not counted down further.
TEST_F(MovementTest, LifetimeZeroBecomesUnlimited) {
    GameObject& o = MakeObject(1);
    o.lifetime = 0;
    SimulationStep();
    EXPECT_EQ(o.lifetime, -1);
    for (int i = 0; i < 100; ++i) SimulationStep();
    EXPECT_TRUE(o.flags & inUse);
    EXPECT_EQ(o.lifetime, -1);
}

// With aux at 59 the explosion releases the object in this step, the same one in which its
// lifetime ends. The lifetime is still counted to 0, and the slot is then found free as usual.
TEST_F(MovementTest, ReleasedByItsExplosionNotReleasedTwice) {
    GameObject& o = MakeObject(1);
    o.behaviour = Explode;
    o.aux = 59;
    o.lifetime = 1;
    SimulationStep();
    EXPECT_FALSE(o.flags & inUse);
    EXPECT_EQ(o.lifetime, 0);
    EXPECT_EQ(FindFreeSlot(), 1);
}

TEST_F(MovementTest, ReloadCountsDownToZeroAndStays) {
    GameObject& o = MakeObject(1);
    o.reload = 2;
    SimulationStep();
    EXPECT_EQ(o.reload, 1);
    SimulationStep();
    EXPECT_EQ(o.reload, 0);
    SimulationStep();
    EXPECT_EQ(o.reload, 0);
}

// The climb rate acts only while the height is not 0, and the step leaves it unchanged on the
// ground. A jump or drop therefore has to start from a height other than 0.
TEST_F(MovementTest, OnTheGroundClimbRateIsIgnored) {
    GameObject& o = MakeObject(1);
    o.climbRate = 500;
    SimulationStep();
    EXPECT_EQ(o.height, 0);
    EXPECT_EQ(o.climbRate, 500);
}

TEST_F(MovementTest, JumpCurve) {
    GameObject& p = Player();
    Give(p, Jump);
    StartJump(p);
    int32_t peak = 0;
    int peakStep = 0;
    int step = 0;
    // StartJump must already have left the ground, or this loop would not run at all. The limit of
    // 1000 ends the test if the ship does not land. The strict comparison below keeps the first
    // step at which the peak is reached.
    while (p.height != 0 && step < 1000) {
        SimulationStep();
        ++step;
        if (p.height > peak) {
            peak = p.height;
            peakStep = step;
        }
    }
    EXPECT_EQ(peak, 29071);
    EXPECT_EQ(peakStep, 85);
    EXPECT_EQ(step, 171);
    EXPECT_NE(p.climbRate, 0) << "not reset on landing";
}

// These are the height and climb rate that PopulateLevel gives the player, so the population test
// expects the same 91 steps.
TEST_F(MovementTest, DropAtLevelStartTakes91Steps) {
    GameObject& p = Player();
    p.height = 32768;
    p.climbRate = 0;
    int steps = 0;
    while (p.height != 0 && steps < 1000) {
        SimulationStep();
        ++steps;
    }
    EXPECT_EQ(steps, 91);
}

TEST_F(MovementTest, TimedItemsTickInTheStep) {
    Give(Player(), RapidFire);
    for (int i = 0; i < 299; ++i) SimulationStep();
    EXPECT_EQ(Kinds(Player()), std::vector<int>{RapidFire});
    SimulationStep();
    EXPECT_TRUE(Kinds(Player()).empty());
}

// Slots 1..4 are taken, so a shot lands in slot 5.
TEST_F(MovementTest, ShotFromSlot0IntoSlot5MovesInTheSameStep) {
    // The step visits slots in ascending order. A shot made by slot 0 in slot 5 is still ahead of
    // the walk and gets its first move at once: 1792 is its starting distance, 384 one step of
    // flight.
    for (int slot = 1; slot <= 4; ++slot) MakeObject(slot);
    Player().heading = 0;
    Hold(TestKeys.shoot);
    SimulationStep();
    const GameObject& shot = ObjectTable[5];
    ASSERT_EQ(shot.collisionClass, ClassProjectile);
    EXPECT_EQ(shot.posX, 1792 + 384);
}

// Slot 5 has already been passed when slot 9 fires, so the shot stays at its starting distance of
// 1792 until the next step adds 384.
TEST_F(MovementTest, ShotFromSlot9IntoSlot5MovesFromTheNextStep) {
    for (int slot = 1; slot <= 4; ++slot) MakeObject(slot);
    GameObject& turret = MakeObject(9);
    turret.behaviour = Turret;
    turret.posX = 25600;   // facing away from the player: heading 0
    turret.heading = 0;
    SimulationStep();
    const GameObject& shot = ObjectTable[5];
    ASSERT_EQ(shot.collisionClass, ClassProjectile);
    EXPECT_EQ(shot.owner, 9);
    EXPECT_EQ(shot.posX, 25600 + 1792);
    SimulationStep();
    EXPECT_EQ(shot.posX, 25600 + 1792 + 384);
}

}  // namespace
}  // namespace worldtest
