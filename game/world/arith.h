// game/world/arith.h -- the 32-bit integer arithmetic of the simulation, as the 386 does
// it: sums and products wrap modulo 2^32, divisions truncate toward zero.
#pragma once
#include <cstdint>
#include "game/services/random.h"

inline int32_t Add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t Sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t Mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// amount x (a 16.16 sine or cosine) / 65536: a velocity or world offset along a direction.
inline int32_t Scaled16(int32_t amount, int32_t sine) { return Mul32(amount, sine) / 65536; }
// pixels x (a 16.16 sine or cosine) / 256: a pixel offset turned into world units.
inline int32_t Scaled8(int32_t pixels, int32_t sine) { return Mul32(pixels, sine) / 256; }

// Integer square root of velX^2 + velY^2, squares and sum taken modulo 2^32.
inline int32_t SpeedOf(int32_t velX, int32_t velY) {
    const uint32_t x = uint32_t(velX);
    const uint32_t y = uint32_t(velY);
    return IntSqrt(x * x + y * y);
}
