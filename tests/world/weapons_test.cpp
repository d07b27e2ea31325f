// tests/world/weapons_test.cpp -- thrust and its exhaust, reloads, the gun point, split
// shots and what a projectile gets from its firer.
#include "tests/world/world_fixture.h"

namespace worldtest {
namespace {

using WeaponsTest = WorldTest;

//-----------------------------------------------------------------------------
// Thrust
//-----------------------------------------------------------------------------
struct ThrustCase { Angle heading; bool boost; int32_t velX, velY, expectVelX, expectVelY, expectSpeed; };
// Headings count 256 units to a turn, so 64 points along +y and 128 along -x. Speeds are whole
// numbers: from (300, 400) the push gives 304² + 400² = 252416, whose root 502.4 is expected as
// 502. In the last row 2 · 50000² = 5000000000 leaves 705032704 after the wrap, hence 26552.
constexpr ThrustCase ThrustCases[] = {
    {0, false, 0, 0, 4, 0, 4},
    {64, false, 0, 0, 0, 4, 4},
    {0, true, 0, 0, 8, 0, 8},
    {128, false, 0, 0, -4, 0, 4},
    {0, false, 300, 400, 304, 400, 502},
    {0, false, 39996, 40000, 40000, 40000, 56569},    // square sum above 2^30: the 16-bit trial wraps
    {0, false, 49996, 50000, 50000, 50000, 26552},    // square sum wraps modulo 2^32
};

TEST_F(WeaponsTest, ThrustAddsAlongTheHeadingAndComputesSpeed) {
    for (const ThrustCase& c : ThrustCases) {
        SCOPED_TRACE(testing::Message() << "heading " << int(c.heading) << (c.boost ? " boost" : "")
                                        << " from (" << c.velX << ", " << c.velY << ")");
        // The boost row comes third, so without a fresh table the item would still be held in the
        // rows after it, which expect a push of 4, not 8.
        InitObjectTable();
        GameObject& p = Player();
        if (c.boost) Give(p, EngineBoost);
        p.heading = c.heading;
        p.velX = c.velX;
        p.velY = c.velY;
        stepParity = 128;
        Thrust(p, 4);
        EXPECT_EQ(p.velX, c.expectVelX);
        EXPECT_EQ(p.velY, c.expectVelY);
        EXPECT_EQ(p.speed, c.expectSpeed);
        EXPECT_EQ(CountInUse(), 1) << "no exhaust while stepParity is 128";
    }
}

// The fixture starts stepParity at 0 and the step changes it before thrusting, so the first step
// makes no exhaust. The count stays at 2 after the third step because the particle outlives it.
TEST_F(WeaponsTest, ExhaustOnlyInEverySecondStep) {
    Hold(TestKeys.thrust);
    SimulationStep();   // stepParity 128
    EXPECT_EQ(CountInUse(), 1);
    SimulationStep();   // stepParity 0
    EXPECT_EQ(CountInUse(), 2);
    SimulationStep();
    EXPECT_EQ(CountInUse(), 2);
}

struct ExhaustCase { Angle heading; WorldCoord x, y; };
// Heading 0 faces +x and 64 faces +y, so the exhaust appears on the negative side of that axis, 6
// · 256 = 1536 units away.
constexpr ExhaustCase ExhaustCases[] = {{0, -1536, 0}, {64, 0, -1536}};

TEST_F(WeaponsTest, ExhaustParticle) {
    for (const ExhaustCase& c : ExhaustCases) {
        SCOPED_TRACE(int(c.heading));
        InitObjectTable();
        RandomState = 0;   // draws 19 of 30, 7 of 10, 26 of 45
        GameObject& p = Player();
        p.heading = c.heading;
        p.velX = 1000;
        p.velY = 2000;
        p.height = 500;
        p.climbRate = 33;
        stepParity = 0;
        Thrust(p, 4);
        const GameObject& e = ObjectTable[1];
        ASSERT_TRUE(e.flags & inUse);
        EXPECT_EQ(e.flags, inUse | particle);
        EXPECT_EQ(e.posX, c.x) << "6 pixels behind the centre";
        EXPECT_EQ(e.posY, c.y);
        EXPECT_EQ(e.lifetime, 79);
        EXPECT_EQ(e.aux, 39);
        // Straight back is heading + 128. The third draw, 26, less 22 turns it 4 units further:
        // 132 for heading 0 and 196 for heading 64.
        const Angle dir = Angle(c.heading + 26 - 22 + 128);
        EXPECT_EQ(e.heading, dir);
        // p.velX is read after Thrust, so it already holds the push: 1004 for heading 0. The
        // particle therefore inherits the ship's new velocity, plus 128 along dir. The sine
        // table's unit is 65536.
        EXPECT_EQ(e.velX, p.velX + 128 * CosineOf(dir) / 65536);
        EXPECT_EQ(e.velY, p.velY + 128 * SineOf(dir) / 65536);
        EXPECT_EQ(e.speed, IntSqrt(uint32_t(e.velX * e.velX + e.velY * e.velY)));
        EXPECT_EQ(e.sprite->halfSize, 1);
        EXPECT_EQ(e.owner, 255);
        EXPECT_EQ(e.radarColour, 8);
        EXPECT_EQ(e.behaviour, Idle);
        EXPECT_EQ(e.collisionClass, ClassNone);
        EXPECT_EQ(e.height, 500) << "keeps the ship's height and climb rate";
        EXPECT_EQ(e.climbRate, 33);
    }
}

//-----------------------------------------------------------------------------
// Firing
//-----------------------------------------------------------------------------
TEST_F(WeaponsTest, GunPointAndShot) {
    GameObject& p = Player();
    p.heading = 0;
    p.posX = 10000;
    p.posY = -500;
    p.velX = 50;
    p.velY = -20;
    p.height = 256;
    FireWeapon(p, WeaponGun);
    const GameObject& s = ObjectTable[1];
    ASSERT_TRUE(s.flags & inUse);
    // A pixel is 256 units, so 7 · 256 = 1792.
    EXPECT_EQ(s.posX, 10000 + 1792) << "7 pixels ahead";
    EXPECT_EQ(s.posY, -500);
    EXPECT_EQ(s.velX, 50 + 384);
    EXPECT_EQ(s.velY, -20);
    // The root of 434² + 20² = 188756 is 434.5, cut to 434. The speed covers the whole velocity,
    // including what the firer passed on, not just the shot's own 384.
    EXPECT_EQ(s.speed, 434);
    EXPECT_EQ(s.heading, 0);
    EXPECT_EQ(s.lifetime, 420);
    EXPECT_EQ(s.radarColour, 12);
    EXPECT_EQ(s.owner, 0);
    EXPECT_EQ(s.flags, inUse | collidable);
    EXPECT_EQ(s.collisionClass, ClassProjectile);
    EXPECT_EQ(s.behaviour, Idle);
    EXPECT_EQ(s.height, 256) << "inherited from the firer";
    EXPECT_EQ(TileIndex(s.sprite->bitmap, weaponTiles), 0);
}

TEST_F(WeaponsTest, MissileTileAndOwnerOfAnotherFirer) {
    // The firer sits in slot 4 while slot 1 is still free, so the shot lands in slot 1 and its
    // owner must be the firer's slot number.
    GameObject& t = MakeObject(4);
    t.heading = 64;
    FireWeapon(t, WeaponMissile);
    const GameObject& s = ObjectTable[1];
    ASSERT_TRUE(s.flags & inUse);
    EXPECT_EQ(s.owner, 4);
    EXPECT_EQ(s.posY, 1792);
    EXPECT_EQ(TileIndex(s.sprite->bitmap, weaponTiles), 3);
    EXPECT_EQ(t.reload, 35);
}

struct ReloadCase { uint8_t weapon; bool rapidItem, rapidOption; int16_t reload; };
// Either the item or the option brings the gun from 25 down to 10, while the missile stays at 35
// even with both.
constexpr ReloadCase ReloadCases[] = {
    {WeaponGun, false, false, 25}, {WeaponGun, true, false, 10}, {WeaponGun, false, true, 10},
    {WeaponMissile, false, false, 35}, {WeaponMissile, true, true, 35},
};

TEST_F(WeaponsTest, ReloadAfterFiring) {
    for (const ReloadCase& c : ReloadCases) {
        SCOPED_TRACE(testing::Message() << int(c.weapon) << c.rapidItem << c.rapidOption);
        InitObjectTable();
        // The option lives outside the object table, so each case has to set it explicitly.
        RapidFireOption = c.rapidOption;
        if (c.rapidItem) Give(Player(), RapidFire);
        FireWeapon(Player(), c.weapon);
        EXPECT_EQ(Player().reload, c.reload);
        FireWeapon(Player(), c.weapon);
        EXPECT_EQ(CountClass(ClassProjectile), 1) << "no second shot while reloading";
    }
}

struct HoldCase { uint8_t key; bool rapid; int steps; int shots; };
constexpr HoldCase HoldCases[] = {
    {TestKeys.shoot, false, 100, 4},     // steps 1, 26, 51, 76
    {TestKeys.shoot, true, 100, 10},     // every 10 steps
    {TestKeys.missile, false, 100, 3},   // steps 1, 36, 71
};

TEST_F(WeaponsTest, HoldingFireGivesOneShotPerReload) {
    for (const HoldCase& c : HoldCases) {
        SCOPED_TRACE(testing::Message() << "key " << int(c.key) << (c.rapid ? " rapid" : ""));
        InitObjectTable();
        if (c.rapid) Give(Player(), RapidFire);
        Hold(c.key);
        for (int i = 0; i < c.steps; ++i) SimulationStep();
        // Key state is separate from the object table; a key left held would go on firing in the
        // next case.
        Let(c.key);
        // This counts live projectiles, not shots fired, so it holds only while the first shot
        // outlives the 100 steps. A gun shot's lifetime of 420 leaves ample room.
        EXPECT_EQ(CountClass(ClassProjectile), c.shots);
    }
}

TEST_F(WeaponsTest, MissileBlocksTheGunFor35Steps) {
    Hold(TestKeys.missile);
    SimulationStep();
    Let(TestKeys.missile);
    Hold(TestKeys.shoot);
    // The missile leaves in step 1 with a reload of 35. Steps 2 to 35 must stay silent although
    // the gun key is held, and step 36 is the first that may fire.
    for (int step = 2; step <= 35; ++step) SimulationStep();
    EXPECT_EQ(CountClass(ClassProjectile), 1);
    SimulationStep();
    EXPECT_EQ(CountClass(ClassProjectile), 2);
}

struct SplitCase { std::vector<PowerUpKind> items; uint8_t weapon; int shots; };

TEST_F(WeaponsTest, SplitShotCounts) {
    // Spread and double fire each double the gun's shots, so together they give 4. The missile
    // ignores both, and the laser and auto-stop items add nothing.
    const SplitCase cases[] = {
        {{}, WeaponGun, 1},
        {{SpreadFire}, WeaponGun, 2},
        {{DoubleFire}, WeaponGun, 2},
        {{SpreadFire, DoubleFire}, WeaponGun, 4},
        {{SpreadFire, DoubleFire}, WeaponMissile, 1},
        {{Laser, AutoStop}, WeaponGun, 1},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items.size() << " items, weapon " << int(c.weapon));
        InitObjectTable();
        for (PowerUpKind k : c.items) Give(Player(), k);
        FireWeapon(Player(), c.weapon);
        EXPECT_EQ(CountClass(ClassProjectile), c.shots);
    }
}

TEST_F(WeaponsTest, SpreadAngles) {
    Give(Player(), SpreadFire);
    Player().heading = 5;
    FireWeapon(Player(), WeaponGun);
    // The two shots turn 16 units either way from 5. 5 - 16 = -11 wraps to 245 in the 8-bit angle.
    EXPECT_EQ(ObjectTable[1].heading, 245);
    EXPECT_EQ(ObjectTable[2].heading, 21);
    EXPECT_EQ(ObjectTable[1].posX, ObjectTable[2].posX) << "both from the gun point";
}

// Heading 2: gun point (1789, 87); the side offset goes along 92 and the second shot is
// placed from the moved point, so the two are not mirror images.
TEST_F(WeaponsTest, DoubleFirePoints) {
    Give(Player(), DoubleFire);
    Player().heading = 2;
    FireWeapon(Player(), WeaponGun);
    const GameObject& a = ObjectTable[1];
    const GameObject& b = ObjectTable[2];
    EXPECT_EQ(a.posX, 1789 - 649);
    EXPECT_EQ(a.posY, 87 + 791);
    // From a to b is 1299 in x and -1583 in y, a step of 2048 units back along 92 with fractions
    // cut. The first step was 1024 units, cut to 649 and 791, so b ends one unit further out than
    // a on both axes.
    EXPECT_EQ(b.posX, 1789 + 650);
    EXPECT_EQ(b.posY, 87 - 792);
    EXPECT_EQ(a.heading, 2);
    EXPECT_EQ(b.heading, 2);
    // 384 along heading 2 is 383.5 by 18.8, and both parts are truncated rather than rounded.
    EXPECT_EQ(a.velX, 383);
    EXPECT_EQ(a.velY, 18);
}

TEST_F(WeaponsTest, TableFillingPartwayMakesWhatFits) {
    Give(Player(), SpreadFire);
    Give(Player(), DoubleFire);
    // Both items together ask for four shots but only three slots are free. The fillers have
    // ClassNone, so they don't enter the projectile count.
    FillTableExcept({40, 41, 42});
    FireWeapon(Player(), WeaponGun);
    EXPECT_EQ(CountClass(ClassProjectile), 3);
    EXPECT_EQ(Player().reload, 25);
    EXPECT_EQ(FindFreeSlot(), -1);
}

TEST_F(WeaponsTest, FullTableStillSetsReload) {
    FillTableExcept({});
    FireWeapon(Player(), WeaponGun);
    EXPECT_EQ(Player().reload, 25);
    EXPECT_EQ(CountClass(ClassProjectile), 0);
    // stepParity is still 0 from the set-up, so exhaust would be due here; the push must work even
    // with no slot for it. The test sets no heading: the expected -4 in y relies on the player
    // starting out facing -y.
    Thrust(Player(), 4);   // and no exhaust either
    EXPECT_EQ(Player().velX, 0);
    EXPECT_EQ(Player().velY, -4);
}

}  // namespace
}  // namespace worldtest
