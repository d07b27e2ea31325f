// game/world/powerups.cpp -- inventory lists (sentinel first, newest item next), pick-up
// by the rules of the PowerUpTable, timers, and power-ups made at rest.
#include <cassert>
#include "game/services/random.h"
#include "game/view/tilesheet.h"
#include "game/view/sound.h"
#include "game/world/world.h"
#include "platform/pc/runtime.h"

namespace {
constexpr uint8_t PowerUpRadarColour = 14;

// Valid kinds are 0..PowerUpKinds-1, so a sentinel's kind of -1 must not get here; TickInventory
// begins with the item after the sentinel for that reason.
const PowerUpRule& RuleOf(int kind) {
    assert(kind >= 0 && kind < PowerUpKinds && "power-up kind outside 0..6");
    return PowerUpTable[kind];
}

// Unlinks the item that follows `before` and gives it back.
void UnlinkAfter(InventoryItem* before) {
    InventoryItem* const item = before->next;
    before->next = item->next;
    Release(item, sizeof(InventoryItem));
}
}  // namespace

// The sentinel is compared too but cannot match: its kind is -1, while a uint8_t widened to
// int16_t lies in 0..255. A null head gives null.
InventoryItem* FindItem(InventoryItem* head, uint8_t kind) {
    for (InventoryItem* item = head; item; item = item->next)
        if (item->kind == int16_t(kind)) return item;
    return nullptr;
}

// Takes out just the first match, the newest item of that kind; older duplicates stay.
// ScatterInventory counts on this to drop one item for each power-up it makes.
bool RemoveItem(GameObject& object, uint8_t kind) {
    InventoryItem* const sentinel = object.inventory;
    if (!sentinel) return false;
    for (InventoryItem* before = sentinel; before->next; before = before->next) {
        if (before->next->kind == int16_t(kind)) {
            UnlinkAfter(before);
            return true;
        }
    }
    return false;
}

void TickInventory(GameObject& object) {
    InventoryItem* before = object.inventory;
    if (!before) return;
    while (InventoryItem* const item = before->next) {
        if (RuleOf(item->kind).rule == Timed) {
            item->count = int16_t(item->count - 1);
            // A timed item picked up with count 3 goes 2, 1, 0 and is unlinked in the third step.
            if (item->count == 0) {
                UnlinkAfter(before);
                continue;   // the walk goes on with the item that followed
            }
        }
        // Reached only when the item stays. After an unlink `before` already precedes the next
        // item, and advancing would skip that one's tick.
        before = item;
    }
}

void PickUp(GameObject& ship, GameObject& powerUp) {
    if (!(ship.flags & inUse) || !(powerUp.flags & inUse) || powerUp.collisionClass != ClassPowerUp) return;
    const uint8_t k = powerUp.aux;
    const PowerUpRule& rule = RuleOf(k);
    InventoryItem* const sentinel = ship.inventory;
    assert(sentinel && "a ship without its slot's inventory sentinel");
    InventoryItem* const held = FindItem(sentinel, k);
    if (rule.rule == Single && held) return;   // stays in space for someone else

    if (k < PowerUpKinds && ObjectIndex(ship) == 0) PlayEffectAt(PickUpEffect(k), powerUp);
    ReleaseObject(powerUp);
    // Timed kinds merge into the held item: 100 steps left plus an amount of 300 gives one item of
    // 400. A kind that is neither Timed nor Single gets a further item per pick-up.
    if (rule.rule == Timed && held) {
        held->count = int16_t(held->count + rule.amount);
        return;
    }
    InventoryItem* const item = static_cast<InventoryItem*>(Allocate(sizeof(InventoryItem)));
    item->kind = int16_t(k);
    item->count = rule.amount;
    // Linking behind the sentinel leaves ship.inventory unchanged, even when the list was empty.
    item->next = sentinel->next;
    sentinel->next = item;
}

// Slot 0 is the template, so fields not set below, height among them, come from the player.
// PopulateLevel lifts the player only after its spawns, which therefore start without that height.
// Returns null when the table is full.
GameObject* SpawnPowerUp(WorldCoord x, WorldCoord y, uint8_t kind) {
    const int slot = FindFreeSlot();
    if (slot < 0) return nullptr;
    GameObject& p = ObjectTable[slot];
    CopyObjectBody(ObjectTable[0], p);
    p.velX = 0;
    p.velY = 0;
    p.speed = 0;
    p.flags = inUse | collidable;
    // SimulationStep does not count down a lifetime of -1, so the power-up stays until something
    // releases it.
    p.lifetime = -1;
    p.posX = x;
    p.posY = y;
    p.heading = Angle(RandomBelow(256));
    p.behaviour = Spin;
    p.aux = kind;
    p.sprite = NewSpriteRef();
    p.sprite->bitmap = TileOf(PowerUpSheet, p.aux);
    p.radarColour = PowerUpRadarColour;
    p.collisionClass = ClassPowerUp;
    return &p;
}
