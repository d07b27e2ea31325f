// tests/view/sound_place_test.cpp -- where the game's effects are heard: panned by the
// place across the turned screen, quieter with the distance from the player's ship (full
// within 64 pixels, then 64 / distance), silent far away.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/services/random.h"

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
    {"near the ship: full", 0, 0, 60, 200, 47},
    {"near the ship, diagonally: full", 0, 45, -45, 200, -35},
    {"ahead", 0, 90, 0, 142, 0},
    {"to the right", 0, 0, 100, 128, 79},
    {"to the left", 0, 0, -100, 128, -79},
    {"twice as far: half", 0, 0, 200, 64, 127},
    {"at the right edge", 0, 0, 160, 80, 127},
    {"diagonally, 100 away", 0, 60, 80, 128, 63},
    {"beyond the right edge: the pan's end, quieter", 0, 0, 288, 44, 127},
    {"turned: world +x is now on the left", 64, 100, 0, 128, -79},
    {"far ahead: much quieter", 0, 1000, 0, 12, 0},
    {"at the edge of hearing", 0, 2048, 0, 6, 0},
    {"out of hearing", 0, 0, 2300, 0, 127},
    {"out of hearing, diagonally", 0, 1500, 1500, 0, 127},
};
}  // namespace

TEST(SoundPlace, PanByTheScreenAndFadeWithTheDistanceFromTheShip) {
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

// Each instance's variation: within -1 .. +1 dB and 970 .. 1030 per mille, spread over the
// range, the same series from the same start, and never a draw from the game's random
// numbers.
TEST(SoundVariation, SmallSpreadFromTheSoundsOwnSourceNotTheGames) {
    RandomState = 12345;
    uint16_t lowest = 2000, highest = 0;
    uint8_t quietest = 255, loudest = 0;
    std::vector<uint16_t> series;
    for (int i = 0; i < 400; ++i) {
        uint8_t volume = 200;
        uint16_t pitch = 0;
        VaryInstance(volume, pitch);
        lowest = std::min(lowest, pitch);
        highest = std::max(highest, pitch);
        quietest = std::min(quietest, volume);
        loudest = std::max(loudest, volume);
        series.push_back(pitch);
    }
    EXPECT_EQ(RandomState, 12345u) << "the variation drew on the game's random numbers";
    EXPECT_GE(lowest, 970);
    EXPECT_LE(highest, 1030);
    EXPECT_LE(lowest, 975);
    EXPECT_GE(highest, 1025);
    // 200 at -1 dB is 178, at +1 dB 224.
    EXPECT_GE(quietest, 178);
    EXPECT_LE(loudest, 225);
    EXPECT_LE(quietest, 182);
    EXPECT_GE(loudest, 220);
    // Not one value over and over.
    size_t changes = 0;
    for (size_t i = 1; i < series.size(); ++i) changes += series[i] != series[i - 1];
    EXPECT_GT(changes, series.size() * 9 / 10);
    // A full volume stays full.
    uint8_t full = 255;
    uint16_t pitch = 0;
    for (int i = 0; i < 50; ++i) VaryInstance(full = 255, pitch);
    EXPECT_GE(full, 227);
}
