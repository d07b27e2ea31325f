// game/view/projection.cpp -- where every live object falls on the turned and scaled
// screen, how large it is drawn, and whether its whole square is on the screen.
//
// The player's ship (slot 0) projects to (160, 100) with its heading pointing up the
// screen. An object's display scale is 65536 + its height - the player's height (16.16).
// The widths of every step below are part of the result: 64-bit products, arithmetic
// shifts that keep the low 32 bits, 32-bit products with the scale, unsigned range tests.
#include <algorithm>
#include <cstdint>

#include "game/view/sine.h"
#include "game/view/view.h"
#include "game/world/objects.h"

int32_t viewScale;

namespace {

// About 65536 / (8 * sqrt 2): turns max(|sin|, |cos|) of (turn + 45 degrees) into half
// the width of a turned 16-pixel bitmap.
constexpr uint32_t HalfSizeDivisor = 5792;

int32_t Magnitude(int32_t value) { return value < 0 ? -value : value; }

// One screen coordinate of an offset: (term >> 24) * scale >> 16, with the term an exact
// 64-bit value, the first shift keeping the low 32 bits, the product kept to 32 bits.
int32_t ScreenOffset(int64_t term, int32_t scale) {
    const uint32_t pixels = uint32_t(term >> 24);
    const int32_t product = int32_t(pixels * uint32_t(scale));
    return product >> 16;
}

}  // namespace

int16_t HalfSizeFor(uint8_t turn, int32_t scale) {
    const uint32_t m = uint32_t(std::max(Magnitude(SineOf(turn + 32)), Magnitude(SineOf(turn + 96))));
    const uint32_t factor = m / HalfSizeDivisor + 1;
    return int16_t(uint16_t((factor * uint32_t(scale)) >> 16));
}

void ProjectObjects() {
    const GameObject& player = ObjectTable[0];
    const Angle h = player.heading;
    const int32_t qx = player.posX;
    const int32_t qy = player.posY;
    const int32_t playerHeight = player.height;

    const Angle a = uint8_t(64 - h);
    const int64_t ns = -int64_t(SineOf(a));     // -cos h
    const int64_t nc = -int64_t(CosineOf(a));   // -sin h

    viewScale = int32_t(uint32_t(65536) - uint32_t(playerHeight));

    for (GameObject& object : ObjectTable) {
        if ((object.flags & inUse) == 0)
            continue;
        object.flags = uint8_t(object.flags & ~onScreen);

        SpriteRef& sprite = *object.sprite;
        sprite.scale = int32_t(uint32_t(object.height) - uint32_t(playerHeight) + 65536u);
        if ((object.flags & particle) == 0)
            sprite.halfSize = HalfSizeFor(uint8_t(h - object.heading), sprite.scale);

        const int64_t dX = int32_t(uint32_t(object.posX) - uint32_t(qx));
        const int64_t dY = int32_t(uint32_t(object.posY) - uint32_t(qy));

        const int32_t sx = int32_t(uint32_t(ScreenOffset(dX * nc - dY * ns, sprite.scale)) + 160u);
        if (uint32_t(sx) > 319)
            continue;
        object.screenX = int16_t(sx);

        const int32_t sy = int32_t(uint32_t(ScreenOffset(dX * ns + dY * nc, sprite.scale)) + 100u);
        if (uint32_t(sy) > 199)
            continue;
        object.screenY = int16_t(sy);

        // The whole square (centre +- halfSize) inside the frame, tested in 16 bits.
        const int16_t s = sprite.halfSize;
        if (uint16_t(sy + s) <= 199 && uint16_t(sy - s) <= 199 && uint16_t(sx + s) <= 319 &&
            uint16_t(sx - s) <= 319)
            object.flags = uint8_t(object.flags | onScreen);
    }
}
