// game/view/sine.h -- the sine table, rotated sprites and palette cycling.
#pragma once
#include <cstdint>
#include "game/world/objects.h"

extern int32_t SineTable[256];   // 16.16: entry i = round(65536 * sin(2 pi i / 256))

void BuildSineTable();
inline int32_t SineOf(int a) { return SineTable[uint8_t(a)]; }
inline int32_t CosineOf(int a) { return SineTable[uint8_t(a + 64)]; }

// Draws the sprite's bitmap into drawTarget centred on (x, y) (its pixel (8, 8) at the
// centre), turned counter-clockwise by a and magnified by scale / 65536, over the square
// of 2 * halfSize + 1 pixels; colour 0 is transparent. No clipping: the square must lie
// inside the frame. scale must be at least 2.
void DrawRotatedSprite(int16_t x, int16_t y, Angle a, const SpriteRef& sprite);

extern uint8_t cycleCountdown;    // ticks to skip before the next cycling step
extern uint8_t slowCycleToggle;   // flips at every cycling step

// The game's tick hook: counts FrameTickCounter and, every 14th tick, turns the colour
// runs 224..231 and 232..239 (and every second time 240..243, 244..247, 248..251) of
// LevelPalette by one step and sends colours 224..255 to the DAC.
void PaletteCycleTick();
// Moves entries first .. first + n of LevelPalette (n + 1 entries) down by one, the
// lowest wrapping to the top.
void RotatePaletteRange(uint8_t first, uint8_t n);
