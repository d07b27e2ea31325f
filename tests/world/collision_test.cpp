// tests/world/collision_test.cpp -- the collision grid and the outcome of every class pair.
#include "tests/world/world_fixture.h"

namespace worldtest {
namespace {

class CollisionTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Player().flags = uint8_t(Player().flags & ~onScreen);   // keep the player out of the way
    }
    // An object wholly on screen at (x, y) with the given half size, class and owner.
    static GameObject& Put(int slot, uint8_t collisionClass, int16_t x, int16_t y, int16_t half = 4,
                           uint8_t owner = 255) {
        GameObject& o = MakeObject(slot);
        o.flags = inUse | onScreen | collidable;
        o.collisionClass = collisionClass;
        o.screenX = x;
        o.screenY = y;
        o.sprite->halfSize = half;
        o.owner = owner;
        if (collisionClass == ClassPowerUp) {
            o.aux = Laser;
            o.behaviour = Spin;
        }
        return o;
    }
};

// What is left of a and b after one pass: in use, and class.
struct OutcomeCase {
    const char* what;
    uint8_t classA, ownerA, classB, ownerB;
    bool aInUse;
    uint8_t aClassAfter;
    bool bInUse;
    uint8_t bClassAfter;
};
// a is in slot 150, b in slot 151 (debris of a destroyed ship takes the lowest slots, so
// a released a or b stays free); ships own nothing (255).
constexpr OutcomeCase OutcomeCases[] = {
    {"none with ship", 0, 255, 3, 255, true, 0, true, 3},
    {"none with shot", 0, 255, 2, 7, true, 0, true, 2},
    {"power-up with power-up", 1, 255, 1, 255, true, 1, true, 1},
    {"power-up with shot", 1, 255, 2, 7, true, 1, true, 2},
    {"power-up with ship", 1, 255, 3, 255, false, 1, true, 3},
    {"ship with power-up", 3, 255, 1, 255, true, 3, false, 1},
    {"shots of two ships", 2, 7, 2, 8, false, 2, false, 2},
    {"shots of one ship", 2, 7, 2, 7, true, 2, true, 2},
    {"shot with ship", 2, 7, 3, 255, false, 2, true, 0},
    {"ship with shot", 3, 255, 2, 7, true, 0, false, 2},
    {"ship with its own shot", 3, 255, 2, 150, true, 3, true, 2},
    {"ships", 3, 255, 3, 255, true, 3, true, 3},
};

TEST_F(CollisionTest, OutcomeTable) {
    for (const OutcomeCase& c : OutcomeCases) {
        SCOPED_TRACE(c.what);
        InitObjectTable();
        Player().flags = uint8_t(Player().flags & ~onScreen);
        GameObject& a = Put(150, c.classA, 100, 100, 4, c.ownerA);
        GameObject& b = Put(151, c.classB, 103, 98, 4, c.ownerB);
        CollisionPass();
        EXPECT_EQ(bool(a.flags & inUse), c.aInUse);
        EXPECT_EQ(a.collisionClass, c.aClassAfter);
        EXPECT_EQ(bool(b.flags & inUse), c.bInUse);
        EXPECT_EQ(b.collisionClass, c.bClassAfter);
    }
}

TEST_F(CollisionTest, PickedUpPowerUpGoesIntoTheList) {
    GameObject& ship = Put(1, ClassShip, 50, 50);
    Put(2, ClassPowerUp, 52, 50).aux = EngineBoost;
    CollisionPass();
    EXPECT_EQ(Kinds(ship), std::vector<int>{EngineBoost});
}

struct TouchCase { int16_t bx, by; bool touch; };
constexpr TouchCase TouchCases[] = {
    {110, 100, true},  {111, 100, false},   // a at (100, 100), both half size 5
    {90, 100, true},   {89, 100, false},
    {100, 110, true},  {100, 111, false},
    {100, 90, true},   {100, 89, false},
    {110, 110, true},  {111, 110, false},   // corner to corner
};

TEST_F(CollisionTest, SquaresEdgeToEdgeTouch) {
    for (const TouchCase& c : TouchCases) {
        SCOPED_TRACE(testing::Message() << "b at (" << c.bx << ", " << c.by << ")");
        InitObjectTable();
        Player().flags = uint8_t(Player().flags & ~onScreen);
        GameObject& ship = Put(150, ClassShip, 100, 100, 5);
        GameObject& shot = Put(151, ClassProjectile, c.bx, c.by, 5, 9);
        CollisionPass();
        EXPECT_EQ(ship.collisionClass == ClassNone, c.touch);
        EXPECT_EQ(!(shot.flags & inUse), c.touch);
    }
}

TEST_F(CollisionTest, AcrossCellBoundaries) {
    // Both squares straddle the corner of four cells at (128, 64).
    GameObject& ship = Put(150, ClassShip, 126, 62, 4);
    GameObject& shot = Put(151, ClassProjectile, 131, 67, 4, 9);
    CollisionPass();
    EXPECT_EQ(ship.behaviour, Explode);
    EXPECT_FALSE(shot.flags & inUse);
    EXPECT_EQ(CountClass(ClassProjectile), 0);
}

TEST_F(CollisionTest, OnlyCollidableOnScreenObjectsOnTheGround) {
    struct Case { const char* what; uint8_t flags; int32_t height; };
    const Case cases[] = {
        {"in the air", inUse | onScreen | collidable, 256},
        {"not on screen", inUse | collidable, 0},
        {"not collidable", inUse | onScreen, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InitObjectTable();
        Player().flags = uint8_t(Player().flags & ~onScreen);
        GameObject& ship = Put(1, ClassShip, 100, 100);
        GameObject& shot = Put(2, ClassProjectile, 100, 100, 4, 9);
        shot.flags = c.flags;
        shot.height = c.height;
        CollisionPass();
        EXPECT_EQ(ship.collisionClass, ClassShip);
        EXPECT_TRUE(shot.flags & inUse);
    }
}

TEST_F(CollisionTest, JumpingShipCollectsNothing) {
    GameObject& ship = Put(1, ClassShip, 100, 100);
    ship.height = 1;
    GameObject& p = Put(2, ClassPowerUp, 100, 100);
    CollisionPass();
    EXPECT_TRUE(p.flags & inUse);
    EXPECT_TRUE(Kinds(ship).empty());
}

// Lists run in descending slot order: slot 3 meets slot 2 first.
TEST_F(CollisionTest, ShotHittingAShotCannotAlsoHitAShip) {
    GameObject& ship = Put(1, ClassShip, 100, 100);
    GameObject& shot1 = Put(2, ClassProjectile, 100, 100, 4, 7);
    GameObject& shot2 = Put(3, ClassProjectile, 100, 100, 4, 8);
    CollisionPass();
    EXPECT_FALSE(shot1.flags & inUse);
    EXPECT_FALSE(shot2.flags & inUse);
    EXPECT_EQ(ship.collisionClass, ClassShip);
    EXPECT_EQ(ship.behaviour, Idle);
}

TEST_F(CollisionTest, DestroyedShipCannotBeHitAgain) {
    GameObject& shot1 = Put(150, ClassProjectile, 100, 100, 4, 7);
    GameObject& shot2 = Put(151, ClassProjectile, 100, 100, 4, 7);
    GameObject& ship = Put(152, ClassShip, 100, 100);
    CollisionPass();
    EXPECT_FALSE(shot2.flags & inUse);
    EXPECT_EQ(ship.behaviour, Explode);
    EXPECT_TRUE(shot1.flags & inUse) << "the other shot passes the explosion";
    EXPECT_EQ(shot1.collisionClass, ClassProjectile);
}

// Ship A (slot 3) is hit by the shot in slot 1; its Jump item is scattered into slot 1,
// just given back. The slot-1 entries still stand for the shot, so ship B (slot 2), which
// meets slot 1 later in the same cell, does not collect the new power-up.
TEST_F(CollisionTest, ReusedSlotIsNotTheNewObject) {
    Put(1, ClassProjectile, 100, 100, 4, 99);
    GameObject& shipB = Put(2, ClassShip, 100, 100);
    GameObject& shipA = Put(3, ClassShip, 100, 100);
    Give(shipA, Jump);
    CollisionPass();
    ASSERT_EQ(shipA.behaviour, Explode);
    const GameObject& scattered = ObjectTable[1];
    EXPECT_TRUE(scattered.flags & inUse);
    EXPECT_EQ(scattered.collisionClass, ClassPowerUp);
    EXPECT_EQ(scattered.screenX, 100);
    EXPECT_TRUE(Kinds(shipB).empty());
    EXPECT_EQ(shipB.collisionClass, ClassShip);
}

TEST_F(CollisionTest, PowerUpTouchedByTwoShipsGoesToOne) {
    GameObject& ship1 = Put(1, ClassShip, 100, 100);
    GameObject& ship2 = Put(3, ClassShip, 100, 100);
    Put(2, ClassPowerUp, 100, 100).aux = Jump;
    CollisionPass();
    EXPECT_EQ(Kinds(ship1).size() + Kinds(ship2).size(), 1u);
    EXPECT_EQ(Kinds(ship2), std::vector<int>{Jump}) << "slot 3 meets slot 2 first";
}

TEST_F(CollisionTest, FullTableOnScreenStaysWithinTheEntryPool) {
    InitObjectTable();
    // 201 objects, each straddling four cells, none of them touching anything that acts.
    for (int slot = 0; slot < ObjectSlots; ++slot) {
        GameObject& o = slot == 0 ? Player() : MakeObject(slot);
        o.flags = inUse | onScreen | collidable;
        o.collisionClass = ClassShip;
        o.screenX = 64;
        o.screenY = 64;
        o.sprite->halfSize = 3;
    }
    CollisionPass();
    EXPECT_EQ(CountClass(ClassShip), ObjectSlots);
}

}  // namespace
}  // namespace worldtest
