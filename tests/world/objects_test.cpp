// tests/world/objects_test.cpp -- slot searches, the body copy, release and the table's
// start-up state.
#include "tests/world/world_fixture.h"

namespace worldtest {
namespace {

using ObjectTableTest = WorldTest;

// An empty table still holds the player in slot 0, so the free slots run from 1 to 200.
TEST_F(ObjectTableTest, SearchesOnAnEmptyTable) {
    EXPECT_EQ(FindFreeSlot(), 1);
    EXPECT_EQ(FindFreeSlotFromBack(), 200);
}

TEST_F(ObjectTableTest, SearchesFindTheLowestAndHighestFreeSlot) {
    FillTableExcept({17, 99, 150});
    EXPECT_EQ(FindFreeSlot(), 17);
    EXPECT_EQ(FindFreeSlotFromBack(), 150);
}

// Slot 0 is left out of both searches even when it is free, since whatever sits there is treated
// as the player.
TEST_F(ObjectTableTest, FullTableGivesNoneEvenWithSlotZeroReleased) {
    FillTableExcept({});
    ReleaseObject(Player());
    EXPECT_EQ(FindFreeSlot(), -1);
    EXPECT_EQ(FindFreeSlotFromBack(), -1);
}

// Owner 255 means no owner and cannot be mistaken for a slot, as the last slot is 200. Lifetime -1
// is unlimited. The height is 0 here; PopulateLevel lifts the player afterwards.
TEST_F(ObjectTableTest, PlayerShipAfterInit) {
    const GameObject& p = Player();
    EXPECT_EQ(p.heading, 192);
    EXPECT_EQ(p.behaviour, PlayerControl);
    ASSERT_NE(p.sprite, nullptr);
    EXPECT_EQ(TileIndex(p.sprite->bitmap, shipTiles), 0);
    EXPECT_EQ(p.sprite->halfSize, 8);
    EXPECT_EQ(p.lifetime, -1);
    EXPECT_EQ(p.exhaustOffset1, 0);
    EXPECT_EQ(p.exhaustOffset2, 6);
    EXPECT_EQ(p.gunOffset1, -7);
    EXPECT_EQ(p.gunOffset2, 0);
    EXPECT_EQ(p.radarColour, 15);
    EXPECT_EQ(p.flags, inUse | onScreen | collidable);
    EXPECT_EQ(p.collisionClass, ClassShip);
    EXPECT_EQ(p.screenX, 159);
    EXPECT_EQ(p.screenY, 99);
    EXPECT_EQ(p.owner, 255);
    EXPECT_EQ(p.posX, 0);
    EXPECT_EQ(p.posY, 0);
    EXPECT_EQ(p.velX, 0);
    EXPECT_EQ(p.height, 0);
    EXPECT_EQ(CountInUse(), 1);
}

// A list starts with a sentinel that is not an item, so the first real item is inventory->next and
// an empty list has a null next. With a shared sentinel, an item given to one object would appear
// in the list of another.
TEST_F(ObjectTableTest, EverySlotHasItsOwnEmptySentinel) {
    for (int slot = 0; slot < ObjectSlots; ++slot) {
        SCOPED_TRACE(slot);
        const InventoryItem* s = ObjectTable[slot].inventory;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->kind, -1);
        EXPECT_EQ(s->count, -1);
        EXPECT_EQ(s->next, nullptr);
        if (slot > 0) {
            EXPECT_NE(s, ObjectTable[slot - 1].inventory);
        }
    }
}

// A second call must undo both kinds of leftover: slot 3 is freed, and the items held by it and by
// the player are dropped. The count of 1 is the player, who is in use again.
TEST_F(ObjectTableTest, InitTwiceStartsAfreshAndLosesNothing) {
    GameObject& o = MakeObject(3);
    Give(o, Jump);
    Give(Player(), RapidFire);
    InitObjectTable();
    EXPECT_EQ(CountInUse(), 1);
    EXPECT_EQ(Player().inventory->next, nullptr);
    EXPECT_EQ(ObjectTable[3].inventory->next, nullptr);
    EXPECT_EQ(ObjectTable[3].flags, 0);
}

// The sprite and inventory pointers belong to the slot. Copying them would leave two objects with
// one picture and one item list, so that a change to one would show in the other. The flags are
// part of the body, so the target takes over the source's state of use.
TEST_F(ObjectTableTest, CopyBodyLeavesSpriteAndInventory) {
    GameObject& target = MakeObject(7);
    SpriteRef* const sprite = target.sprite;
    InventoryItem* const inventory = target.inventory;
    GameObject& source = MakeObject(8);
    source.posX = 1234;
    source.velY = -77;
    source.aux = 9;
    source.collisionClass = ClassProjectile;
    source.flags = inUse | collidable | particle;
    CopyObjectBody(source, target);
    EXPECT_EQ(target.sprite, sprite);
    EXPECT_EQ(target.inventory, inventory);
    EXPECT_EQ(target.posX, 1234);
    EXPECT_EQ(target.velY, -77);
    EXPECT_EQ(target.aux, 9);
    EXPECT_EQ(target.collisionClass, ClassProjectile);
    EXPECT_EQ(target.flags, source.flags);
}

// Only the flags decide whether a slot is free; position, class and lifetime keep their old
// values. Code that reads a slot must therefore test inUse first, since the class alone may be
// left over from a released object.
TEST_F(ObjectTableTest, ReleaseClearsOnlyFlagsAndMarksTheSlot) {
    GameObject& o = MakeObject(12);
    o.posX = 555;
    o.collisionClass = ClassPowerUp;
    o.lifetime = 30;
    // The mark is cleared first so that the true at the end must come from ReleaseObject.
    releasedMark[12] = false;
    ReleaseObject(o);
    EXPECT_EQ(o.flags, 0);
    EXPECT_EQ(o.posX, 555);
    EXPECT_EQ(o.collisionClass, ClassPowerUp);
    EXPECT_EQ(o.lifetime, 30);
    EXPECT_NE(o.inventory, nullptr);
    EXPECT_TRUE(releasedMark[12]);
}

// The player is released too, which is why the count is 0 and not the 1 that follows
// InitObjectTable.
TEST_F(ObjectTableTest, ReleaseAllEmptiesTheTable) {
    MakeObject(1);
    MakeObject(200);
    ReleaseAllObjects();
    EXPECT_EQ(CountInUse(), 0);
}

// 200 is ObjectSlots - 1, the last valid index.
TEST_F(ObjectTableTest, ObjectIndexOfFirstAndLastSlot) {
    EXPECT_EQ(ObjectIndex(ObjectTable[0]), 0);
    EXPECT_EQ(ObjectIndex(ObjectTable[200]), 200);
}

}  // namespace
}  // namespace worldtest
