// game/world/destroy.cpp -- a ship hit by a projectile: its slot becomes the explosion, a
// copy of it the wreck, its items power-ups in space, and 43 debris particles fly off.
#include "game/services/random.h"
#include "game/view/sine.h"
#include "game/view/sound.h"
#include "game/view/tilesheet.h"
#include "game/world/arith.h"
#include "game/world/world.h"

namespace {
constexpr int16_t WreckLifetime = 28;     // steps the wreck shows the ship's picture
constexpr int DebrisCount = 43;
constexpr uint8_t PowerUpRadarColour = 14;
constexpr uint8_t DebrisRadarColour = 8;

// The object moves off with the ship's velocity plus its launch speed along its heading.
void Launch(GameObject& object, const GameObject& ship) {
    object.velX = Add32(ship.velX, Scaled16(object.speed, CosineOf(object.heading)));
    object.velY = Add32(ship.velY, Scaled16(object.speed, SineOf(object.heading)));
}

void ScatterInventory(GameObject& ship) {
    while (ship.inventory && ship.inventory->next) {
        const int16_t k = ship.inventory->next->kind;
        const int slot = FindFreeSlot();
        if (slot >= 0) {
            GameObject& p = ObjectTable[slot];
            CopyObjectBody(ship, p);
            p.flags = inUse | collidable;
            p.heading = Angle(RandomBelow(256));
            p.speed = 16 + RandomBelow(64);
            Launch(p, ship);
            p.behaviour = Spin;
            p.aux = uint8_t(k);
            p.lifetime = -1;
            p.sprite = NewSpriteRef();
            p.sprite->bitmap = TileOf(PowerUpSheet, k);
            p.radarColour = PowerUpRadarColour;
            p.collisionClass = ClassPowerUp;
        }
        RemoveItem(ship, uint8_t(k));
    }
}

void MakeDebris(const GameObject& ship) {
    const int slot = FindFreeSlot();
    if (slot < 0) return;
    GameObject& d = ObjectTable[slot];
    CopyObjectBody(ship, d);
    d.owner = 255;
    d.flags = inUse | particle;
    d.sprite = NewSpriteRef();
    d.sprite->halfSize = 1;
    d.aux = uint8_t(4 + 8 * RandomBelow(2));
    d.heading = Angle(RandomBelow(256));
    d.lifetime = int16_t(96 + RandomBelow(96));
    d.speed = 1 + RandomBelow(128);
    Launch(d, ship);
    d.behaviour = Idle;
    d.radarColour = DebrisRadarColour;
    d.collisionClass = ClassNone;
}
}  // namespace

void DestroyShip(GameObject& ship) {
    PlayEffectAt(ObjectIndex(ship) == 0 ? EffectPlayerDestroyed : EffectShipDestroyed, ship);
    ship.behaviour = Idle;
    ship.flags = uint8_t(ship.flags & ~collidable);

    const int wreckSlot = FindFreeSlotFromBack();
    if (wreckSlot >= 0) {
        GameObject& wreck = ObjectTable[wreckSlot];
        CopyObjectBody(ship, wreck);
        wreck.lifetime = WreckLifetime;
        ship.behaviour = Explode;
        // The wreck takes the ship's picture; the slot gets the explosion's.
        wreck.sprite = ship.sprite;
        ship.sprite = NewSpriteRef();
        ship.sprite->bitmap = TileOf(WeaponSheet, ExplosionFirstTile);
        ship.aux = 0;
        ship.flags = uint8_t(ship.flags & ~(onScreen | collidable));
        ship.collisionClass = ClassNone;
        ScatterInventory(ship);
    }

    for (int i = 0; i < DebrisCount; ++i) MakeDebris(ship);
}
