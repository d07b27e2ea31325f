// tests/view/hud_test.cpp -- the head-up display: velocity bar, frame-rate text, radar,
// heading pointer, object sprites and dots, the player's ship, the inventory row.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/shell/mainloop.h"
#include "game/shell/options.h"
#include "game/view/tilesheet.h"
#include "game/view/view.h"
#include "gfx/text.h"
#include "platform/pc/hdview.h"
#include "platform/pc/inside.h"
#include "platform/pc/video.h"
#include "tests/view/view_fixture.h"

using viewtest::Frame;
using viewtest::PlaceObject;
using viewtest::Sprites;

namespace {

// None of the bar, text, radar or pointer checks below expects this colour or the icon colours
// from 100 to 106, so a ship or icon pixel cannot be mistaken for another part of the display.
constexpr uint8_t ShipColour = 50;
constexpr uint8_t IconColour = 100;   // power-up kind k is drawn in IconColour + k

// The tiles are kept at file level because SetUpWorld leaves ShipSheet, PowerUpSheet and sprite
// bitmaps pointing into them after it returns. A tile is 16 x 16 = 256 bytes, which gives two ship
// tiles and seven power-up tiles.
std::array<uint8_t, 2 * 256> shipTiles;
std::array<uint8_t, 7 * 256> powerUpTiles;
std::array<uint8_t, 256> blankTile;

// A world with only the player at rest in slot 0, nothing on the map, 4-tick frames.
void SetUpWorld(Angle heading = 0) {
    // The object table, sheets and options are globals that outlive a test, so each test starts
    // from here. Slot 0 is filled only after the reset, and tests add their own objects and
    // changes after this call.
    viewtest::ResetObjects();
    viewtest::UseBlankMap();
    shipTiles.fill(ShipColour);
    for (int k = 0; k < 7; ++k)
        std::memset(powerUpTiles.data() + 256 * k, IconColour + k, 256);
    blankTile.fill(0);
    ShipSheet = shipTiles.data();
    PowerUpSheet = powerUpTiles.data();
    ZylenBarMode = false;
    FrameTicks = 4;
    SelectFont(8);
    PlaceObject(0, 5000, 7000, heading);
    Sprites[0].bitmap = shipTiles.data();
}

// Projection comes first because it works out the screen position, half size and onScreen flag
// that the drawing relies on. A test that changes flags, colours or positions calls this again to
// get a new frame.
void ProjectAndDraw() {
    ProjectObjects();
    DrawFrame();
}

struct Pixel {
    int x, y;
    uint8_t colour;
};

}  // namespace

// The figure is 240 divided by the frame's ticks, rounded to the nearest whole number and padded
// to two places: 25 ticks give 9.6, shown as 10, and 26 give 9.2, shown as 9 after a blank. A
// count of 0 has no quotient and reads 60 FPS, as does 65535, which is -1 in signed 16 bits.
TEST(FrameRateText, Figures) {
    struct Case { uint16_t ticks; const char* text; };
    const Case cases[] = {
        {0, "60 FPS"},  {1, "240 FPS"}, {4, "60 FPS"}, {7, "34 FPS"},      {25, "10 FPS"},
        {26, " 9 FPS"}, {32, " 8 FPS"}, {2, "120 FPS"}, {240, " 1 FPS"}, {481, " 0 FPS"},
        {65535, "60 FPS"},   // below 1 as a signed 16-bit value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(FrameRateText(c.ticks), c.text);
    }
}

TEST(DrawFrame, DrawsTheFrameRateTextAtTopLeft) {
    for (uint16_t ticks : {uint16_t(1), uint16_t(26)}) {
        SCOPED_TRACE(ticks);
        SetUpWorld();
        FrameTicks = ticks;
        std::vector<uint8_t> expected(viewtest::BackBufferBytes, 0);
        {
            // The text drawn alone supplies the expected pixels. The block ends this Frame before
            // the one for the full drawing is made, so the two never exist together.
            Frame text;
            DrawText(0, 8, FrameRateText(ticks), 15);
            expected = text.bytes;
        }
        Frame frame;
        ProjectAndDraw();
        // The strip is eight characters wide, while "240 FPS" takes only seven, so the empty space
        // after the text is compared too.
        for (int y = 8; y < 16; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(frame.At(x, y), expected[size_t(y * 320 + x)]) << x << "," << y;
        if (ticks == 26) {
            for (int y = 8; y < 16; ++y)
                for (int x = 0; x < 8; ++x)
                    EXPECT_EQ(frame.At(x, y), 0) << "the leading blank leaves no mark";
        }
    }
}

TEST(DrawFrame, VelocityBar) {
    struct Case { int32_t speed; bool zylen; int rowTwoEnd; };   // last x of row 2; rows 1 and 3 end one before
    // Row 2 ends at 4 + speed / 32, or 4 + speed / 8 in Zylen mode, and no further than 319. Speed
    // 320 gives 4 + 10 = 14, or 4 + 40 = 44. Speed 10111 gives 4 + 315 = 319 without the limit;
    // 10112 would give 320 and is the first to need it.
    const Case cases[] = {
        {0, false, 4}, {31, false, 4}, {320, false, 14}, {320, true, 44},
        {10111, false, 319}, {10112, false, 319}, {65535, false, 319}, {65535, true, 319},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << (c.zylen ? " zylen" : ""));
        SetUpWorld();
        ObjectTable[0].speed = c.speed;
        ZylenBarMode = c.zylen;
        Frame frame;
        ProjectAndDraw();
        const int end = c.rowTwoEnd;
        for (int x = 0; x < 320; ++x) {
            if (x >= 272)
                continue;   // the radar cross and box are further right
            SCOPED_TRACE(x);
            ASSERT_EQ(frame.At(x, 1), (x >= 3 && x <= end - 1) ? 2 : 0);
            ASSERT_EQ(frame.At(x, 2), (x >= 2 && x <= end) ? 10 : 0);
            ASSERT_EQ(frame.At(x, 3), (x >= 3 && x <= end - 1) ? 2 : 0);
        }
        // The loop above leaves out the columns from 272 on, so the right end of a full bar is
        // checked here. Rows follow each other in the buffer, so a bar drawn too long would show
        // up at the left of the next row.
        if (end == 319) {
            EXPECT_EQ(frame.At(319, 2), 10);
            EXPECT_EQ(frame.At(318, 1), 2);
            for (int y = 4; y < 8; ++y)
                for (int x = 0; x < 272; ++x)
                    ASSERT_EQ(frame.At(x, y), 0) << "the bar does not run on into row " << y;
        }
    }
}

TEST(DrawFrame, RadarFrame) {
    SetUpWorld(80);   // the pointer runs to (286, 48), clear of the pixels below
    Frame frame;
    ProjectAndDraw();
    // The frame is centred on (295, 25). The outer box reaches 12 pixels each way, the inner one
    // 4, and the cross 23, from 272 to 318 across and from 2 to 48 down. The last four entries lie
    // just outside the cross or just inside the outer box and must stay empty.
    const Pixel pixels[] = {
        {283, 13, 4}, {307, 13, 4}, {283, 37, 4}, {307, 37, 4}, {290, 13, 4}, {283, 30, 4},
        {291, 21, 4}, {299, 29, 4}, {272, 25, 8}, {318, 25, 8}, {295, 2, 8}, {295, 48, 8},
        {271, 25, 0}, {295, 1, 0}, {295, 49, 0}, {284, 14, 0},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(frame.At(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(DrawFrame, HeadingPointer) {
    struct Case { Angle heading; int endX, endY; };
    // The pointer is 25 pixels long and its parts are cut to whole numbers: heading 32 gives 25 *
    // 0.707 = 17.7, so it ends at (295 + 17, 25 + 17). Heading 0 would end at x = 320 and is held
    // at 319.
    const Case cases[] = {{0, 319, 25}, {1, 319, 25}, {64, 295, 50}, {128, 270, 25}, {192, 295, 0}, {32, 312, 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.heading));
        SetUpWorld(c.heading);
        Frame frame;
        ProjectAndDraw();
        EXPECT_EQ(frame.At(c.endX, c.endY), 13);
        EXPECT_EQ(frame.At(295, 25), 13);
        // In the buffer, x = 320 of row 25 is the same byte as x = 0 of row 26, so an unlimited
        // end point would land here.
        EXPECT_EQ(frame.At(0, 26), 0) << "nothing beyond the right edge of row 25";
    }
}

TEST(DrawFrame, RadarDotIsWorldAligned) {
    for (Angle h : {Angle(0), Angle(50), Angle(128), Angle(201)}) {
        for (uint8_t colour : {uint8_t(12), uint8_t(0)}) {
            SCOPED_TRACE(testing::Message() << int(h) << " colour " << int(colour));
            SetUpWorld(h);
            // One radar pixel stands for 1024 world units, so 4096 along +x is 4 pixels right of
            // the centre: (299, 25) at every heading. On the main screen the object is only 16
            // pixels from the centre, so it stays on screen however the view turns.
            GameObject& o = PlaceObject(20, 5000 + 4096, 7000, 0);
            Sprites[20].bitmap = blankTile.data();
            o.radarColour = colour;
            Frame frame;
            ProjectAndDraw();
            ASSERT_TRUE(o.flags & onScreen);
            // Without a dot the pixel shows the radar cross, or the pointer at heading 0.
            const uint8_t expected = colour != 0 ? colour : (h == 0 ? 13 : 8);
            EXPECT_EQ(frame.At(299, 25), expected);
        }
    }
}

TEST(DrawFrame, ParticleIsOnePixelAndDotOnlyWithRadarColour) {
    SetUpWorld();
    // On the radar the offset is -2048 / 1024 = -2 across and 12800 / 1024 = 12.5, cut to 12,
    // down. That puts the dot at (293, 37), on the bottom edge of the box, where a missing dot
    // shows colour 4.
    GameObject& p = PlaceObject(30, 5000 - 2048, 7000 + 12800, 0);
    p.flags = uint8_t(p.flags | particle);
    p.aux = 33;
    Sprites[30].halfSize = 1;
    Frame frame;
    ProjectAndDraw();
    ASSERT_TRUE(p.flags & onScreen);
    EXPECT_EQ(frame.At(p.screenX, p.screenY), 33);
    EXPECT_EQ(frame.At(p.screenX + 1, p.screenY), 0);
    EXPECT_EQ(frame.At(293, 37), 4) << "no dot: the radar box's bottom edge";

    p.radarColour = 44;
    ProjectAndDraw();
    EXPECT_EQ(frame.At(293, 37), 44);
}

// Both sprites share one position, so the colour left at (210, 100) tells the drawing order: slot
// 3 covers slot 4, which means slots are drawn from high to low.
TEST(DrawFrame, LowerSlotsAreDrawnOverHigherOnes) {
    SetUpWorld();
    std::array<uint8_t, 256> red{}, green{};
    red.fill(40);
    green.fill(41);
    PlaceObject(3, 5000, 7000 + 12800, 0);
    PlaceObject(4, 5000, 7000 + 12800, 0);
    Sprites[3].bitmap = red.data();
    Sprites[4].bitmap = green.data();
    Frame frame;
    ProjectAndDraw();
    EXPECT_EQ(frame.At(210, 100), 40);
}

TEST(DrawFrame, PlayerShipAtTheCentreOnlyWhileInUse) {
    // The heading is neither 0 nor a quarter turn, yet the ship must fill the upright square from
    // (153, 93) to (168, 108): the view turns with the player, so the ship itself is not turned.
    SetUpWorld(77);
    Frame frame;
    ProjectAndDraw();
    EXPECT_EQ(frame.At(153, 93), ShipColour);
    EXPECT_EQ(frame.At(168, 108), ShipColour);
    EXPECT_EQ(frame.At(169, 108), 0);
    EXPECT_EQ(frame.At(152, 93), 0);

    ObjectTable[0].flags = 0;
    ProjectAndDraw();
    for (int y = 93; y < 109; ++y)
        for (int x = 153; x < 169; ++x)
            ASSERT_EQ(frame.At(x, y), 0) << x << "," << y;
}

TEST(DrawFrame, InventoryIconsNewestAtTheRight) {
    SetUpWorld();
    InventoryItem rapid{4, 100, nullptr};
    InventoryItem jump{0, 1, &rapid};
    // The list hangs behind the item that inventory points to, and that first item gets no icon.
    // The jump item comes first in the list, so it takes the rightmost place and the older one
    // goes 16 pixels to its left.
    ObjectTable[0].inventory->next = &jump;
    Frame frame;
    ProjectAndDraw();
    EXPECT_EQ(frame.At(304, 184), IconColour + 0);
    EXPECT_EQ(frame.At(319, 199), IconColour + 0);
    EXPECT_EQ(frame.At(288, 184), IconColour + 4);
    EXPECT_EQ(frame.At(303, 199), IconColour + 4);
    EXPECT_EQ(frame.At(287, 190), 0);
    EXPECT_EQ(frame.At(300, 183), 0);
}

TEST(DrawFrame, InventoryStopsAtTheLeftEdge) {
    SetUpWorld();
    // Twenty icons of 16 pixels fill the 320-pixel row, the last at x = 0. The 21st would start at
    // x = -16, which in the buffer is x = 304 of the row above; hence the check of row 183.
    std::vector<InventoryItem> items(25);
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = InventoryItem{int16_t(i % 7), 1, i + 1 < items.size() ? &items[i + 1] : nullptr};
    ObjectTable[0].inventory->next = items.data();
    Frame frame;
    ProjectAndDraw();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(frame.At(304 - 16 * i, 190), IconColour + i % 7) << i;
    for (int x = 300; x < 320; ++x)
        EXPECT_EQ(frame.At(x, 183), 0) << "no icon wrapped into the row above";
    // The back buffer is longer than the visible frame, and the bytes after the frame must stay
    // untouched as well.
    for (int n = viewtest::FrameBytes; n < viewtest::BackBufferBytes; ++n)
        ASSERT_EQ(frame.bytes[size_t(n)], 0);
}

TEST(DrawFrame, EndsWithTheCopyToTheScreen) {
    SetUpWorld(10);
    ObjectTable[0].speed = 3000;
    Frame frame;
    ProjectAndDraw();
    // The other tests look only at the back buffer; this comparison ties what they see to the
    // shown picture.
    EXPECT_EQ(0, std::memcmp(VideoMemory(), frame.bytes.data(), viewtest::FrameBytes));
}

//-----------------------------------------------------------------------------
// The HD view
//-----------------------------------------------------------------------------
namespace {

// The HD picture of the frame last shown, as the machine composes it.
std::vector<uint8_t> ShownHdPicture() {
    // With factor k each game pixel becomes a k x k block, so factor 3 needs 64000 * 9 bytes.
    // Factor 0 means no layer is shown, and the result is an empty picture.
    const int k = HdViewShownFactor();
    std::vector<uint8_t> picture(size_t(64000) * size_t(k) * size_t(k));
    if (k != 0)
        ComposeHdFrame(VideoMemory(), picture.data());
    return picture;
}

// The view switched on (the headless machine's factor, 3) in mode 13h, for a test.
struct HdViewOn {
    // The mode is set before the toggle because the view has no factor in text mode. The reset on
    // both ends keeps the view's setting from passing between tests, even when an assertion leaves
    // one early.
    HdViewOn() {
        HdViewResetForTests();
        SetGraphicsMode();
        EXPECT_TRUE(HdViewToggle());
    }
    ~HdViewOn() { HdViewResetForTests(); }
};

}  // namespace

// Pixel art drawn over a turned sprite in one frame and gone in the next hides the finer
// layer only in the frame that has it: the mask starts clear every frame.
TEST(DrawFrame, PixelArtOfOneFrameLeavesNoMarkInTheNext) {
    const HdViewOn view;
    SetUpWorld();
    std::array<uint8_t, 256> pattern{};
    // Neighbouring pixels differ, so a turned and finer drawing can be told from a magnified one.
    // The values run from 40 to 52, which keeps them clear of 0 and of the dot's colour 33.
    for (int n = 0; n < 256; ++n)
        pattern[size_t(n)] = uint8_t(40 + (n % 16 + n / 16) % 2 * 8 + n % 5);
    GameObject& sprite = PlaceObject(3, 5000, 7000 + 12800, 21);
    Sprites[3].bitmap = pattern.data();
    // Slot 2 is below the sprite's slot 3, so the dot is drawn later and lies on top.
    GameObject& dot = PlaceObject(2, 5000, 7000 + 12800, 0);
    dot.flags = uint8_t(dot.flags | particle);
    dot.aux = 33;
    dot.flags = 0;   // not there in the first frame
    Frame frame;
    ProjectAndDraw();
    ASSERT_TRUE(sprite.flags & onScreen);
    ASSERT_EQ(HdViewShownFactor(), 3);
    // Copies are needed because the following frames change the mask and the picture.
    const std::vector<uint8_t> maskBefore(HdViewMask(), HdViewMask() + 64000);
    const std::vector<uint8_t> pictureBefore = ShownHdPicture();

    dot.flags = uint8_t(inUse | collidable | particle);   // the second frame: a dot over the sprite
    ProjectAndDraw();
    const int x = dot.screenX, y = dot.screenY;
    ASSERT_EQ(frame.At(x, y), 33);
    EXPECT_NE(HdViewMask()[y * 320 + x], 0) << "pixel art is marked";
    const std::vector<uint8_t> pictureWithDot = ShownHdPicture();
    const size_t width = 320 * 3;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(pictureWithDot[size_t(3 * y + r) * width + size_t(3 * x + c)], 33) << "the dot, magnified";
    // The layer under the dot is finer than a magnified pixel, so hiding it shows.
    int finer = 0;
    // If the nine fine pixels under the dot were all alike, the picture could not show whether the
    // layer had come back, so the test insists on at least one that differs from the corner.
    const uint8_t anchor = pictureBefore[size_t(3 * y) * width + size_t(3 * x)];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            finer += pictureBefore[size_t(3 * y + r) * width + size_t(3 * x + c)] != anchor;
    ASSERT_GT(finer, 0) << "a place where the layer differs from the magnified frame";

    dot.flags = 0;   // the third frame: the dot gone
    ProjectAndDraw();
    EXPECT_TRUE(std::vector<uint8_t>(HdViewMask(), HdViewMask() + 64000) == maskBefore) << "the mask as before the dot";
    const std::vector<uint8_t> pictureAfter = ShownHdPicture();
    EXPECT_TRUE(pictureAfter == pictureBefore) << "the finer layer shows again where the dot was";
}

// In text mode no frame is drawn with a layer, whatever the view's setting; back in mode
// 13h the factor comes back.
TEST(DrawFrame, TheHdViewHasNoFactorInTextMode) {
    // HdViewFactor answers for the mode set now, HdViewShownFactor for the picture on the screen,
    // so the second needs a frame drawn before it can be 3.
    const HdViewOn view;
    EXPECT_EQ(HdViewFactor(), 3);
    SetTextMode();
    EXPECT_EQ(HdViewFactor(), 0);
    EXPECT_EQ(HdViewFactor(), 0) << "asked again";
    SetGraphicsMode();
    EXPECT_EQ(HdViewFactor(), 3);
    SetUpWorld(30);
    Frame frame;
    ProjectAndDraw();
    EXPECT_EQ(HdViewShownFactor(), 3);
    SetTextMode();
    EXPECT_EQ(HdViewShownFactor(), 0) << "nothing of the layer shows in text mode";
    // Mode 13h is put back so that text mode does not carry over into later tests.
    SetGraphicsMode();
}
