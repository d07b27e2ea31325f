// tests/world/behaviour_test.cpp -- player keys, jumps, AutoStop braking, the turret, the
// orbits, the explosion and the direction between two objects.
#include "tests/world/world_fixture.h"

namespace worldtest {
namespace {

using BehaviourTest = WorldTest;

//-----------------------------------------------------------------------------
// HeadingToward
//-----------------------------------------------------------------------------
struct TowardCase { WorldCoord dx, dy; Angle expected; };
// Headings count 256 to a turn, 0 along +x and 64 along +y. Two objects at one place give 128, and
// short offsets come out coarse: 4 units along +y give 74, where 100 units give 64.
constexpr TowardCase TowardCases[] = {
    {100, 0, 0},      {-100, 0, 128},   {0, 100, 64},   {0, -100, 192},
    {100, 100, 32},   {0, 0, 128},      {0, 4, 74},
};

TEST_F(BehaviourTest, HeadingTowardTable) {
    GameObject& from = MakeObject(1);
    GameObject& to = MakeObject(2);
    for (const TowardCase& c : TowardCases) {
        SCOPED_TRACE(testing::Message() << "to at +(" << c.dx << ", " << c.dy << ")");
        // A start off the origin, with one negative coordinate, shows that only the difference
        // counts.
        from.posX = 5000;
        from.posY = -3000;
        to.posX = 5000 + c.dx;
        to.posY = -3000 + c.dy;
        EXPECT_EQ(HeadingToward(from, to), c.expected);
    }
}

//-----------------------------------------------------------------------------
// Player control
//-----------------------------------------------------------------------------
TEST_F(BehaviourTest, TurnKeys) {
    GameObject& p = Player();
    p.heading = 0;
    Hold(TestKeys.turnLeft);
    RunBehaviour(p);
    EXPECT_EQ(p.heading, 255);
    Hold(TestKeys.turnRight);
    RunBehaviour(p);
    EXPECT_EQ(p.heading, 255) << "both turn keys cancel out";
    Let(TestKeys.turnLeft);
    RunBehaviour(p);
    EXPECT_EQ(p.heading, 0);
}

TEST_F(BehaviourTest, FullTurnTakes256Steps) {
    GameObject& p = Player();
    const Angle start = p.heading;
    Hold(TestKeys.turnRight);
    for (int i = 0; i < 255; ++i) {
        RunBehaviour(p);
        ASSERT_NE(p.heading, start);
    }
    RunBehaviour(p);
    EXPECT_EQ(p.heading, start);
}

TEST_F(BehaviourTest, TabStopsAtOnceAndWinsOverThrust) {
    GameObject& p = Player();
    p.velX = 900;
    p.velY = -300;
    // 948 is the length of (900, -300), cut to a whole number.
    p.speed = 948;
    Hold(TestKeys.thrust);
    Hold(KeyTab);
    // The same parity with which BrakingTargets expects thrust, so thrust that got past Tab could
    // show in the velocity.
    stepParity = 128;
    RunBehaviour(p);
    EXPECT_EQ(p.velX, 0);
    EXPECT_EQ(p.velY, 0);
    EXPECT_EQ(p.speed, 0);
}

TEST_F(BehaviourTest, LaserKeyDoesNothing) {
    GameObject& p = Player();
    Give(p, Laser);
    Hold(TestKeys.laser);
    RunBehaviour(p);
    // Only the player is in use, so the key made no projectile although the item is there. 192 is
    // the heading that Player() starts with.
    EXPECT_EQ(CountInUse(), 1);
    EXPECT_EQ(p.velX, 0);
    EXPECT_EQ(p.heading, 192);
}

//-----------------------------------------------------------------------------
// Jump
//-----------------------------------------------------------------------------
TEST_F(BehaviourTest, JumpUsesOneItem) {
    GameObject& p = Player();
    Give(p, Jump);
    Give(p, Jump);
    StartJump(p);
    EXPECT_EQ(p.height, 256);
    EXPECT_EQ(p.climbRate, 683);
    EXPECT_EQ(Kinds(p), std::vector<int>{Jump});
}

TEST_F(BehaviourTest, JumpInTheAirDoesNothingAndKeepsTheItem) {
    GameObject& p = Player();
    Give(p, Jump);
    p.height = 1000;
    p.climbRate = -40;
    StartJump(p);
    EXPECT_EQ(p.height, 1000);
    EXPECT_EQ(p.climbRate, -40);
    EXPECT_EQ(Kinds(p), std::vector<int>{Jump});
}

TEST_F(BehaviourTest, JumpWithoutItemDoesNothing) {
    GameObject& p = Player();
    Give(p, AutoStop);
    Hold(TestKeys.jump);
    RunBehaviour(p);
    EXPECT_EQ(p.height, 0);
    EXPECT_EQ(p.climbRate, 0);
}

//-----------------------------------------------------------------------------
// AutoStop and braking
//-----------------------------------------------------------------------------
TEST_F(BehaviourTest, EngageAutoStopNeedsSpeedAndItem) {
    GameObject& p = Player();
    // Braking starts at speed 4, the same limit below which it ends.
    p.speed = 3;
    Give(p, AutoStop);
    EngageAutoStop(p);
    EXPECT_EQ(p.behaviour, PlayerControl) << "speed 3 is too slow";
    p.speed = 4;
    EngageAutoStop(p);
    EXPECT_EQ(p.behaviour, Braking);
    // EngageAutoStop keeps the old behaviour in aux, from where it is taken back when braking
    // ends. aux is an unsigned byte, so -1 reads as 255.
    EXPECT_EQ(p.aux, 255) << "the saved behaviour -1";
    EXPECT_EQ(Kinds(p), std::vector<int>{AutoStop}) << "not used up";

    GameObject& other = MakeObject(3);
    other.speed = 50;
    EngageAutoStop(other);
    EXPECT_EQ(other.behaviour, Idle) << "no AutoStop item";
}

// target is the heading opposite to the motion, at which thrust slows the ship: moving along +x
// gives 128. For (0, -40) it comes out as 65, not the exact 64.
struct BrakeCase { int32_t velX, velY; int target; };
constexpr BrakeCase BrakeCases[] = {
    {100, 0, 128}, {-100, 0, 0}, {0, 100, 192}, {0, -40, 65},
};

// Braking on target thrusts; one step either side it turns onto the target.
TEST_F(BehaviourTest, BrakingTargets) {
    GameObject& p = Player();
    for (const BrakeCase& c : BrakeCases) {
        SCOPED_TRACE(testing::Message() << "vel (" << c.velX << ", " << c.velY << ")");
        for (int offset : {0, -1, 1, -2, 2, -3, 3}) {
            SCOPED_TRACE(testing::Message() << "heading target " << std::showpos << offset);
            const int h = c.target + offset;
            // Headings across the 0/255 border are left out, since braking does not turn over it;
            // BrakingTurnsTheLongWayRound covers that.
            if (h < 0 || h > 255) continue;
            p.behaviour = Braking;
            p.aux = uint8_t(PlayerControl);
            p.velX = c.velX;
            p.velY = c.velY;
            p.speed = 100;
            p.heading = Angle(h);
            stepParity = 128;
            RunBehaviour(p);
            // A miss of 1 is closed by a step of 1, so the turn does not swing past the target; a
            // larger miss shrinks by 2. With target 128, heading 131 becomes 129 and 127 becomes
            // 128.
            const int step = offset == 0 ? 0 : (offset < -1 || offset > 1 ? 2 : 1);
            const int expected = offset < 0 ? h + step : h - step;
            EXPECT_EQ(p.heading, expected);
            if (offset == 0) {
                // Thrust adds 4 along the heading, cut toward zero. Motion (100, 0) at heading 128
                // becomes (96, 0); at heading 65 the sine part is just under 4 and adds only 3, so
                // -40 becomes -37.
                EXPECT_EQ(p.velX, c.velX + 4 * CosineOf(c.target) / 65536);
                EXPECT_EQ(p.velY, c.velY + 4 * SineOf(c.target) / 65536);
            } else {
                EXPECT_EQ(p.velX, c.velX);
                EXPECT_EQ(p.velY, c.velY);
            }
        }
    }
}

TEST_F(BehaviourTest, BrakingTurnsTheLongWayRound) {
    GameObject& p = Player();
    p.behaviour = Braking;
    p.velX = -100;   // target 0
    p.velY = 0;
    p.speed = 100;
    // The headings are compared as plain numbers: 255 is above 0, so the ship turns down by 2 to
    // 253 instead of one step up over the wrap.
    p.heading = 255;
    RunBehaviour(p);
    EXPECT_EQ(p.heading, 253);
}

TEST_F(BehaviourTest, BrakingEndsBelowSpeedFourAndPlayerControlIsBackNextStep) {
    GameObject& p = Player();
    Give(p, AutoStop);
    p.velX = 10;
    p.speed = 10;
    p.heading = 128;   // already opposite to the motion
    // This step only engages the braking; velX is still 10 after it, so the next two steps give 6
    // and 2.
    Hold(TestKeys.autoStop);
    SimulationStep();
    ASSERT_EQ(p.behaviour, Braking);
    Let(TestKeys.autoStop);
    Hold(TestKeys.turnLeft);   // ignored while braking
    SimulationStep();
    EXPECT_EQ(p.velX, 6);
    EXPECT_EQ(p.heading, 128);
    SimulationStep();
    EXPECT_EQ(p.velX, 2);
    EXPECT_EQ(p.speed, 2);
    EXPECT_EQ(p.behaviour, Braking);
    SimulationStep();   // speed below 4: back to player control, nothing else
    EXPECT_EQ(p.behaviour, PlayerControl);
    EXPECT_EQ(p.heading, 128);
    EXPECT_EQ(p.velX, 2);
    SimulationStep();
    EXPECT_EQ(p.heading, 127);
}

TEST_F(BehaviourTest, ArrowKeysCancelBraking) {
    for (uint8_t arrow : {KeyUp, KeyLeft, KeyRight}) {
        SCOPED_TRACE(int(arrow));
        GameObject& p = Player();
        p.behaviour = Braking;
        p.aux = uint8_t(PlayerControl);
        p.velX = 100;
        p.speed = 100;
        // On target already, so braking would thrust rather than turn. velX staying at 100 shows
        // that the step which cancels does neither.
        p.heading = 128;
        Hold(arrow);
        RunBehaviour(p);
        Let(arrow);
        EXPECT_EQ(p.behaviour, PlayerControl);
        EXPECT_EQ(p.velX, 100);
        EXPECT_EQ(p.heading, 128);
    }
}

TEST_F(BehaviourTest, TabWhileBrakingDoesNothing) {
    GameObject& p = Player();
    p.behaviour = Braking;
    p.aux = uint8_t(PlayerControl);
    p.velX = 100;
    p.speed = 100;
    p.heading = 0;
    Hold(KeyTab);
    RunBehaviour(p);
    EXPECT_EQ(p.velX, 100);
    EXPECT_EQ(p.speed, 100);
    // Braking goes on as if Tab were up: heading 0 is far from the target 128 and turns by 2.
    EXPECT_EQ(p.heading, 2);
    EXPECT_EQ(p.behaviour, Braking);
}

//-----------------------------------------------------------------------------
// Turret
//-----------------------------------------------------------------------------
struct TurretCase { WorldCoord x, y; Angle heading; Angle expected; bool fires; };
// The target is the direction from the player to the turret. The turn is one step the shorter way,
// and at exactly half a turn it goes down: 128 to 127 for target 0. A turret fires if it is on
// target after the step, so 255 turns to 0 and shoots at once.
constexpr TurretCase TurretCases[] = {
    // target 0: the turret lies along +x of the player
    {25600, 0, 10, 9, false},   {25600, 0, 200, 201, false}, {25600, 0, 128, 127, false},
    {25600, 0, 129, 130, false}, {25600, 0, 0, 0, true},     {25600, 0, 255, 0, true},
    // target 64: along +y
    {0, 25600, 10, 11, false},  {0, 25600, 193, 194, false}, {0, 25600, 192, 191, false},
    {0, 25600, 63, 64, true},   {0, 25600, 65, 64, true},
};

TEST_F(BehaviourTest, TurretTurnsAwayFromThePlayerAndFiresOnTarget) {
    for (const TurretCase& c : TurretCases) {
        SCOPED_TRACE(testing::Message() << "at (" << c.x << ", " << c.y << ") heading " << int(c.heading));
        // A fresh table for each case, or the projectile of an earlier one would be counted too.
        InitObjectTable();
        GameObject& t = MakeObject(4);
        t.behaviour = Turret;
        t.posX = c.x;
        t.posY = c.y;
        t.heading = c.heading;
        RunBehaviour(t);
        EXPECT_EQ(t.heading, c.expected);
        EXPECT_EQ(CountClass(ClassProjectile), c.fires ? 1 : 0);
        EXPECT_EQ(t.reload, c.fires ? 25 : 0);
    }
}

TEST_F(BehaviourTest, TurretOnTargetWaitsForReload) {
    GameObject& t = MakeObject(4);
    t.behaviour = Turret;
    t.posX = 25600;
    t.heading = 0;
    // The turret is on target already, so only the reload holds the shot back.
    t.reload = 3;
    RunBehaviour(t);
    EXPECT_EQ(CountClass(ClassProjectile), 0);
}

TEST_F(BehaviourTest, TurretAimsAtReleasedPlayersLastPosition) {
    GameObject& t = MakeObject(4);
    t.behaviour = Turret;
    t.posX = 25600;
    t.heading = 1;
    // Releasing leaves the position in the slot, and the turret still aims by it: heading 1 closes
    // on 0.
    ReleaseObject(Player());
    RunBehaviour(t);
    EXPECT_EQ(t.heading, 0);
}

//-----------------------------------------------------------------------------
// Orbits, spin, others
//-----------------------------------------------------------------------------
TEST_F(BehaviourTest, Orbits) {
    GameObject& o = MakeObject(2);
    o.behaviour = OrbitOrigin;
    o.heading = 63;
    // The heading moves first and the place follows from the new one: at 64, a quarter turn, the
    // object is 16384 along +y.
    RunBehaviour(o);
    EXPECT_EQ(o.heading, 64);
    EXPECT_EQ(o.posX, 0);
    EXPECT_EQ(o.posY, 16384);

    GameObject& centre = MakeObject(1);
    centre.posX = 1000;
    centre.posY = 2000;
    o.behaviour = OrbitFirstShip;
    // This orbit runs the other way, down from 129, at radius 8192 round the object in slot 1: at
    // 128 it lies on the -x side.
    o.heading = 129;
    RunBehaviour(o);
    EXPECT_EQ(o.heading, 128);
    EXPECT_EQ(o.posX, 1000 - 8192);
    EXPECT_EQ(o.posY, 2000);
}

TEST_F(BehaviourTest, SpinAndValuesWithoutBehaviour) {
    GameObject& o = MakeObject(2);
    o.behaviour = Spin;
    o.heading = 255;
    RunBehaviour(o);
    EXPECT_EQ(o.heading, 0);
    // None of these values has a behaviour; such an object must come through RunBehaviour
    // unchanged.
    for (int8_t value : {int8_t(0), int8_t(4), int8_t(7), int8_t(99), int8_t(-5), int8_t(127)}) {
        SCOPED_TRACE(int(value));
        o.behaviour = value;
        o.heading = 10;
        o.posX = 77;
        o.aux = 3;
        RunBehaviour(o);
        EXPECT_EQ(o.heading, 10);
        EXPECT_EQ(o.posX, 77);
        EXPECT_EQ(o.aux, 3);
        EXPECT_EQ(o.behaviour, value);
    }
}

//-----------------------------------------------------------------------------
// Explosion
//-----------------------------------------------------------------------------
TEST_F(BehaviourTest, ExplosionTilesAndReleaseInThe60thStep) {
    GameObject& e = MakeObject(9);
    e.behaviour = Explode;
    e.aux = 0;
    e.sprite->bitmap = TileOf(WeaponSheet, 24);
    for (int step = 1; step <= 59; ++step) {
        SCOPED_TRACE(step);
        RunBehaviour(e);
        ASSERT_TRUE(e.flags & inUse);
        // Tile 24 stays for three steps, then the tile changes every fourth step from 27 on; 25
        // and 26 are skipped. Step 59 gives 26 + 14 = 40, the last tile.
        const int expected = step < 4 ? 24 : 26 + step / 4;
        EXPECT_EQ(TileIndex(e.sprite->bitmap, weaponTiles), expected);
    }
    EXPECT_EQ(TileIndex(e.sprite->bitmap, weaponTiles), 40);
    RunBehaviour(e);
    EXPECT_FALSE(e.flags & inUse);
}

}  // namespace
}  // namespace worldtest
