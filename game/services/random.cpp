// game/services/random.cpp -- the game's pseudo-random generator and integer square root.
#include "game/services/random.h"
#include "platform/pc/machine.h"
#include "platform/pc/runtime.h"

uint32_t RandomState;

void SeedRandom() {
    const TimeOfDay t = GetTimeOfDay();
    RandomState = (uint32_t(t.seconds * 256 + t.hundredths) << 16) | uint32_t(t.hours * 256 + t.minutes);
}

uint16_t RandomBelow(uint16_t range) {
    if (range == 0) {
        RunError(200);   // division by zero, as the division below would be
    }
    const uint32_t s = RandomState;
    // The middle 16 bits of the state above its low 16 bits.
    const uint32_t t = (((s >> 8) & 0xFFFFu) << 16) | (s & 0xFFFFu);
    const uint32_t next = (t >> 1) + s + 0x361962E9u;
    RandomState = next;
    return uint16_t(uint16_t(next >> 16) % range);
}

uint16_t IntSqrt(uint32_t n) {
    uint16_t root = 0;
    uint32_t remainder = 0;
    uint32_t x = n;
    for (int round = 0; round < 16; ++round) {
        remainder = (remainder << 2) + (x >> 30);
        x <<= 2;
        root = uint16_t(root << 1);
        const uint16_t trial = uint16_t(root * 2 + 1);
        if (remainder >= trial) {
            remainder -= trial;
            root = uint16_t(root + 1);
        }
    }
    return root;
}
