// tests/world/powerups_test.cpp -- the inventory list and the pick-up rules.
#include "tests/world/world_fixture.h"

namespace worldtest {
namespace {

using PowerUpsTest = WorldTest;

// The table must have a free slot. EXPECT_NE is used because the ASSERT macros return without a
// value and so do not compile in a function that returns a reference. Each spawn also draws a
// heading and so moves the random state on.
GameObject& PowerUpAt(WorldCoord x, WorldCoord y, PowerUpKind kind) {
    GameObject* p = SpawnPowerUp(x, y, uint8_t(kind));
    EXPECT_NE(p, nullptr);
    return *p;
}

// The amount matters for the timed kind: 300 is the number of steps that one RapidFire adds.
TEST_F(PowerUpsTest, TableRules) {
    struct Row { PowerUpKind kind; PickUpRule rule; int16_t amount; };
    constexpr Row rows[] = {
        {Jump, Stackable, 0}, {Laser, Single, 0}, {DoubleFire, Single, 0}, {SpreadFire, Single, 0},
        {RapidFire, Timed, 300}, {AutoStop, Single, 0}, {EngineBoost, Single, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.kind));
        EXPECT_EQ(PowerUpTable[r.kind].rule, r.rule);
        EXPECT_EQ(PowerUpTable[r.kind].amount, r.amount);
    }
}

// From random state 0 the first draw of 256 is 25, so the heading is the one draw tested here. The
// object starts without onScreen, at rest and in the lowest free slot.
TEST_F(PowerUpsTest, SpawnedPowerUp) {
    RandomState = 0;
    GameObject& p = PowerUpAt(-4096, 8192, SpreadFire);
    EXPECT_EQ(ObjectIndex(p), 1);
    EXPECT_EQ(p.posX, -4096);
    EXPECT_EQ(p.posY, 8192);
    EXPECT_EQ(p.heading, 25);
    EXPECT_EQ(p.flags, inUse | collidable);
    EXPECT_EQ(p.lifetime, -1);
    EXPECT_EQ(p.behaviour, Spin);
    EXPECT_EQ(p.aux, SpreadFire);
    EXPECT_EQ(p.radarColour, 14);
    EXPECT_EQ(p.collisionClass, ClassPowerUp);
    EXPECT_EQ(p.owner, 255);
    EXPECT_EQ(p.velX, 0);
    EXPECT_EQ(p.speed, 0);
    EXPECT_EQ(TileIndex(p.sprite->bitmap, powerUpTiles), SpreadFire);
}

// The slot must be looked for before the heading is drawn. Otherwise a failed spawn would use up a
// draw and change the random values that come after it.
TEST_F(PowerUpsTest, SpawnIntoFullTableMakesNothing) {
    FillTableExcept({});
    const uint32_t before = RandomState;
    EXPECT_EQ(SpawnPowerUp(0, 0, Jump), nullptr);
    EXPECT_EQ(RandomState, before);
}

// The sentinel's kind is -1, which has the same eight bits as 255. The search has to skip the
// sentinel or compare in a wider type, or kind 255 would match it.
TEST_F(PowerUpsTest, FindItemNeverMatchesTheSentinel) {
    for (int kind = 0; kind < 256; ++kind) EXPECT_EQ(FindItem(Player().inventory, uint8_t(kind)), nullptr) << kind;
}

TEST_F(PowerUpsTest, RemoveItemOfAKindNotHeld) {
    Give(Player(), Jump);
    EXPECT_FALSE(RemoveItem(Player(), Laser));
    EXPECT_EQ(Kinds(Player()), std::vector<int>{Jump});
    EXPECT_TRUE(RemoveItem(Player(), Jump));
    EXPECT_TRUE(Kinds(Player()).empty());
}

// The list is Jump, Laser, Jump with the newest in front. Searching from the front removes the
// newest Jump and leaves the oldest.
TEST_F(PowerUpsTest, RemoveItemTakesTheFirstOfItsKind) {
    Give(Player(), Jump);
    Give(Player(), Laser);
    InventoryItem* newest = Give(Player(), Jump);
    RemoveItem(Player(), Jump);
    EXPECT_EQ(Kinds(Player()), (std::vector<int>{Laser, Jump}));
    // Only the address is compared, as the removed item must no longer be read.
    EXPECT_NE(Player().inventory->next, newest);
}

TEST_F(PowerUpsTest, NewestItemFirst) {
    PickUp(Player(), PowerUpAt(0, 0, Jump));
    PickUp(Player(), PowerUpAt(0, 0, Laser));
    PickUp(Player(), PowerUpAt(0, 0, EngineBoost));
    EXPECT_EQ(Kinds(Player()), (std::vector<int>{EngineBoost, Laser, Jump}));
    EXPECT_EQ(CountInUse(), 1) << "every power-up taken";
}

// A refused power-up is left exactly as it was, so a ship without that kind can still take it. The
// check is made against the list of the ship that touches it.
TEST_F(PowerUpsTest, SingleRefusedAndLeftInSpace) {
    PickUp(Player(), PowerUpAt(0, 0, DoubleFire));
    GameObject& second = PowerUpAt(0, 0, DoubleFire);
    PickUp(Player(), second);
    EXPECT_TRUE(second.flags & inUse);
    EXPECT_EQ(second.collisionClass, ClassPowerUp);
    EXPECT_EQ(Kinds(Player()), std::vector<int>{DoubleFire});
    GameObject& other = MakeObject(50);
    PickUp(other, second);
    EXPECT_FALSE(second.flags & inUse) << "still collectable by another ship";
    EXPECT_EQ(Kinds(other), std::vector<int>{DoubleFire});
}

TEST_F(PowerUpsTest, ThreeJumpsStack) {
    for (int i = 0; i < 3; ++i) PickUp(Player(), PowerUpAt(0, 0, Jump));
    EXPECT_EQ(Kinds(Player()), (std::vector<int>{Jump, Jump, Jump}));
}

// The new time is added to what is left, not put in its place: 300 - 200 = 100, then 100 + 300 =
// 400. No second item is made, but the power-up is used up.
TEST_F(PowerUpsTest, TimedRefreshed) {
    PickUp(Player(), PowerUpAt(0, 0, RapidFire));
    for (int i = 0; i < 200; ++i) TickInventory(Player());
    ASSERT_EQ(Player().inventory->next->count, 100);
    PickUp(Player(), PowerUpAt(0, 0, RapidFire));
    EXPECT_EQ(Kinds(Player()), std::vector<int>{RapidFire});
    EXPECT_EQ(Player().inventory->next->count, 400);
    EXPECT_EQ(CountInUse(), 1);
}

// After 299 ticks the count is 1; the next brings it to 0 and removes the item. Jump has a count
// of 0 all along, so the rule of the kind, and not the count alone, must decide what runs out.
TEST_F(PowerUpsTest, RapidFireRemovedInThe300thStep) {
    PickUp(Player(), PowerUpAt(0, 0, RapidFire));
    Give(Player(), Jump);
    for (int step = 1; step < 300; ++step) TickInventory(Player());
    EXPECT_EQ(Kinds(Player()), (std::vector<int>{Jump, RapidFire}));
    TickInventory(Player());
    EXPECT_EQ(Kinds(Player()), std::vector<int>{Jump});
    EXPECT_EQ(Player().inventory->next->count, 0) << "untimed items are not touched";
}

// The list is RapidFire with 1 left, Jump, RapidFire with 300. Removing the first item must not
// end or derail the walk: the last timer still has to go down to 299 in the same tick.
TEST_F(PowerUpsTest, TimersRunOutTogether) {
    PickUp(Player(), PowerUpAt(0, 0, RapidFire));
    InventoryItem* jump = Give(Player(), Jump);
    // Give adds an item without the pick-up rule, which would have extended the existing timer
    // instead.
    InventoryItem* second = Give(Player(), RapidFire);   // a second timer, about to run out
    second->count = 1;
    ASSERT_EQ(second->next, jump);
    TickInventory(Player());
    EXPECT_EQ(Kinds(Player()), (std::vector<int>{Jump, RapidFire}));
    EXPECT_EQ(Player().inventory->next->next->count, 299);
}

// One power-up serves for all three cases, since a refusal leaves it unchanged. In the last case
// it keeps ClassPowerUp after its release, so only the test of its flags can turn it down.
TEST_F(PowerUpsTest, PickUpRefusals) {
    GameObject& p = PowerUpAt(0, 0, Jump);
    GameObject& ship = MakeObject(60);
    ship.flags = 0;
    PickUp(ship, p);
    EXPECT_TRUE(p.flags & inUse) << "ship not in use";
    ship.flags = inUse;
    p.collisionClass = ClassProjectile;
    PickUp(ship, p);
    EXPECT_TRUE(p.flags & inUse) << "not a power-up";
    p.collisionClass = ClassPowerUp;
    ReleaseObject(p);
    PickUp(ship, p);
    EXPECT_TRUE(Kinds(ship).empty()) << "power-up not in use";
}

}  // namespace
}  // namespace worldtest
