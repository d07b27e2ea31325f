// game/world/collision.cpp -- once per frame: the objects wholly on screen and on the
// ground go into a 10 x 7 grid of 64-pixel cells, every pair sharing a cell is tested, and
// touching pairs act by their collision classes.
#include <cassert>
#include <cstring>
#include <utility>
#include "game/view/sound.h"
#include "game/view/tilesheet.h"
#include "game/world/world.h"

namespace {
constexpr int GridColumns = 10;
constexpr int GridRows = 7;
constexpr int CellShift = 6;                          // 64 pixels per cell
constexpr int EntryPoolSize = 4 * ObjectSlots;        // four corners per object at most

// A missile: a projectile showing the missile's tile. Its end is a blast.
bool IsMissile(const GameObject& object) {
    return WeaponSheet != nullptr && object.sprite != nullptr &&
           object.sprite->bitmap == TileOf(WeaponSheet, WeaponMissile);
}

void BlastIfMissile(const GameObject& object) {
    if (IsMissile(object)) PlayEffectAt(EffectMissileBlast, object);
}

struct CellEntry {
    int16_t index;      // slot of the object entered
    CellEntry* next;
};

CellEntry* CollisionGrid[GridColumns][GridRows];   // list heads; empty between passes
CellEntry entryPool[EntryPoolSize];                // the entries of the current pass
int entriesUsed;                                   // entries of the pool handed out this pass

int CellOf(int16_t coordinate) { return uint16_t(coordinate) >> CellShift; }

void ClearGrid() {
    for (auto& column : CollisionGrid)
        for (CellEntry*& head : column) head = nullptr;
    entriesUsed = 0;
}
}  // namespace

void AddToCell(int column, int row, int16_t index) {
    assert(column >= 0 && column < GridColumns && row >= 0 && row < GridRows &&
           "an object entered outside the collision grid (onScreen set for a square off the screen)");
    CellEntry*& head = CollisionGrid[column][row];
    if (head && head->index == index) return;
    assert(entriesUsed < EntryPoolSize && "more than four cell entries per object");
    CellEntry& entry = entryPool[entriesUsed++];
    entry.index = index;
    entry.next = head;
    head = &entry;
}

void TestPair(GameObject& a, GameObject& b) {
    // An entry stands for the object that was in the slot when the grid was built.
    if (releasedMark[ObjectIndex(a)] || releasedMark[ObjectIndex(b)]) return;
    if (!(a.flags & inUse) || !(b.flags & inUse)) return;

    const int16_t ha = a.sprite->halfSize, xa = a.screenX, ya = a.screenY;
    const int16_t hb = b.sprite->halfSize, xb = b.screenX, yb = b.screenY;
    if (int16_t(xa + ha) < int16_t(xb - hb) || int16_t(xa - ha) > int16_t(xb + hb) ||
        int16_t(ya + ha) < int16_t(yb - hb) || int16_t(ya - ha) > int16_t(yb + hb))
        return;

    GameObject* low = &a;
    GameObject* high = &b;
    if (low->collisionClass > high->collisionClass) std::swap(low, high);
    if (low->collisionClass == ClassNone) return;
    if (low->collisionClass == ClassPowerUp && high->collisionClass == ClassPowerUp) return;

    if (low->collisionClass == ClassProjectile && high->collisionClass == ClassShip &&
        ObjectIndex(*high) != low->owner) {
        BlastIfMissile(*low);
        ReleaseObject(*low);
        DestroyShip(*high);
    }
    if (low->collisionClass == ClassProjectile && high->collisionClass == ClassProjectile &&
        low->owner != high->owner) {
        BlastIfMissile(*low);
        BlastIfMissile(*high);
        ReleaseObject(*low);
        ReleaseObject(*high);
    }
    if (low->collisionClass == ClassPowerUp && high->collisionClass == ClassShip) PickUp(*high, *low);
}

void CollisionPass() {
    ClearGrid();
    std::memset(releasedMark, 0, sizeof releasedMark);

    constexpr uint8_t taking = inUse | onScreen | collidable;
    for (int slot = 0; slot < ObjectSlots; ++slot) {
        const GameObject& object = ObjectTable[slot];
        if ((object.flags & taking) != taking || object.height != 0) continue;
        const int16_t h = object.sprite->halfSize;
        const int16_t x = object.screenX;
        const int16_t y = object.screenY;
        const int16_t left = int16_t(x - h), right = int16_t(x + h);
        const int16_t top = int16_t(y - h), bottom = int16_t(y + h);
        AddToCell(CellOf(left), CellOf(top), int16_t(slot));
        AddToCell(CellOf(left), CellOf(bottom), int16_t(slot));
        AddToCell(CellOf(right), CellOf(top), int16_t(slot));
        AddToCell(CellOf(right), CellOf(bottom), int16_t(slot));
    }

    for (auto& column : CollisionGrid)
        for (CellEntry* head : column)
            for (CellEntry* p = head; p; p = p->next)
                for (CellEntry* q = p->next; q; q = q->next) TestPair(ObjectTable[p->index], ObjectTable[q->index]);

    ClearGrid();
}
