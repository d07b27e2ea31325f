// tests/view/projection_test.cpp -- where objects land on the turned screen, their size,
// and the on-screen test.
#include <gtest/gtest.h>

#include "game/view/view.h"
#include "tests/view/view_fixture.h"

using viewtest::PlaceObject;
using viewtest::ResetObjects;
using viewtest::Sprites;

namespace {

// Player at a fixed world point; the test object goes in slot 5.
constexpr WorldCoord Qx = 100000;
// The player stands away from the origin, with one coordinate negative, so only a projection that
// works from the offset to the player gives the expected positions.
constexpr WorldCoord Qy = -50000;

// The scale is 65536 for an object at the player's height and grows or shrinks with the
// difference: 65536 + object height - player height.
struct ProjectionCase {
    const char* what;
    Angle playerHeading;
    int32_t playerHeight;
    int32_t dX, dY;           // the object's offset from the player
    Angle heading;
    int16_t screenX, screenY; // expected (or kept) screen position
    bool onScreen;
    int16_t halfSize;
    int32_t scale;
};

// At scale 65536 a pixel is 256 world units, so 12800 is 50 pixels and lands at 160 + 50 = 210; at
// half scale it is 25. The whole square must fit: with half size 9, x = 310 reaches 319 and
// passes, 311 does not. A position outside the screen is not stored, and x is dealt with before y,
// so at y = 200 the new x is kept but the old y stays.
const ProjectionCase ProjectionCases[] = {
    {"ahead, heading 0", 0, 0, 25600, 0, 0, 160, 0, false, 9, 65536},
    {"right, heading 0", 0, 0, 0, 12800, 0, 210, 100, true, 9, 65536},
    {"left, heading 0", 0, 0, 0, -12800, 0, 110, 100, true, 9, 65536},
    {"behind, heading 0", 0, 0, -12800, 0, 0, 160, 150, true, 9, 65536},
    {"ahead, heading 64 (world +y)", 64, 0, 0, 12800, 64, 160, 50, true, 9, 65536},
    {"right, heading 64 (world -x)", 64, 0, -12800, 0, 64, 210, 100, true, 9, 65536},
    {"ground under a high player", 0, 32768, 0, 12800, 0, 185, 100, true, 4, 32768},
    {"turned 32 under a high player", 0, 32768, 0, 12800, 32, 185, 100, true, 6, 32768},
    {"sx 5 with halfSize 9", 0, 0, 0, -155 * 256, 0, 5, 100, false, 9, 65536},
    {"sx 9 with halfSize 9", 0, 0, 0, -151 * 256, 0, 9, 100, true, 9, 65536},
    {"sx 311 with halfSize 9", 0, 0, 0, 151 * 256, 0, 311, 100, false, 9, 65536},
    {"sx 310 with halfSize 9", 0, 0, 0, 150 * 256, 0, 310, 100, true, 9, 65536},
    {"sx 330 keeps the old position", 0, 0, 0, 170 * 256, 0, 11, 22, false, 9, 65536},
    {"sx -1 keeps the old position", 0, 0, 0, -161 * 256, 0, 11, 22, false, 9, 65536},
    {"sy 200 keeps the old screenY", 0, 0, -100 * 256, 0, 0, 160, 22, false, 9, 65536},
    {"higher than the player", 0, 0, 0, 6400, 0, 160 + 37, 100, true, 13, 98304},
};

}  // namespace

// The player has no offset from itself, no height difference and no turn against the view, so the
// heading must not matter.
TEST(ProjectObjects, PlayerProjectsToTheCentre) {
    for (Angle h : {Angle(0), Angle(1), Angle(100), Angle(255)}) {
        SCOPED_TRACE(int(h));
        ResetObjects();
        PlaceObject(0, Qx, Qy, h);
        ProjectObjects();
        EXPECT_EQ(ObjectTable[0].screenX, 160);
        EXPECT_EQ(ObjectTable[0].screenY, 100);
        EXPECT_EQ(Sprites[0].scale, 65536);
        EXPECT_EQ(Sprites[0].halfSize, 9);
        EXPECT_TRUE(ObjectTable[0].flags & onScreen);
        EXPECT_EQ(viewScale, 65536);
    }
}

TEST(ProjectObjects, Cases) {
    for (const ProjectionCase& c : ProjectionCases) {
        SCOPED_TRACE(c.what);
        ResetObjects();
        PlaceObject(0, Qx, Qy, c.playerHeading, c.playerHeight);
        // The table gives the scale, and the height follows from it: 98304 with the player at 0
        // means 32768, and 32768 with the player at 32768 means an object on the ground.
        const int32_t objectHeight = c.scale - 65536 + c.playerHeight;
        GameObject& o = PlaceObject(5, Qx + c.dX, Qy + c.dY, c.heading, objectHeight);
        // The flag starts set and the position starts at (11, 22), so the cases show both that the
        // flag is cleared and that an old position survives.
        o.flags = uint8_t(o.flags | onScreen);
        o.screenX = 11;
        o.screenY = 22;
        ProjectObjects();
        EXPECT_EQ(viewScale, 65536 - c.playerHeight);
        EXPECT_EQ(o.screenX, c.screenX);
        EXPECT_EQ(o.screenY, c.screenY);
        EXPECT_EQ(bool(o.flags & onScreen), c.onScreen);
        EXPECT_EQ(Sprites[5].halfSize, c.halfSize);
        EXPECT_EQ(Sprites[5].scale, c.scale);
    }
}

TEST(ProjectObjects, ParticleKeepsItsHalfSize) {
    for (Angle h : {Angle(0), Angle(37), Angle(200)}) {
        for (int32_t height : {0, 40000}) {
            SCOPED_TRACE(testing::Message() << int(h) << " " << height);
            ResetObjects();
            PlaceObject(0, Qx, Qy, h);
            // The object is turned against every player heading used, which would change the half
            // size of a sprite. The scale must still follow the height.
            GameObject& p = PlaceObject(7, Qx + 256, Qy, 99, height);
            p.flags = uint8_t(p.flags | particle);
            Sprites[7].halfSize = 1;
            ProjectObjects();
            EXPECT_EQ(Sprites[7].halfSize, 1);
            EXPECT_EQ(Sprites[7].scale, 65536 + height);
        }
    }
}

TEST(ProjectObjects, ReleasedSlotIsNotTouched) {
    ResetObjects();
    PlaceObject(0, Qx, Qy);
    GameObject& o = ObjectTable[9];
    // The slot lies exactly where the player is, so projecting it by mistake would change the
    // position, half size and scale checked below.
    o.flags = onScreen;   // left over; no inUse
    o.posX = Qx;
    o.posY = Qy;
    o.screenX = 1;
    o.screenY = 2;
    Sprites[9] = SpriteRef{nullptr, 3, 4};
    ProjectObjects();
    EXPECT_EQ(o.flags, onScreen);
    EXPECT_EQ(o.screenX, 1);
    EXPECT_EQ(o.screenY, 2);
    EXPECT_EQ(Sprites[9].halfSize, 3);
    EXPECT_EQ(Sprites[9].scale, 4);
}

TEST(HalfSizeFor, TableByTurnWithinAQuarter) {
    BuildSineTable();
    struct Band { int first, last; int16_t full, half; };
    // The full sizes match 8 * (|cos| + |sin|) of the turn, cut to a whole number, plus 1: no turn
    // gives 9, and 32, an eighth of a circle, gives 11 + 1 = 12. Scaling comes after that and cuts
    // again, so 9 at half scale is 4. The bands mirror each other around 32.
    const Band bands[] = {
        {0, 5, 9, 4}, {6, 12, 10, 5}, {13, 22, 11, 5}, {23, 41, 12, 6},
        {42, 51, 11, 5}, {52, 58, 10, 5}, {59, 63, 9, 4},
    };
    for (const Band& b : bands)
        for (int q = 0; q < 4; ++q)
            for (int d = b.first; d <= b.last; ++d) {
                SCOPED_TRACE(64 * q + d);
                EXPECT_EQ(HalfSizeFor(uint8_t(64 * q + d), 65536), b.full);
                EXPECT_EQ(HalfSizeFor(uint8_t(64 * q + d), 32768), b.half);
            }
}

TEST(ProjectObjects, HalfSizeFollowsTheTurnBetweenPlayerAndObject) {
    struct Case { Angle player, object; int16_t halfSize; };
    // Only the difference counts, in either direction, and it wraps at 256: player 3 and object
    // 250 are 9 apart, which falls in the band for 10.
    const Case cases[] = {{0, 0, 9}, {40, 10, 12}, {10, 40, 12}, {200, 190, 10}, {3, 250, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.player) << " " << int(c.object));
        ResetObjects();
        PlaceObject(0, Qx, Qy, c.player);
        PlaceObject(3, Qx, Qy, c.object);
        ProjectObjects();
        EXPECT_EQ(Sprites[3].halfSize, c.halfSize);
    }
}
