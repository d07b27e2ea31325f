// game/world/objects.cpp -- the object table: slot searches, the body copy, SpriteRefs and
// inventory sentinels from the allocator, release, and the table's start-up state.
#include "game/world/objects.h"
#include <cassert>
#include <cstring>
#include <type_traits>
#include "game/view/tilesheet.h"
#include "platform/pc/runtime.h"

static_assert(std::is_trivially_copyable_v<GameObject>, "the table is cleared and copied bytewise");

GameObject ObjectTable[ObjectSlots];
bool releasedMark[ObjectSlots];

//-----------------------------------------------------------------------------
// Searches
//-----------------------------------------------------------------------------
int FindFreeSlot() {
    for (int slot = 1; slot < ObjectSlots; ++slot)
        if (!(ObjectTable[slot].flags & inUse)) return slot;
    return -1;
}

int FindFreeSlotFromBack() {
    for (int slot = ObjectSlots - 1; slot >= 1; --slot)
        if (!(ObjectTable[slot].flags & inUse)) return slot;
    return -1;
}

//-----------------------------------------------------------------------------
// Body copy, sprite records, release
//-----------------------------------------------------------------------------
void CopyObjectBody(const GameObject& source, GameObject& target) {
    SpriteRef* const sprite = target.sprite;
    InventoryItem* const inventory = target.inventory;
    target = source;
    target.sprite = sprite;
    target.inventory = inventory;
}

SpriteRef* NewSpriteRef() {
    return static_cast<SpriteRef*>(Allocate(sizeof(SpriteRef)));
}

void ReleaseObject(GameObject& object) {
    // The pointer is cleared with the release so that a released slot never holds a
    // record that has been given back (a second release then gives back nothing).
    Release(object.sprite, sizeof(SpriteRef));
    object.sprite = nullptr;
    object.flags = 0;
    releasedMark[ObjectIndex(object)] = true;
}

void ReleaseAllObjects() {
    for (GameObject& object : ObjectTable)
        if (object.flags & inUse) ReleaseObject(object);
}

uint8_t ObjectIndex(const GameObject& object) {
    const std::ptrdiff_t index = &object - ObjectTable;
    assert(index >= 0 && index < ObjectSlots && "ObjectIndex of a record outside the ObjectTable");
    return uint8_t(index);
}

//-----------------------------------------------------------------------------
// Start-up
//-----------------------------------------------------------------------------
namespace {
// Gives back everything a previous InitObjectTable and play left allocated: the sprites
// of live objects and every slot's list with its sentinel. At program start the table
// is all zero and this does nothing.
void ReleaseTableMemory() {
    ReleaseAllObjects();
    for (GameObject& object : ObjectTable) {
        InventoryItem* item = object.inventory;
        while (item) {
            InventoryItem* const next = item->next;
            Release(item, sizeof(InventoryItem));
            item = next;
        }
        object.inventory = nullptr;
    }
}
}  // namespace

void InitObjectTable() {
    ReleaseTableMemory();
    std::memset(static_cast<void*>(ObjectTable), 0, sizeof ObjectTable);
    std::memset(releasedMark, 0, sizeof releasedMark);

    GameObject& player = ObjectTable[0];
    player.heading = 192;
    player.behaviour = -1;
    player.sprite = NewSpriteRef();
    player.sprite->bitmap = TileOf(ShipSheet, 0);
    player.sprite->halfSize = 8;
    player.lifetime = -1;
    player.exhaustOffset1 = 0;
    player.exhaustOffset2 = 6;
    player.gunOffset1 = -7;
    player.gunOffset2 = 0;
    player.radarColour = 15;
    player.flags = inUse | onScreen | collidable;
    player.collisionClass = ClassShip;
    player.screenX = 159;
    player.screenY = 99;
    player.owner = 255;

    for (GameObject& object : ObjectTable) {
        InventoryItem* const sentinel = static_cast<InventoryItem*>(Allocate(sizeof(InventoryItem)));
        sentinel->kind = -1;
        sentinel->count = -1;
        sentinel->next = nullptr;
        object.inventory = sentinel;
    }
}
