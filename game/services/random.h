// game/services/random.h -- the game's pseudo-random generator and integer square root.
#pragma once
#include <cstdint>

extern uint32_t RandomState;

void SeedRandom();                      // from the time of day
uint16_t RandomBelow(uint16_t range);   // 0 .. range - 1; range is never 0
uint16_t IntSqrt(uint32_t n);
