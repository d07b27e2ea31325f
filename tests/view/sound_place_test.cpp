// tests/view/sound_place_test.cpp -- where the game's effects are heard: panned by the
// place across the turned screen, quieter beyond the screen's edge, silent far away.
#include <gtest/gtest.h>

#include "game/view/sine.h"
#include "game/view/sound.h"
#include "game/world/objects.h"

namespace {
constexpr int32_t Pixel = 256;   // world units

struct PlaceCase {
    const char* name;
    uint8_t heading;          // the player's, who stands at (1000, -2000)
    int32_t dx, dy;           // the sound's offset in pixels
    uint8_t heard;
    int8_t pan;
};

// Heading 0 points along world +x, up the screen; turning right (heading + 64) is world +y,
// the screen's right.
const PlaceCase PlaceCases[] = {
    {"on the ship", 0, 0, 0, 200, 0},
    {"ahead", 0, 90, 0, 200, 0},
    {"to the right", 0, 0, 100, 200, 79},
    {"to the left", 0, 0, -100, 200, -79},
    {"at the right edge", 0, 0, 160, 200, 127},
    {"beyond the right edge: full right, quieter", 0, 0, 288, 100, 127},
    {"turned: world +x is now on the left", 64, 100, 0, 200, -79},
    {"far ahead: much quieter", 0, 1000, 0, 24, 0},
    {"out of hearing", 0, 0, 2300, 0, 127},
};
}  // namespace

TEST(SoundPlace, PanByTheScreenAndFadeBeyondItsEdge) {
    BuildSineTable();
    for (const PlaceCase& c : PlaceCases) {
        SCOPED_TRACE(c.name);
        ObjectTable[0] = GameObject{};
        ObjectTable[0].posX = 1000;
        ObjectTable[0].posY = -2000;
        ObjectTable[0].heading = c.heading;
        uint8_t heard = 0;
        int8_t pan = 0;
        PlaceSound(1000 + c.dx * Pixel, -2000 + c.dy * Pixel, 200, heard, pan);
        EXPECT_EQ(int(heard), int(c.heard));
        EXPECT_EQ(int(pan), int(c.pan));
    }
    ObjectTable[0] = GameObject{};
}
