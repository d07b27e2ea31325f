// game/view/sine.h -- the sine table, rotated sprites and palette cycling.
#pragma once
#include <cstdint>
#include "game/world/objects.h"

extern int32_t SineTable[256];   // 16.16: entry i = round(65536 * sin(2 pi i / 256))

void BuildSineTable();
inline int32_t SineOf(int a) { return SineTable[uint8_t(a)]; }
inline int32_t CosineOf(int a) { return SineTable[uint8_t(a + 64)]; }

// Draws the sprite's bitmap centred on (x, y), turned by a and scaled by its scale.
void DrawRotatedSprite(int16_t x, int16_t y, Angle a, const SpriteRef& sprite);

extern uint8_t cycleCountdown;    // ticks to skip before the next cycling step
extern uint8_t slowCycleToggle;   // flips at every cycling step

void PaletteCycleTick();          // the game's tick hook
void RotatePaletteRange(uint8_t first, uint8_t n);
