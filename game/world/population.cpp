// game/world/population.cpp -- the objects a level starts with: the built-in set (four
// ships, sixteen power-ups in fixed places, twenty random power-ups on the ships) or the
// one of the level's data file, and the player's ship lifted into the air.
#include <algorithm>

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
static_assert(DataShipSprites <= ShipTilesDrawn, "a data file's ship sprites lie within ShipTilesDrawn");
static_assert(DataIdle == Idle && DataTurret == Turret && DataOrbitOrigin == OrbitOrigin &&
              DataOrbitFirstShip == OrbitFirstShip, "a data file's behaviours are the world's");
static_assert(MaxDataObjects < ObjectSlots - 1, "the data file's objects leave slots free");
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
// A power-up of that kind (RandomPowerUp: one drawn now, after its heading) in slot `slot`,
// copied from the player's ship.
void PlacePowerUp(int slot, WorldCoord x, WorldCoord y, int16_t kind) {
    GameObject& p = PlaceCopy(slot, ObjectTable[0], nullptr);
    p.posX = x;
    p.posY = y;
    p.heading = Angle(RandomBelow(256));
    p.behaviour = Spin;
    p.aux = kind == RandomPowerUp ? uint8_t(RandomBelow(PowerUpKinds)) : uint8_t(kind);
    p.sprite->bitmap = TileOf(PowerUpSheet, p.aux);
    p.radarColour = 14;
    p.collisionClass = ClassPowerUp;
}

// The data file's objects: the ships from slot 1 in file order, the power-ups after them,
// then the power-ups thrown onto the ships, round by round (in each round every ship that
// still has one to come, in file order), as the built-in set throws its twenty.
void PopulateFromData(const LevelData& data) {
    int slot = 1;
    for (const DataShip& s : data.ships) {
        GameObject& ship = PlaceCopy(slot++, ObjectTable[0], TileOf(ShipSheet, s.sprite));
        ship.posX = s.posX;
        ship.posY = s.posY;
        ship.heading = s.heading;
        ship.behaviour = s.behaviour;
    }
    for (const DataPowerUp& p : data.powerUps) PlacePowerUp(slot++, p.posX, p.posY, p.kind);

    int rounds = 0;
    for (const DataShip& s : data.ships) rounds = std::max(rounds, int(s.thrown));
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < data.ships.size(); ++i) {
            if (data.ships[i].thrown <= round) continue;
            const uint8_t kind = uint8_t(RandomBelow(PowerUpKinds));
            SpawnPowerUp(ObjectTable[1 + i].posX, ObjectTable[1 + i].posY, kind);
        }
}
}  // namespace

bool LevelHasData;
LevelData LevelPopulation;

void PlacePlayerStart() {
    if (!LevelHasData || !LevelPopulation.hasStart) return;
    GameObject& player = ObjectTable[0];
    player.posX = LevelPopulation.startX;
    player.posY = LevelPopulation.startY;
    player.heading = LevelPopulation.startHeading;
}

void PopulateLevel() {
    if (LevelHasData) {
        PopulateFromData(LevelPopulation);
        ObjectTable[0].height = PlayerStartHeight;
        return;
    }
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

int ComputerShipsLeft() {
    int ships = 0;
    for (int s = 1; s < ObjectSlots; ++s) {
        const GameObject& object = ObjectTable[s];
        if ((object.flags & inUse) && (object.flags & collidable) && object.collisionClass == ClassShip) ++ships;
    }
    return ships;
}
