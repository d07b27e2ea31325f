// tests/world/destroy_test.cpp -- explosion, wreck, scattered inventory and debris.
#include "tests/world/world_fixture.h"

namespace worldtest {
namespace {

// Destroys ships and reads the object table directly to see which slots the explosion, wreck,
// power-ups and debris end up in. The tests share that table and the random state, so a slot
// number checked here depends on what was placed before DestroyShip ran. The wreck is claimed
// first from the back of the table, then the power-ups and last the debris from the front. The
// later tests leave ever fewer free slots to show what is dropped, and the last one runs whole
// steps until explosion and wreck are gone.
class DestroyTest : public WorldTest {
protected:
    // A ship in slot 3 holding Jump, Jump and DoubleFire (DoubleFire newest).
    GameObject& ArmedShip() {
        GameObject& ship = MakeObject(3);
        ship.posX = 2000;
        ship.posY = 3000;
        ship.velX = 100;
        ship.velY = -50;
        ship.radarColour = 15;
        Give(ship, Jump);
        Give(ship, Jump);
        Give(ship, DoubleFire);
        return ship;
    }
};

// The ship's own slot turns into the explosion, and the old picture moves to a new wreck object.
// The seed is set before the call so that the same draws can be repeated afterwards and compared
// with the scattered objects.
TEST_F(DestroyTest, ExplosionWreckPowerUpsAndDebris) {
    GameObject& ship = ArmedShip();
    SpriteRef* const picture = ship.sprite;
    RandomState = 12345;
    DestroyShip(ship);

    // Both onScreen and collidable are gone, so an explosion cannot be hit in the collision pass.
    EXPECT_EQ(ship.flags, inUse);
    EXPECT_EQ(ship.behaviour, Explode);
    EXPECT_EQ(ship.aux, 0);
    EXPECT_EQ(ship.collisionClass, ClassNone);
    EXPECT_NE(ship.sprite, picture);
    EXPECT_EQ(TileIndex(ship.sprite->bitmap, weaponTiles), 24);
    EXPECT_EQ(ship.posX, 2000);
    EXPECT_EQ(ship.velX, 100);
    EXPECT_EQ(ship.radarColour, 15);
    EXPECT_TRUE(Kinds(ship).empty());

    // The wreck keeps ClassShip but lacks collidable, and the collision pass skips objects without
    // that flag. It holds the ship's former sprite pointer itself, while the ship now has another
    // one, so the two do not share a picture.
    const GameObject& wreck = ObjectTable[200];
    EXPECT_EQ(wreck.flags, inUse | onScreen);
    EXPECT_EQ(wreck.sprite, picture);
    EXPECT_EQ(wreck.lifetime, 28);
    EXPECT_EQ(wreck.behaviour, Idle);
    EXPECT_EQ(wreck.collisionClass, ClassShip);
    EXPECT_EQ(wreck.posX, 2000);
    EXPECT_EQ(wreck.velY, -50);

    // Replay the draws: per power-up heading, speed; per debris colour, heading, lifetime, speed.
    RandomState = 12345;
    // The lowest free slots are used in turn: 0 is the player and 3 the ship, hence 1, 2, 4. The
    // list is emptied from its newest item, so DoubleFire comes out first.
    const int powerUpSlots[] = {1, 2, 4};
    const int kinds[] = {DoubleFire, Jump, Jump};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "power-up " << i);
        const GameObject& p = ObjectTable[powerUpSlots[i]];
        const Angle heading = Angle(RandomBelow(256));
        const int32_t speed = 16 + RandomBelow(64);
        EXPECT_EQ(p.flags, inUse | collidable);
        EXPECT_EQ(p.aux, kinds[i]);
        EXPECT_EQ(TileIndex(p.sprite->bitmap, powerUpTiles), kinds[i]);
        EXPECT_EQ(p.heading, heading);
        EXPECT_EQ(p.speed, speed);
        // The ship's velocity is added to the scatter. The product is divided by 65536 last, so
        // the fraction survives until then: speed 40 with a cosine of 32768 gives 20, and velX
        // becomes 120.
        EXPECT_EQ(p.velX, 100 + speed * CosineOf(heading) / 65536);
        EXPECT_EQ(p.velY, -50 + speed * SineOf(heading) / 65536);
        EXPECT_EQ(p.behaviour, Spin);
        EXPECT_EQ(p.lifetime, -1);
        EXPECT_EQ(p.radarColour, 14);
        EXPECT_EQ(p.collisionClass, ClassPowerUp);
        EXPECT_EQ(p.posX, 2000);
    }
    // Debris follows on from slot 5 and reaches slot 47. The four draws stand in separate
    // statements because their order must match that of DestroyShip; swapping two would shift the
    // values that follow.
    for (int i = 0; i < 43; ++i) {
        SCOPED_TRACE(testing::Message() << "debris " << i);
        const GameObject& d = ObjectTable[5 + i];
        const uint8_t colour = uint8_t(4 + 8 * RandomBelow(2));
        const Angle heading = Angle(RandomBelow(256));
        const int16_t lifetime = int16_t(96 + RandomBelow(96));
        const int32_t speed = 1 + RandomBelow(128);
        EXPECT_EQ(d.flags, inUse | particle);
        EXPECT_EQ(d.aux, colour);
        EXPECT_EQ(d.heading, heading);
        EXPECT_EQ(d.lifetime, lifetime);
        EXPECT_EQ(d.speed, speed);
        EXPECT_EQ(d.velX, 100 + speed * CosineOf(heading) / 65536);
        EXPECT_EQ(d.velY, -50 + speed * SineOf(heading) / 65536);
        EXPECT_EQ(d.owner, 255);
        EXPECT_EQ(d.sprite->halfSize, 1);
        EXPECT_EQ(d.radarColour, 8);
        EXPECT_EQ(d.behaviour, Idle);
        EXPECT_EQ(d.collisionClass, ClassNone);
    }
    EXPECT_EQ(CountInUse(), 1 + 1 + 1 + 3 + 43);
}

// Five free slots are shared out by priority: 14 to the wreck, 10 to 12 to the three items, and 13
// is left for a single particle.
TEST_F(DestroyTest, NearlyFullTablePowerUpsBeforeDebris) {
    GameObject& ship = ArmedShip();
    FillTableExcept({10, 11, 12, 13, 14});
    DestroyShip(ship);
    EXPECT_EQ(ObjectTable[14].lifetime, 28) << "wreck in the highest free slot";
    EXPECT_EQ(ObjectTable[10].aux, DoubleFire);
    EXPECT_EQ(ObjectTable[11].aux, Jump);
    EXPECT_EQ(ObjectTable[12].aux, Jump);
    EXPECT_EQ(ObjectTable[13].flags, inUse | particle) << "one debris particle fits";
    EXPECT_EQ(FindFreeSlot(), -1);
    EXPECT_TRUE(Kinds(ship).empty());
}

// The wreck takes the one free slot, so no item can be scattered. The list must be emptied all the
// same, or the explosion would go on holding the items.
TEST_F(DestroyTest, PowerUpsLostWhenNoSlotButListStillEmptied) {
    GameObject& ship = ArmedShip();
    FillTableExcept({150});
    DestroyShip(ship);
    EXPECT_EQ(ObjectTable[150].lifetime, 28);
    EXPECT_EQ(ship.behaviour, Explode);
    EXPECT_TRUE(Kinds(ship).empty());
}

// Without a slot for the wreck the call changes nothing: flags, class, picture and items stay as
// they were. The slot must therefore be found before the ship is altered.
TEST_F(DestroyTest, NoSlotForTheWreck) {
    GameObject& ship = ArmedShip();
    SpriteRef* const picture = ship.sprite;
    FillTableExcept({});
    DestroyShip(ship);
    EXPECT_EQ(ship.flags, inUse | onScreen);
    EXPECT_EQ(ship.behaviour, Idle);
    EXPECT_EQ(ship.collisionClass, ClassShip);
    EXPECT_EQ(ship.sprite, picture);
    EXPECT_EQ(Kinds(ship), (std::vector<int>{DoubleFire, Jump, Jump}));
    EXPECT_EQ(CountInUse(), ObjectSlots);
}

TEST_F(DestroyTest, PlayerExplosionReleasedAfter60StepsAndSlotZeroStaysFree) {
    DestroyShip(Player());
    const int wreck = 200;
    for (int step = 1; step <= 60; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(Player().flags & inUse);
        SimulationStep();
        // The wreck starts with lifetime 28, so it is still in use after step 27 and free after
        // step 28, long before the explosion ends.
        EXPECT_EQ(bool(ObjectTable[wreck].flags & inUse), step < 28);
    }
    EXPECT_FALSE(Player().flags & inUse);
    // Slot 0 is free by now, but the search for a free slot starts at 1, so a new object cannot
    // take the player's place.
    GameObject* p = SpawnPowerUp(0, 0, Jump);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(ObjectIndex(*p), 0);
}

}  // namespace
}  // namespace worldtest
