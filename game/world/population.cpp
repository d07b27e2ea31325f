// game/world/population.cpp -- the built-in set of objects every level starts with: four
// ships, sixteen power-ups in fixed places, twenty random power-ups on the ships, and the
// player's ship lifted into the air.
#include "game/services/random.h"
#include "game/view/tilesheet.h"
#include "game/world/world.h"

namespace {
constexpr int32_t PlayerStartHeight = 32768;   // a 91-step drop onto the map
constexpr WorldCoord PowerUpColumnStep = 4096; // one tile between the power-ups of the column
constexpr int FirstColumnSlot = 7;
constexpr int LastColumnSlot = 20;
constexpr int SpawnRounds = 5;

// A ship slot copied from the player's ship.
struct ShipPlacement {
    WorldCoord posX, posY;
    Angle heading;
    int8_t behaviour;
    int tile;   // ship sheet
};
constexpr ShipPlacement Ships[] = {
    {0, 51200, 192, Idle, 0},         // slot 1
    {0, -51200, 192, Idle, 1},        // slot 2
    {-10240, -10240, 0, Idle, 0},     // slot 3
    {25600, 0, 192, Turret, 0},       // slot 4
};
static_assert(sizeof Ships / sizeof Ships[0] == 4, "ships in slots 1..4");
static_assert([] {
    for (const ShipPlacement& s : Ships)
        if (s.tile >= ShipTilesDrawn) return false;
    return true;
}(), "every ship tile lies within ShipTilesDrawn");

// Makes slot `slot` a copy of `templ` with a new SpriteRef showing `bitmap`. The slots
// are written directly; whatever a slot still held is given back first.
GameObject& PlaceCopy(int slot, const GameObject& templ, const uint8_t* bitmap) {
    GameObject& object = ObjectTable[slot];
    if (object.flags & inUse) ReleaseObject(object);
    CopyObjectBody(templ, object);
    object.sprite = NewSpriteRef();
    object.sprite->bitmap = bitmap;
    return object;
}
}  // namespace

void PopulateLevel() {
    const GameObject& player = ObjectTable[0];
    for (int i = 0; i < 4; ++i) {
        const ShipPlacement& s = Ships[i];
        GameObject& ship = PlaceCopy(1 + i, player, TileOf(ShipSheet, s.tile));
        ship.posX = s.posX;
        ship.posY = s.posY;
        ship.heading = s.heading;
        ship.behaviour = s.behaviour;
    }

    GameObject& jump = PlaceCopy(5, player, TileOf(PowerUpSheet, Jump));
    jump.posX = 0;
    jump.posY = -7680;
    jump.heading = Angle(RandomBelow(256));
    jump.behaviour = Spin;
    jump.aux = Jump;
    jump.radarColour = 14;
    jump.collisionClass = ClassPowerUp;

    GameObject& spread = PlaceCopy(6, jump, TileOf(PowerUpSheet, SpreadFire));
    spread.posY = 7680;
    spread.heading = Angle(RandomBelow(256));
    spread.aux = SpreadFire;

    for (int slot = FirstColumnSlot; slot <= LastColumnSlot; ++slot) {
        const WorldCoord posY = ObjectTable[slot - 1].posY + PowerUpColumnStep;
        GameObject& p = PlaceCopy(slot, ObjectTable[5], nullptr);
        p.posY = posY;
        p.heading = Angle(RandomBelow(256));
        p.aux = uint8_t(RandomBelow(PowerUpKinds));
        p.sprite->bitmap = TileOf(PowerUpSheet, p.aux);
    }

    for (int round = 0; round < SpawnRounds; ++round)
        for (int s = 1; s <= 4; ++s) {
            const uint8_t kind = uint8_t(RandomBelow(PowerUpKinds));
            SpawnPowerUp(ObjectTable[s].posX, ObjectTable[s].posY, kind);
        }

    ObjectTable[0].height = PlayerStartHeight;
}
