// game/world/objects.h -- the object table: 201 slots, slot 0 the player's ship, handed out
// by two searches, filled by copying a template, given back by clearing flags.
#pragma once
#include <cstdint>

using Angle = uint8_t;
using WorldCoord = int32_t;

struct SpriteRef {
    const uint8_t* bitmap;   // 16 x 16 bitmap: tile n of a sheet is sheet + n * 256
    int16_t halfSize;        // half the drawn size; also the collision half-width
    int32_t scale;           // 16.16 display scale, written by projection
};

struct InventoryItem {
    int16_t kind;            // power-up kind 0..6; -1 in the sentinel
    int16_t count;           // steps left (timed kinds) or the amount given; -1 in the sentinel
    InventoryItem* next;
};

struct GameObject {
    SpriteRef* sprite;
    InventoryItem* inventory;   // the slot's sentinel
    uint8_t flags;
    Angle heading;
    WorldCoord posX;
    WorldCoord posY;
    int32_t velX;
    int32_t velY;
    int32_t speed;
    int8_t exhaustOffset1;
    int8_t exhaustOffset2;
    int8_t gunOffset1;
    int8_t gunOffset2;
    int16_t screenX;
    int16_t screenY;
    int16_t reload;
    int16_t lifetime;
    int32_t height;
    int16_t climbRate;
    int8_t behaviour;
    uint8_t aux;
    uint8_t radarColour;
    uint8_t owner;
    uint8_t collisionClass;
};

// flags bits
constexpr uint8_t inUse = 1;
constexpr uint8_t onScreen = 2;
constexpr uint8_t collidable = 4;
constexpr uint8_t particle = 8;

// collisionClass values
constexpr uint8_t ClassNone = 0;
constexpr uint8_t ClassPowerUp = 1;
constexpr uint8_t ClassProjectile = 2;
constexpr uint8_t ClassShip = 3;

constexpr int ObjectSlots = 201;
extern GameObject ObjectTable[ObjectSlots];

int FindFreeSlot();            // lowest free slot in 1..200, or -1
int FindFreeSlotFromBack();    // highest free slot in 200..1, or -1
void CopyObjectBody(const GameObject& source, GameObject& target);   // flags .. collisionClass
SpriteRef* NewSpriteRef();     // a zeroed SpriteRef from the allocator
void ReleaseObject(GameObject& object);
void ReleaseAllObjects();
uint8_t ObjectIndex(const GameObject& object);

// Clears the table, sets up the player's ship in slot 0, gives every slot its sentinel.
void InitObjectTable();

// Released-during-a-pass marks used by the collision pass: a release sets the slot's
// mark; the collision pass clears all marks when it builds its grid.
extern bool releasedMark[ObjectSlots];
