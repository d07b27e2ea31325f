// tests/world/world_fixture.h -- a fresh object table for every test: sine table built,
// the three sprite sheets pointing at zero-filled stores, no key held, a known random
// state and a key mapping away from the fixed keys (Tab and the arrows).
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <initializer_list>
#include <vector>
#include "game/services/keyboard.h"
#include "game/services/random.h"
#include "game/shell/keymap.h"
#include "game/shell/options.h"
#include "game/view/sine.h"
#include "game/view/tilesheet.h"
#include "game/world/world.h"
#include "platform/pc/runtime.h"

namespace worldtest {

constexpr int SheetTiles = 64;
inline uint8_t shipTiles[SheetTiles * TileBytes];
inline uint8_t weaponTiles[SheetTiles * TileBytes];
inline uint8_t powerUpTiles[SheetTiles * TileBytes];

// The player's keys in these tests.
constexpr KeyMapping TestKeys = {
    .quit = 1, .thrust = 17, .turnLeft = 30, .turnRight = 32, .jump = 36,
    .laser = 38, .shoot = 57, .missile = 28, .autoStop = 31,
};
constexpr uint8_t KeyTab = 15, KeyUp = 72, KeyLeft = 75, KeyRight = 77;

// Tile number of a bitmap inside a sheet, -1 when it lies elsewhere.
inline int TileIndex(const uint8_t* bitmap, const uint8_t* sheet) {
    if (bitmap < sheet || bitmap >= sheet + SheetTiles * TileBytes) return -1;
    return int((bitmap - sheet) / TileBytes);
}

inline int CountInUse() {
    int n = 0;
    for (const GameObject& o : ObjectTable) n += (o.flags & inUse) ? 1 : 0;
    return n;
}

inline int CountClass(uint8_t collisionClass) {
    int n = 0;
    for (const GameObject& o : ObjectTable)
        n += ((o.flags & inUse) && o.collisionClass == collisionClass) ? 1 : 0;
    return n;
}

// Kinds of a ship's list behind the sentinel, in list order.
inline std::vector<int> Kinds(const GameObject& ship) {
    std::vector<int> kinds;
    for (const InventoryItem* i = ship.inventory->next; i; i = i->next) kinds.push_back(i->kind);
    return kinds;
}

// Puts an item behind the sentinel as a pick-up would.
inline InventoryItem* Give(GameObject& ship, PowerUpKind kind) {
    auto* item = static_cast<InventoryItem*>(Allocate(sizeof(InventoryItem)));
    item->kind = kind;
    item->count = PowerUpTable[kind].amount;
    item->next = ship.inventory->next;
    ship.inventory->next = item;
    return item;
}

// Makes slot `slot` a live copy of the player's ship with its own SpriteRef.
inline GameObject& MakeObject(int slot) {
    GameObject& o = ObjectTable[slot];
    if (o.flags & inUse) ReleaseObject(o);
    CopyObjectBody(ObjectTable[0], o);
    o.sprite = NewSpriteRef();
    o.sprite->bitmap = TileOf(ShipSheet, 0);
    o.behaviour = Idle;
    return o;
}

// Fills every free slot in 1..200 except those listed with idle objects.
inline void FillTableExcept(std::initializer_list<int> keepFree) {
    for (int slot = 1; slot < ObjectSlots; ++slot) {
        bool keep = false;
        for (int k : keepFree) keep = keep || k == slot;
        if (!keep && !(ObjectTable[slot].flags & inUse)) {
            GameObject& o = MakeObject(slot);
            o.collisionClass = ClassNone;
            o.flags = inUse;
        }
    }
}

class WorldTest : public testing::Test {
protected:
    void SetUp() override {
        BuildSineTable();
        ShipSheet = shipTiles;
        WeaponSheet = weaponTiles;
        PowerUpSheet = powerUpTiles;
        for (volatile bool& k : KeyState) k = false;
        KeyMap = TestKeys;
        RandomState = 0;
        stepParity = 0;
        RapidFireOption = false;
        InitObjectTable();
    }
    void TearDown() override {
        for (volatile bool& k : KeyState) k = false;
        RapidFireOption = false;
    }
    static void Hold(uint8_t code) { KeyState[code] = true; }
    static void Let(uint8_t code) { KeyState[code] = false; }
    static GameObject& Player() { return ObjectTable[0]; }
};

}  // namespace worldtest
