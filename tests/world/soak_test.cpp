// tests/world/soak_test.cpp -- a populated level played for a while: steps, a plain
// (unturned) projection and the collision pass, with the player's keys changing. The
// table must stay consistent throughout.
#include "tests/world/world_fixture.h"

namespace worldtest {
namespace {

// Screen position relative to the player, one pixel per 256 units, not turned; on screen
// when the whole square fits the 320 x 200 frame.
void PlainProjection() {
    const GameObject& player = ObjectTable[0];
    for (GameObject& o : ObjectTable) {
        if (!(o.flags & inUse)) continue;
        o.flags = uint8_t(o.flags & ~onScreen);
        if (!(o.flags & particle)) o.sprite->halfSize = 8;
        const int32_t x = 160 + (o.posX - player.posX) / 256;
        const int32_t y = 100 + (o.posY - player.posY) / 256;
        if (x < 0 || x > 319 || y < 0 || y > 199) continue;
        o.screenX = int16_t(x);
        o.screenY = int16_t(y);
        const int h = o.sprite->halfSize;
        if (x - h >= 0 && x + h <= 319 && y - h >= 0 && y + h <= 199) o.flags = uint8_t(o.flags | onScreen);
    }
}

void CheckTable() {
    for (const GameObject& o : ObjectTable) {
        ASSERT_NE(o.inventory, nullptr);
        ASSERT_EQ(o.inventory->kind, -1);
        int items = 0;
        for (const InventoryItem* i = o.inventory->next; i; i = i->next) {
            ASSERT_GE(i->kind, 0);
            ASSERT_LT(i->kind, PowerUpKinds);
            ASSERT_LT(++items, 1000);
        }
        if (!(o.flags & inUse)) continue;
        ASSERT_NE(o.sprite, nullptr);
        ASSERT_EQ(o.flags & 0xF0, 0);
        if (o.collisionClass == ClassPowerUp) {
            ASSERT_LT(o.aux, PowerUpKinds);
        }
    }
}

using SoakTest = WorldTest;

TEST_F(SoakTest, PopulatedLevelPlaysOn) {
    RandomState = 0x5EED1234;
    PopulateLevel();
    Give(Player(), AutoStop);
    Give(Player(), Jump);
    Give(Player(), SpreadFire);
    const uint8_t keys[] = {TestKeys.thrust, TestKeys.shoot,    TestKeys.turnLeft, TestKeys.missile,
                            TestKeys.autoStop, TestKeys.turnRight, TestKeys.jump,     KeyTab};
    int explosions = 0;
    for (int step = 0; step < 4000; ++step) {
        if (step % 40 == 0) {
            for (uint8_t k : keys) Let(k);
            const int phase = step / 40;
            Hold(keys[phase % 8]);
            Hold(keys[(phase * 3 + 1) % 8]);
        }
        SimulationStep();
        PlainProjection();
        CollisionPass();
        for (const GameObject& o : ObjectTable) explosions += (o.flags & inUse) && o.behaviour == Explode && o.aux == 0;
        CheckTable();
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(explosions, 0) << "something was shot down";
}

}  // namespace
}  // namespace worldtest
