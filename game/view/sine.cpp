// game/view/sine.cpp -- the sine table, rotated sprites and palette cycling.
//
// Index
//   [SECTION] Sine table
//   [SECTION] Rotated sprites
//   [SECTION] Palette cycling (the 240 Hz tick hook)
#include "game/view/sine.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/shell/level.h"
#include "game/shell/mainloop.h"
#include "gfx/palette.h"
#include "gfx/screen.h"
#include "game/view/mapgeometry.h"
#include "game/view/view.h"

#ifndef VW_CHECK_BOUNDS
#define VW_CHECK_BOUNDS 0
#endif

//-----------------------------------------------------------------------------
// [SECTION] Sine table
//-----------------------------------------------------------------------------
int32_t SineTable[256];

void BuildSineTable() {
    for (int i = 0; i < 256; ++i)
        SineTable[i] = int32_t(std::lround(std::sin(i * M_PI / 128.0) * 65536.0));
}

//-----------------------------------------------------------------------------
// [SECTION] Rotated sprites
//-----------------------------------------------------------------------------
// The square of (2h + 1) x (2h + 1) screen pixels around (x, y) is mapped back into the
// bitmap: screen offset (c, r) lands on bitmap position (u, v) = (c*cs - r*sn, c*sn + r*cs)
// in 16.16, with the bitmap's pixel (8, 8) at the centre. u and v are carried by additions;
// all of it is 32-bit arithmetic that wraps, as the closed form does.
void DrawRotatedSprite(int16_t x, int16_t y, Angle a, const SpriteRef& sprite) {
    const int32_t h = sprite.halfSize;
    const int32_t s = sprite.scale;
    assert(s >= 2 && "DrawRotatedSprite: a scale below 2 overflows the step division");
#if VW_CHECK_BOUNDS
    if (x - h < 0 || x + h > 319 || y - h < 0 || y + h > 199 || drawTarget == nullptr) {
        std::fprintf(stderr, "DrawRotatedSprite: square of half size %d at (%d, %d) leaves the frame\n",
                     int(h), int(x), int(y));
        std::fflush(stderr);
        std::abort();
    }
#endif
    // Bitmap pixels spanned by one screen pixel, 16.16 (64-bit dividend, quotient kept in 32).
    const uint32_t cs = uint32_t(int32_t((int64_t(CosineOf(a)) * 65536) / s));
    const uint32_t sn = uint32_t(int32_t((int64_t(SineOf(a)) * 65536) / s));

    // Position of the square's top-left pixel (c = r = -h).
    const uint32_t mh = uint32_t(-h);
    uint32_t rowU = mh * cs - mh * sn;
    uint32_t rowV = mh * sn + mh * cs;
    const uint8_t* bitmap = sprite.bitmap;
    uint8_t* row = drawTarget + (y - h) * rowWidth + (x - h);
    for (int32_t r = -h; r <= h; ++r) {
        uint32_t u = rowU;
        uint32_t v = rowV;
        for (int32_t c = 0; c <= 2 * h; ++c) {
            // Integer parts rounded toward minus infinity (arithmetic shift), then +8.
            const uint32_t sx = uint32_t((int32_t(u) >> 16) + 8);
            const uint32_t sy = uint32_t((int32_t(v) >> 16) + 8);
            if (sx <= 15 && sy <= 15) {
                const uint8_t texel = bitmap[sy * 16 + sx];
                if (texel != 0)
                    row[c] = texel;
            }
            u += cs;
            v += sn;
        }
        rowU -= sn;
        rowV += cs;
        row += rowWidth;
    }
}

// The same at k times the resolution: the HD pixel at offset (C, R) from (k x, k y) maps
// to (floor((C cs - R sn) / k), floor((C sn + R cs) / k)), so that offsets that are
// multiples of k land where the frame's pixels do. Worked in 64 bits (the frame's 32-bit
// sums never wrap at the game's scales, so both agree there).
void DrawRotatedSpriteAt(int k, uint8_t* target, int pitch, int16_t x, int16_t y, uint8_t a, int16_t halfSize,
                         int32_t scale, const uint8_t* bitmap) {
    DrawRotatedSpriteAtWith(BestMapPath(), k, target, pitch, x, y, a, halfSize, scale, bitmap);
}

void DrawRotatedSpriteAtWith(MapPath path, int k, uint8_t* target, int pitch, int16_t x, int16_t y, uint8_t a,
                             int16_t halfSize, int32_t scale, const uint8_t* bitmap) {
    assert(k >= 1 && scale >= 2 && "DrawRotatedSpriteAt: a factor of at least 1 and a scale of at least 2");
    const int64_t cs = int32_t((int64_t(CosineOf(a)) * 65536) / scale);
    const int64_t sn = int32_t((int64_t(SineOf(a)) * 65536) / scale);
    // The vector path's 32-bit sums hold for squares up to 128 pixels (the game's are at
    // most 37) at any scale of at least 1/2.
    if (path == MapPath::Avx512 && MapPathAvailable(path) && k * (2 * int64_t(halfSize) + 1) <= 128 &&
        std::abs(cs) <= 131072 && std::abs(sn) <= 131072) {
        mapview::DrawRotatedSpriteAtAvx512(k, target, pitch, x, y, int32_t(cs), int32_t(sn), halfSize, bitmap);
        return;
    }
    const int64_t first = -int64_t(halfSize) * k;
    const int64_t last = int64_t(halfSize) * k + k - 1;
    // floor(n / k) and the remainder, for n and for the steps cs and sn.
    struct Split {
        int64_t quotient, rest;
    };
    const auto split = [k](int64_t n) {
        int64_t q = n / k, r = n % k;
        if (r < 0) {
            q -= 1;
            r += k;
        }
        return Split{q, r};
    };
    const Split stepU = split(cs), stepV = split(sn);
    for (int64_t r = first; r <= last; ++r) {
        uint8_t* row = target + (int64_t(y) * k + r) * pitch + int64_t(x) * k;
        // u = floor((c cs - r sn) / k) and v = floor((c sn + r cs) / k), carried along c.
        Split u = split(first * cs - r * sn);
        Split v = split(first * sn + r * cs);
        for (int64_t c = first; c <= last; ++c) {
            const int64_t sx = (u.quotient >> 16) + 8;
            const int64_t sy = (v.quotient >> 16) + 8;
            if (uint64_t(sx) <= 15 && uint64_t(sy) <= 15) {
                const uint8_t texel = bitmap[sy * 16 + sx];
                if (texel != 0)
                    row[c] = texel;
            }
            u.quotient += stepU.quotient;
            u.rest += stepU.rest;
            if (u.rest >= k) {
                u.rest -= k;
                ++u.quotient;
            }
            v.quotient += stepV.quotient;
            v.rest += stepV.rest;
            if (v.rest >= k) {
                v.rest -= k;
                ++v.quotient;
            }
        }
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Palette cycling (the 240 Hz tick hook)
//-----------------------------------------------------------------------------
uint8_t cycleCountdown;
uint8_t slowCycleToggle;

void RotatePaletteRange(uint8_t first, uint8_t n) {
    assert(LevelPalette != nullptr && "RotatePaletteRange: the level palette is not loaded");
    assert(first + n <= 255 && "RotatePaletteRange: the run passes colour 255");
    uint8_t* entry = LevelPalette + 3 * first;
    const uint8_t red = entry[0];
    const uint8_t green = entry[1];
    const uint8_t blue = entry[2];
    for (int k = 0; k < n; ++k) {
        entry[3 * k + 0] = entry[3 * k + 3];
        entry[3 * k + 1] = entry[3 * k + 4];
        entry[3 * k + 2] = entry[3 * k + 5];
    }
    entry[3 * n + 0] = red;
    entry[3 * n + 1] = green;
    entry[3 * n + 2] = blue;
}

void PaletteCycleTick() {
    FrameTickCounter = uint16_t(FrameTickCounter + 1);
    if (cycleCountdown != 0) {
        cycleCountdown = uint8_t(cycleCountdown - 1);
        return;
    }
    RotatePaletteRange(224, 7);
    RotatePaletteRange(232, 7);
    slowCycleToggle = uint8_t(slowCycleToggle ^ 1);
    if (slowCycleToggle == 1) {
        RotatePaletteRange(240, 3);
        RotatePaletteRange(244, 3);
        RotatePaletteRange(248, 3);
    }
    // Colours 224..255 (entries 224..255 start at byte 672); 252..255 go along unmoved.
    SetPalette(224, 32, LevelPalette + 3 * 224);
    cycleCountdown = 13;
}
