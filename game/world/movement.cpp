// game/world/movement.cpp -- one fixed simulation step: every live object in slot order
// through height, behaviour, inventory timers, lifetime, reload and position.
#include "game/world/arith.h"
#include "game/world/world.h"

namespace {
constexpr int16_t Gravity = 8;   // taken from climbRate every step in the air
}

uint8_t stepParity;

void UpdateHeight(GameObject& object) {
    if (object.height == 0) return;
    object.climbRate = int16_t(object.climbRate - Gravity);
    object.height = Add32(object.height, object.climbRate);
    if (object.height < 0) object.height = 0;
}

void SimulationStep() {
    stepParity = uint8_t(stepParity + 128);
    for (GameObject& object : ObjectTable) {
        if (!(object.flags & inUse)) continue;
        // An object released part-way (explosion end, lifetime) still finishes the pass.
        UpdateHeight(object);
        RunBehaviour(object);
        TickInventory(object);
        if (object.lifetime != -1) {
            object.lifetime = int16_t(object.lifetime - 1);
            if (object.lifetime == 0 && (object.flags & inUse)) ReleaseObject(object);
        }
        if (object.reload != 0) object.reload = int16_t(object.reload - 1);
        object.posX = Add32(object.posX, object.velX);
        object.posY = Add32(object.posY, object.velY);
    }
}
