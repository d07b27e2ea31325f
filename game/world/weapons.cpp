// game/world/weapons.cpp -- thrust with its exhaust trail, firing, and the projectiles
// with their spread and double-fire splits.
#include "game/services/random.h"
#include "game/shell/options.h"
#include "game/view/sine.h"
#include "game/view/sound.h"
#include "game/view/tilesheet.h"
#include "game/world/arith.h"
#include "game/world/world.h"

namespace {
constexpr int16_t ReloadGun = 25;          // steps after an ordinary shot
constexpr int16_t ReloadRapid = 10;        // ... with RapidFire or the -R option
constexpr int16_t ReloadMissile = 35;      // steps after a missile
constexpr int32_t ShotSpeed = 384;         // launch speed, added to the firer's velocity
constexpr int16_t ShotLifetime = 420;      // steps
constexpr uint8_t ShotRadarColour = 12;
constexpr int SpreadHalfAngle = 16;        // Angle steps either side
constexpr int DoubleFireTurn = 90;         // direction of the side offset from the angle
constexpr int32_t DoubleFireOffset = 1024; // world units each way
constexpr int32_t ExhaustSpeed = 128;      // added to the ship's velocity
constexpr uint8_t ExhaustRadarColour = 8;

// A point on the heading line: offsets in pixels, positive behind the object.
void PointBehind(const GameObject& object, int8_t offset1, int8_t offset2, WorldCoord& x, WorldCoord& y) {
    const int32_t cosH = CosineOf(object.heading);
    const int32_t sinH = SineOf(object.heading);
    // Both offsets are subtracted along the heading, so negative ones lie ahead. The player's gun
    // offsets -7 and 0 give a point 7 pixels in front, the exhaust offsets 0 and 6 one 6 pixels
    // behind.
    x = Sub32(Sub32(object.posX, Scaled8(offset1, cosH)), Scaled8(offset2, cosH));
    y = Sub32(Sub32(object.posY, Scaled8(offset1, sinH)), Scaled8(offset2, sinH));
}

void MakeExhaustParticle(const GameObject& ship) {
    const int slot = FindFreeSlot();
    if (slot < 0) return;
    GameObject& p = ObjectTable[slot];
    CopyObjectBody(ship, p);
    p.owner = 255;
    // The copy brings the ship's flags along; inUse must survive to keep the slot taken, while
    // clearing collidable keeps the particle out of the collision grid.
    p.flags = uint8_t((p.flags & ~(onScreen | collidable)) | particle);
    PointBehind(ship, ship.exhaustOffset1, ship.exhaustOffset2, p.posX, p.posY);
    p.lifetime = int16_t(60 + RandomBelow(30));
    p.sprite = NewSpriteRef();
    p.sprite->halfSize = 1;
    p.aux = uint8_t(32 + RandomBelow(10));
    p.speed = ExhaustSpeed;
    // Opposite to the ship's heading, give or take 22 steps, wrapping at 256. For heading 192 the
    // middle is 320 - 256 = 64, so the range is 42..86.
    p.heading = Angle(ship.heading + RandomBelow(45) - 22 + 128);
    p.radarColour = ExhaustRadarColour;
    p.velX = Add32(ship.velX, Scaled16(ExhaustSpeed, CosineOf(p.heading)));
    p.velY = Add32(ship.velY, Scaled16(ExhaustSpeed, SineOf(p.heading)));
    // The ship's own velocity is part of the sum, so the speed is taken again from the result.
    p.speed = SpeedOf(p.velX, p.velY);
    p.behaviour = Idle;
    p.collisionClass = ClassNone;
}

bool Holds(const GameObject& object, PowerUpKind kind) {
    return FindItem(object.inventory, uint8_t(kind)) != nullptr;
}
}  // namespace

// Adds to the velocity along the heading without replacing it, so a turned ship keeps drifting the
// old way until thrust cancels it. Speed is then derived from the new velocity.
void Thrust(GameObject& ship, int32_t amount) {
    if (Holds(ship, EngineBoost)) amount = Mul32(amount, 2);
    ship.velX = Add32(ship.velX, Scaled16(amount, CosineOf(ship.heading)));
    ship.velY = Add32(ship.velY, Scaled16(amount, SineOf(ship.heading)));
    ship.speed = SpeedOf(ship.velX, ship.velY);
    // SimulationStep adds 128 to this byte, so it alternates between 0 and 128 and a ship
    // thrusting continuously leaves a particle every second step.
    if (stepParity != 0) return;
    MakeExhaustParticle(ship);
}

// The reload is set before any slot is searched for, so a shot costs its full reload even when the
// table has no room for it. SimulationStep counts the reload down.
void FireWeapon(GameObject& ship, uint8_t weapon) {
    if (ship.reload > 0) return;
    const bool rapid = Holds(ship, RapidFire) || RapidFireOption;
    if (weapon != WeaponGun)
        ship.reload = ReloadMissile;
    else
        ship.reload = rapid ? ReloadRapid : ReloadGun;

    uint8_t mode = 0;
    if (Holds(ship, SpreadFire)) mode += FireSpread;
    if (Holds(ship, DoubleFire)) mode += FireDouble;
    // Spread and double fire apply to the gun alone; another weapon sends a single shot whatever
    // the ship holds.
    if (weapon != WeaponGun) mode = 0;
    PlayFireEffect(ship, weapon, mode, rapid);

    WorldCoord x, y;
    PointBehind(ship, ship.gunOffset1, ship.gunOffset2, x, y);
    SpawnShot(ship, x, y, ship.heading, mode, weapon);
}

// Each split strips its own bit from the mode and calls again, so the recursion ends at mode 0,
// where one shot is made. With both bits set, angle 192 becomes 176 and 208, and each of these
// becomes a side-by-side pair: four shots.
void SpawnShot(GameObject& firer, WorldCoord x, WorldCoord y, Angle angle, uint8_t mode, uint8_t weapon) {
    if (mode & FireSpread) {
        const uint8_t rest = uint8_t(mode & ~FireSpread);
        SpawnShot(firer, x, y, Angle(angle - SpreadHalfAngle), rest, weapon);
        SpawnShot(firer, x, y, Angle(angle + SpreadHalfAngle), rest, weapon);
        return;
    }
    if (mode & FireDouble) {
        const uint8_t rest = uint8_t(mode & ~FireDouble);
        const Angle s = Angle(angle + DoubleFireTurn);
        // The side direction follows the angle passed in, so after a spread each pair is offset
        // relative to its own turned angle.
        x = Add32(x, Scaled16(DoubleFireOffset, CosineOf(s)));
        y = Add32(y, Scaled16(DoubleFireOffset, SineOf(s)));
        SpawnShot(firer, x, y, angle, rest, weapon);
        // From the moved point back across to the other side.
        x = Sub32(x, Scaled16(2 * DoubleFireOffset, CosineOf(s)));
        y = Sub32(y, Scaled16(2 * DoubleFireOffset, SineOf(s)));
        SpawnShot(firer, x, y, angle, rest, weapon);
        return;
    }

    // Every single shot looks for its own slot, so a nearly full table may drop part of a volley.
    const int slot = FindFreeSlot();
    if (slot < 0) return;
    GameObject& shot = ObjectTable[slot];
    // Height and climbRate come along with the body: a shot fired in the air falls like its firer,
    // and CollisionPass leaves it out until its height is 0.
    CopyObjectBody(firer, shot);
    // TestPair compares this with the ship's slot and with other shots' owners, so a shot passes
    // through its firer and through shots from the same ship.
    shot.owner = ObjectIndex(firer);
    shot.flags = uint8_t(shot.flags & ~onScreen);
    shot.posX = x;
    shot.posY = y;
    shot.heading = angle;
    shot.lifetime = ShotLifetime;
    shot.sprite = NewSpriteRef();
    // The weapon number doubles as the tile number, and IsMissile recognises a missile by this
    // very bitmap.
    shot.sprite->bitmap = TileOf(WeaponSheet, weapon);
    shot.speed = ShotSpeed;
    shot.behaviour = Idle;
    shot.radarColour = ShotRadarColour;
    shot.velX = Add32(firer.velX, Scaled16(ShotSpeed, CosineOf(angle)));
    shot.velY = Add32(firer.velY, Scaled16(ShotSpeed, SineOf(angle)));
    shot.speed = SpeedOf(shot.velX, shot.velY);
    // With onScreen cleared above, collidable alone does not enter the shot in the grid;
    // CollisionPass wants both bits.
    shot.flags = uint8_t(shot.flags | collidable);
    shot.collisionClass = ClassProjectile;
}
