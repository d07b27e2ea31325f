// game/world/behaviour.cpp -- what every object does on its own in one step: the player's
// keys, the turret, the orbits, the spin, the explosion and the AutoStop braking.
#include <cmath>
#include <numbers>
#include "game/services/keyboard.h"
#include "game/shell/keymap.h"
#include "game/view/sine.h"
#include "game/view/sound.h"
#include "game/view/tilesheet.h"
#include "game/world/arith.h"
#include "game/world/world.h"

namespace {
// Keys with fixed scan codes, outside the key mapping.
constexpr uint8_t KeyTab = 15;     // fast stop
constexpr uint8_t KeyUp = 72;      // cancels braking
constexpr uint8_t KeyLeft = 75;    // cancels braking
constexpr uint8_t KeyRight = 77;   // cancels braking

bool Held(uint8_t scanCode) { return KeyState[scanCode]; }

// An arctangent in radians as an Angle-sized number (256 per turn), not yet rounded.
double AngleSteps(double radians) { return radians * 256.0 / (2.0 * std::numbers::pi); }

// Rounded to the nearest whole number, halves away from zero, then modulo 256.
Angle RoundToAngle(double steps) { return Angle(int32_t(std::lround(steps))); }

//-----------------------------------------------------------------------------
// Behaviours
//-----------------------------------------------------------------------------
void RunPlayerControl(GameObject& object) {
    if (Held(KeyMap.thrust)) Thrust(object, 4);
    if (Held(KeyMap.turnLeft)) object.heading = Angle(object.heading - 1);
    if (Held(KeyMap.turnRight)) object.heading = Angle(object.heading + 1);
    if (Held(KeyMap.shoot)) FireWeapon(object, WeaponGun);
    if (Held(KeyMap.missile)) FireWeapon(object, WeaponMissile);
    if (Held(KeyMap.jump)) StartJump(object);
    if (Held(KeyMap.autoStop)) EngageAutoStop(object);
    if (Held(KeyTab)) {
        if (object.speed != 0 || object.velX != 0 || object.velY != 0) PlayEffectAt(EffectFastStop, object);
        object.speed = 0;
        object.velX = 0;
        object.velY = 0;
    }
}

void RunBraking(GameObject& object) {
    if (object.speed < 4 || Held(KeyLeft) || Held(KeyRight) || Held(KeyUp)) {
        object.behaviour = int8_t(object.aux);
        return;
    }
    // Aim opposite to the motion.
    const double vx = object.velX == 0 ? 1.0 : double(object.velX);
    const double vy = double(object.velY);
    int t = RoundToAngle(AngleSteps(std::atan(vy / vx)) + 128.0);
    if (object.velX < 0) t = Angle(t + 128);

    // Compared as plain numbers: the turn may go the long way round.
    const int h = object.heading;
    if (h + 2 <= t)
        object.heading = Angle(h + 2);
    else if (h - 2 >= t)
        object.heading = Angle(h - 2);
    else if (h + 1 <= t)
        object.heading = Angle(h + 1);
    else if (h - 1 >= t)
        object.heading = Angle(h - 1);
    else
        Thrust(object, 4);
}

void RunTurret(GameObject& object) {
    // Face directly away from the player (slot 0, released or not).
    const int t = Angle(HeadingToward(object, ObjectTable[0]) + 128);
    const int h = object.heading;
    if (t - h > 0 || h - t > 128)
        object.heading = Angle(h + 1);
    else if (h != t)
        object.heading = Angle(h - 1);
    if (object.heading == t) FireWeapon(object, WeaponGun);
}

void RunOrbitOrigin(GameObject& object) {
    object.heading = Angle(object.heading + 1);
    object.posX = CosineOf(object.heading) / 4;
    object.posY = SineOf(object.heading) / 4;
}

void RunOrbitFirstShip(GameObject& object) {
    object.heading = Angle(object.heading - 1);
    object.posX = Add32(CosineOf(object.heading) / 8, ObjectTable[1].posX);
    object.posY = Add32(SineOf(object.heading) / 8, ObjectTable[1].posY);
}

void RunSpin(GameObject& object) { object.heading = Angle(object.heading + 1); }

void RunExplode(GameObject& object) {
    object.aux = uint8_t(object.aux + 1);
    if (object.aux % 4 != 0) return;
    object.sprite->bitmap = TileOf(WeaponSheet, ExplosionFrameBase + object.aux / 4);
    if (object.aux > ExplosionLastAux) ReleaseObject(object);
}
}  // namespace

void RunBehaviour(GameObject& object) {
    switch (object.behaviour) {
    case PlayerControl: RunPlayerControl(object); break;
    case Turret: RunTurret(object); break;
    case OrbitOrigin: RunOrbitOrigin(object); break;
    case OrbitFirstShip: RunOrbitFirstShip(object); break;
    case Spin: RunSpin(object); break;
    case Explode: RunExplode(object); break;
    case Braking: RunBraking(object); break;
    default: break;   // Idle, and every value without a behaviour
    }
}

Angle HeadingToward(const GameObject& from, const GameObject& to) {
    int32_t dx = Sub32(from.posX, to.posX);
    const int32_t dy = Sub32(from.posY, to.posY);
    if (dx == 0) dx = 1;
    double r = AngleSteps(std::atan(double(dy) / double(dx)));
    if (dx > 0) r += 128.0;
    return RoundToAngle(r);
}

void StartJump(GameObject& object) {
    if (object.height > 0) return;
    if (!RemoveItem(object, Jump)) return;
    object.climbRate = 683;
    object.height = 256;
    PlayEffectAt(EffectJumpTakeOff, object);
}

void EngageAutoStop(GameObject& object) {
    if (object.speed < 4) return;
    if (!FindItem(object.inventory, AutoStop)) return;
    object.aux = uint8_t(object.behaviour);
    object.behaviour = Braking;
    PlayEffectAt(EffectAutoStop, object);
}
