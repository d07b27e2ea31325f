// game/view/sine.cpp -- the sine table, rotated sprites and palette cycling.
#include "game/view/sine.h"
#include <cmath>

int32_t SineTable[256];

void BuildSineTable() {
    for (int i = 0; i < 256; ++i)
        SineTable[i] = int32_t(std::lround(std::sin(i * M_PI / 128.0) * 65536.0));
}
