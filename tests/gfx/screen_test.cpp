// tests/gfx/screen_test.cpp -- the mode switches and the drawing primitives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/screen.h"
#include "gfx/text.h"
#include "platform/pc/video.h"
#include "tests/gfx/frame.h"

namespace {

//-----------------------------------------------------------------------------
// PutPixel and XorPixel
//-----------------------------------------------------------------------------
struct PutPixelCase {
    int16_t x, y;
    bool written;
};
// The rejected points include the first one past each edge and the 16-bit extremes; the accepted
// ones are the four corners. Without a test on x, (320, 5) would give offset 5 * 320 + 320 = 1920,
// which is pixel (0, 6).
const PutPixelCase PutPixelCases[] = {
    {-1, 0, false},     {320, 5, false},  {5, 200, false},     {0, -1, false},
    {-32768, 0, false}, {0, 32767, false}, {319, 199, true},   {0, 0, true},
    {319, 0, true},     {0, 199, true},
};

TEST_F(FrameTest, PutPixelWritesOnlyInsideTheFrame) {
    for (const PutPixelCase& c : PutPixelCases) {
        SCOPED_TRACE(testing::Message() << "PutPixel " << c.x << "," << c.y);
        Fill(0);
        PutPixel(c.x, c.y, 9);
        if (c.written)
            EXPECT_EQ(PixelsSet(), (std::vector<Pixel>{{c.x, c.y}}));
        else
            EXPECT_TRUE(PixelsSet().empty());
        // A write at (5, 200) would land at offset 64005, past the frame's 64000 bytes, where
        // PixelsSet alone might not show it.
        EXPECT_TRUE(TailUntouched());
    }
}

TEST_F(FrameTest, PutPixelAtTheLastPositionWritesTheLastByteOfTheFrame) {
    PutPixel(319, 199, 7);
    // 199 * 320 + 319 = 63999.
    EXPECT_EQ(buffer[63999], 7);
    EXPECT_TRUE(TailUntouched());
}

TEST_F(FrameTest, XorPixelFlipsTheGivenBits) {
    // 0x5A ^ 0x0F = 0x55, and the same XOR again gives 0x5A back.
    buffer[5 * 320 + 3] = 0x5A;
    XorPixel(3, 5, 0x0F);
    EXPECT_EQ(At(3, 5), 0x55);
    XorPixel(3, 5, 0x0F);
    EXPECT_EQ(At(3, 5), 0x5A);
}

//-----------------------------------------------------------------------------
// DrawLine
//-----------------------------------------------------------------------------
struct LineCase {
    int16_t x1, y1, x2, y2;
    std::vector<Pixel> expected;
};
// The line grows from both ends towards the middle. From (0, 0) to (4, 1) the left half keeps y =
// 0 up to x = 2 and the right half keeps y = 1 down to x = 2, so step 2 has two pixels. From (0,
// 0) to (3, 1) the length is odd and no step is shared. From (2, 0) to (0, 4) both halves meet in
// the one pixel (1, 2).
const LineCase LineCases[] = {
    {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}, {4, 1}}},
    {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
    {0, 0, 0, 0, {{0, 0}}},
    {2, 0, 0, 4, {{2, 0}, {1, 1}, {1, 2}, {1, 3}, {0, 4}}},
    {4, 1, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}, {4, 1}}},
    {0, 0, 5, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
    {7, 3, 7, 6, {{7, 3}, {7, 4}, {7, 5}, {7, 6}}},
    {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {0, 3, 3, 0, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
};

TEST_F(FrameTest, DrawLineSetsExactlyTheListedPixels) {
    for (const LineCase& c : LineCases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        Fill(0);
        DrawLine(c.x1, c.y1, c.x2, c.y2, 4);
        // The table lists pixels in any convenient order, so they are sorted before the
        // comparison.
        EXPECT_EQ(PixelsSet(), Sorted(c.expected));
    }
}

TEST_F(FrameTest, DrawLineGivesTheSamePixelsInBothDirections) {
    const int16_t lines[][4] = {{10, 5, 0, 0}, {0, 9, 13, 2}, {3, 0, 0, 11}, {300, 190, 17, 4}, {8, 8, 2, 8}};
    for (const auto& l : lines) {
        SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " to " << l[2] << "," << l[3]);
        Fill(0);
        DrawLine(l[0], l[1], l[2], l[3], 1);
        // The first picture is kept as a list because the frame is cleared before the line is
        // drawn the other way round.
        const std::vector<Pixel> forward = PixelsSet();
        Fill(0);
        DrawLine(l[2], l[3], l[0], l[1], 1);
        EXPECT_EQ(PixelsSet(), forward);
    }
}

// Every line between two points of a small grid: nothing outside the rectangle of its end
// points, one pixel per step along the major axis except the middle step of an even
// length, which both ends write (at one place or two).
TEST_F(FrameTest, DrawLineCoversEveryStepOfTheMajorAxis) {
    // 81 start points times 81 end points give 6561 lines. The origin keeps the grid, with the
    // two-pixel margin scanned around it, well inside the frame.
    constexpr int Grid = 9, Ox = 100, Oy = 50;
    for (int a = 0; a < Grid * Grid; ++a) {
        for (int b = 0; b < Grid * Grid; ++b) {
            // The remainder is the column and the quotient the row, so a = 10 is the point (101,
            // 51).
            const int x1 = Ox + a % Grid, y1 = Oy + a / Grid, x2 = Ox + b % Grid, y2 = Oy + b / Grid;
            DrawLine(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), 1);
            const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
            // When dx equals dy the vertical axis is taken; both axes then have the same number of
            // steps. When both ends are one point, major is 0 and there is a single step to count.
            const bool horizontal = dx > dy;
            const int major = horizontal ? dx : dy;
            ASSERT_NE(At(x1, y1), 0);
            ASSERT_NE(At(x2, y2), 0);
            std::vector<int> perStep(size_t(major) + 1, 0);
            int outside = 0;
            for (int y = Oy - 2; y < Oy + Grid + 2; ++y) {
                for (int x = Ox - 2; x < Ox + Grid + 2; ++x) {
                    if (At(x, y) == 0) continue;
                    // Each pixel is cleared as it is read, so the next line starts on an empty
                    // grid without filling the whole frame 6561 times.
                    buffer[size_t(y * 320 + x)] = 0;
                    if (x < std::min(x1, x2) || x > std::max(x1, x2) || y < std::min(y1, y2) || y > std::max(y1, y2)) {
                        ++outside;
                        continue;
                    }
                    // Steps are counted from the smaller coordinate, so the index does not depend
                    // on which end the line was started from.
                    ++perStep[size_t(horizontal ? x - std::min(x1, x2) : y - std::min(y1, y2))];
                }
            }
            const std::string line = std::to_string(x1) + "," + std::to_string(y1) + " to " +
                                     std::to_string(x2) + "," + std::to_string(y2);
            ASSERT_EQ(outside, 0) << line;
            // A length of 4 has steps 0 to 4 and may hold two pixels at step 2. An odd length has
            // no middle step, and a length of 0 is a single pixel, so both need exactly one pixel
            // at each step.
            for (int s = 0; s <= major; ++s) {
                // Both ends write the middle step of an even length, at one place or two.
                if (major % 2 == 0 && major > 0 && s == major / 2)
                    ASSERT_TRUE(perStep[size_t(s)] == 1 || perStep[size_t(s)] == 2) << line << " middle";
                else
                    ASSERT_EQ(perStep[size_t(s)], 1) << line << " step " << s;
            }
        }
    }
}

//-----------------------------------------------------------------------------
// Rectangles
//-----------------------------------------------------------------------------
std::vector<Pixel> Outline(int x1, int y1, int x2, int y2) {
    // Pixels are listed row by row and left to right, because the box tests compare this list with
    // PixelsSet without sorting it. Needs x1 <= x2 and y1 <= y2; a corner is listed once although
    // it lies on two sides.
    std::vector<Pixel> p;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (y == y1 || y == y2 || x == x1 || x == x2) p.push_back({x, y});
    return p;
}
// Same scan order and the same need for ordered corners as Outline.
std::vector<Pixel> Filled(int x1, int y1, int x2, int y2) {
    std::vector<Pixel> p;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) p.push_back({x, y});
    return p;
}

struct BoxCase {
    // The corners as handed to the call, possibly swapped; the expected list is built from the
    // ordered ones.
    int16_t x1, y1, x2, y2;
    std::vector<Pixel> expected;
};

TEST_F(FrameTest, DrawBoxDrawsTheOutline) {
    const BoxCase cases[] = {
        {2, 3, 5, 6, Outline(2, 3, 5, 6)},
        {10, 7, 20, 7, Filled(10, 7, 20, 7)},           // one row
        {10, 7, 20, 8, Filled(10, 7, 20, 8)},           // two full rows, no sides between
        {307, 37, 283, 13, Outline(283, 13, 307, 37)},  // corners in any order
        {283, 37, 307, 13, Outline(283, 13, 307, 37)},
        {4, 4, 4, 4, {{4, 4}}},
        {0, 0, 319, 199, Outline(0, 0, 319, 199)},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        Fill(0);
        DrawBox(c.x1, c.y1, c.x2, c.y2, 3);
        EXPECT_EQ(PixelsSet(), c.expected);
        EXPECT_TRUE(TailUntouched());
    }
}

TEST_F(FrameTest, FillBoxFillsTheRectangleWithItsBorders) {
    const BoxCase cases[] = {
        {10, 10, 10, 10, {{10, 10}}},
        {12, 3, 10, 1, Filled(10, 1, 12, 3)},
        {10, 3, 12, 1, Filled(10, 1, 12, 3)},
        {300, 190, 319, 199, Filled(300, 190, 319, 199)},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        Fill(0);
        FillBox(c.x1, c.y1, c.x2, c.y2, 6);
        EXPECT_EQ(PixelsSet(), c.expected);
        EXPECT_TRUE(TailUntouched());
    }
}

// How often DrawBoxWith plots each pixel.
std::vector<int> plotCount;
// DrawBoxWith takes a plot function with no room for extra data, so the counts go to a global.
// There is no range check: plotCount must be sized to the frame first, and the points must lie
// inside it.
void CountingPlot(int16_t x, int16_t y, uint8_t) { ++plotCount[size_t(y * 320 + x)]; }

TEST_F(FrameTest, DrawBoxWithPlotsEachOutlinePixelOnceForBoxesTwoOrMoreWide) {
    plotCount.assign(FrameBytes, 0);
    // The corners are swapped on both axes, so the box has to come out as x 10 to 30 and y 5 to
    // 20.
    DrawBoxWith(30, 20, 10, 5, 1, CountingPlot);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // A corner belongs to a row and to a column; a count of 2 there would mean that both
            // had plotted it.
            const bool onOutline = x >= 10 && x <= 30 && y >= 5 && y <= 20 && (x == 10 || x == 30 || y == 5 || y == 20);
            ASSERT_EQ(plotCount[size_t(y * 320 + x)], onOutline ? 1 : 0) << x << "," << y;
        }
}

TEST_F(FrameTest, DrawBoxWithXorPixelTwiceRestoresTheFrame) {
    for (int i = 0; i < FrameBytes; ++i) buffer[size_t(i)] = uint8_t(i * 7);
    const std::vector<uint8_t> before = buffer;
    DrawBoxWith(40, 30, 100, 90, 0x3C, XorPixel);
    // Without this check a DrawBoxWith that draws nothing would pass the comparison at the end.
    EXPECT_NE(buffer, before);
    DrawBoxWith(40, 30, 100, 90, 0x3C, XorPixel);
    EXPECT_EQ(buffer, before);
}

TEST_F(FrameTest, DrawBoxWithXorPixelCancelsDoublePlottedPixels) {
    // On a frame of zeros a pixel plotted twice with XOR is 0 again, so PixelsSet shows just the
    // pixels plotted an odd number of times. In the 2 by 2 box all four pixels remain.
    const BoxCase cases[] = {
        {10, 5, 20, 5, {{10, 5}, {20, 5}}},   // one pixel high: only the two ends show
        {10, 5, 10, 9, {}},                    // one pixel wide: the column cancels out
        {7, 7, 7, 7, {}},                      // a single pixel shows nothing
        {3, 3, 4, 4, Filled(3, 3, 4, 4)},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        Fill(0);
        DrawBoxWith(c.x1, c.y1, c.x2, c.y2, 5, XorPixel);
        EXPECT_EQ(PixelsSet(), c.expected);
    }
}

TEST_F(FrameTest, DrawBevelLightensTopAndLeftAndDarkensBottomAndRight) {
    for (const bool raised : {true, false}) {
        SCOPED_TRACE(raised ? "raised" : "sunken");
        // A raised box has 15 at the top and left and 8 at the bottom and right; a sunken one
        // swaps the two.
        const uint8_t light = raised ? 15 : 8, dark = raised ? 8 : 15;
        Fill(0);
        DrawBevel(0, 0, 10, 10, raised);
        EXPECT_EQ(At(0, 0), light);
        EXPECT_EQ(At(10, 10), dark);
        // The corners where a light side meets a dark one belong to neither and keep the
        // background.
        EXPECT_EQ(At(10, 0), 0);
        EXPECT_EQ(At(0, 10), 0);
        std::vector<Pixel> lights, darks;
        // Every set pixel goes into one of the two lists, so a stray pixel of whatever colour
        // makes a list differ from the expected one.
        for (const Pixel& p : PixelsSet()) (At(p.x, p.y) == light ? lights : darks).push_back(p);
        std::vector<Pixel> expectedLight, expectedDark;
        // The top row takes the corner (0, 0), so the left side starts at y = 1. In the same way
        // the bottom row takes (10, 10) and the right side stops at y = 9. Each colour covers 19
        // pixels.
        for (int i = 0; i <= 9; ++i) expectedLight.push_back({i, 0});
        for (int i = 1; i <= 9; ++i) expectedLight.push_back({0, i});
        for (int i = 1; i <= 10; ++i) expectedDark.push_back({i, 10});
        for (int i = 1; i <= 9; ++i) expectedDark.push_back({10, i});
        EXPECT_EQ(lights, Sorted(expectedLight));
        EXPECT_EQ(darks, Sorted(expectedDark));
    }
}

//-----------------------------------------------------------------------------
// Tiles and whole frames
//-----------------------------------------------------------------------------
struct TileBitmap {
    // 16 rows of 16 pixels, top row first: row r, column c is byte r * 16 + c.
    uint8_t bytes[256];
};
// Zeros mixed with every value that is not a multiple of 3, and 255 last.
TileBitmap TestTile() {
    TileBitmap t{};
    for (int i = 0; i < 256; ++i) t.bytes[i] = (i % 3 == 0) ? 0 : uint8_t(i);
    // 255 is a multiple of 3, so the loop has left a zero here. The last byte is set so that a
    // copy stopping one pixel short is noticed.
    t.bytes[255] = 0xFF;
    return t;
}
constexpr uint8_t Backdrop = 3;   // a value the test tile does not hold

TEST_F(FrameTest, PutTileCopiesAllSixteenRowsIncludingZeros) {
    const TileBitmap tile = TestTile();
    // The first place and the last one that fits, since 304 + 16 = 320 and 184 + 16 = 200, then
    // one at odd coordinates.
    for (const Pixel at : {Pixel{0, 0}, Pixel{304, 184}, Pixel{17, 3}}) {
        SCOPED_TRACE(testing::Message() << at);
        Fill(Backdrop);
        PutTile(int16_t(at.x), int16_t(at.y), tile.bytes);
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) ASSERT_EQ(At(at.x + c, at.y + r), tile.bytes[r * 16 + c]) << r << "," << c;
        // The tile does not contain the backdrop value, so all 256 of its pixels count as changed,
        // zeros included. A larger number would mean a write outside the tile.
        EXPECT_EQ(PixelsNot(Backdrop).size(), 256u);
        EXPECT_TRUE(TailUntouched(Backdrop));
    }
}

TEST_F(FrameTest, PutTileTransparentLeavesPixelsUnderZeroBytes) {
    const TileBitmap tile = TestTile();
    // Under the tile a picture of every byte value.
    const auto under = [](int r, int c) { return uint8_t(r * 16 + c + 101); };
    Fill(Backdrop);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) buffer[size_t((184 + r) * 320 + 304 + c)] = under(r, c);
    // Taken after the picture is painted and before the tile is drawn, as the reference for
    // everything outside the tile.
    const std::vector<uint8_t> before = buffer;
    PutTileTransparent(304, 184, tile.bytes);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            const uint8_t b = tile.bytes[r * 16 + c];
            ASSERT_EQ(At(304 + c, 184 + r), b == 0 ? under(r, c) : b) << r << "," << c;
        }
    for (int i = 0; i < BackBufferBytes; ++i) {
        // The test against FrameBytes is needed because an offset past the frame can satisfy the
        // other two: 64304 would be column 304 of row 200.
        const bool inTile = i < FrameBytes && i % 320 >= 304 && i / 320 >= 184;
        if (!inTile) {
            ASSERT_EQ(buffer[size_t(i)], before[size_t(i)]) << "byte " << i;
        }
    }
}

TEST_F(FrameTest, ClearTargetFillsTheFrameAndLeavesTheBytesBeyondIt) {
    // Two different values tell the cleared frame from the bytes after it, which must keep 0x11.
    Fill(0x11);
    ClearTarget(0x42);
    EXPECT_TRUE(PixelsNot(0x42).empty());
    EXPECT_TRUE(TailUntouched(0x11));
}

TEST_F(FrameTest, CopyToScreenCopiesExactlyOneFrame) {
    // The video memory is 65536 bytes and a frame 64000, so the last 1536 bytes must still hold
    // 0x77 after the copy.
    std::memset(VideoMemory(), 0x77, 65536);
    for (int i = 0; i < BackBufferBytes; ++i) buffer[size_t(i)] = uint8_t(i * 13 + 1);
    CopyToScreen();
    EXPECT_EQ(std::memcmp(screenBase, buffer.data(), FrameBytes), 0);
    for (int i = FrameBytes; i < 65536; ++i) ASSERT_EQ(screenBase[i], 0x77) << i;
}

TEST_F(FrameTest, CopyToScreenOfTheScreenItselfKeepsIt) {
    // Source and destination are now the same memory, and the picture must survive the copy.
    drawTarget = screenBase;
    for (int i = 0; i < FrameBytes; ++i) screenBase[i] = uint8_t(i);
    CopyToScreen();
    for (int i = 0; i < FrameBytes; ++i) ASSERT_EQ(screenBase[i], uint8_t(i)) << i;
}

//-----------------------------------------------------------------------------
// Modes
//-----------------------------------------------------------------------------
TEST(Modes, SetGraphicsModeStartsFromAClearedScreenDrawnDirectly) {
    // The screen is dirtied first, so that the zeros checked below can only come from the mode
    // switch.
    std::memset(VideoMemory(), 0x55, 64000);
    SetGraphicsMode();
    EXPECT_EQ(CurrentVideoMode(), 0x13);
    EXPECT_EQ(videoMode, 0x13);
    EXPECT_EQ(drawTarget, screenBase);
    EXPECT_EQ(screenBase, VideoMemory());
    EXPECT_EQ(rowWidth, 320);
    EXPECT_EQ(fontHeight, 8);
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(screenBase[i], 0) << i;
    // Puts the machine back into text mode for the tests that follow.
    SetTextMode();
}

TEST(Modes, SetNegativeSyncWritesTheRegisterOnceAfterAModeSwitch) {
    SetGraphicsMode();
    // Read after the mode switch, so only writes made by the two calls below are counted.
    const uint32_t writes = MiscOutputWrites();
    SetNegativeSync();
    SetNegativeSync();
    EXPECT_EQ(MiscOutputWrites(), writes + 1);
    EXPECT_EQ(MiscOutputValue(), 0xE3);
    // 0x93 is mode 0x13 with bit 7 added. The second call leaves this value as it is and writes
    // nothing more to the register.
    EXPECT_EQ(videoMode, 0x93);
    SetTextMode();
}

TEST(Modes, SetNegativeSyncInTextModeDoesNothing) {
    SetTextMode();
    const uint32_t writes = MiscOutputWrites();
    SetNegativeSync();
    EXPECT_EQ(MiscOutputWrites(), writes);
    EXPECT_EQ(videoMode, 3);
}

TEST(Modes, SetTextModeKeepsTheDrawingTarget) {
    SetGraphicsMode();
    // Makes videoMode 0x93, so the test also shows that SetTextMode brings it to plain 3.
    SetNegativeSync();
    uint8_t backBuffer[64400];
    drawTarget = backBuffer;
    SetTextMode();
    EXPECT_EQ(CurrentVideoMode(), 3);
    EXPECT_EQ(videoMode, 3);
    EXPECT_EQ(drawTarget, backBuffer);
    // backBuffer is a local array; the global pointer must not outlive it.
    drawTarget = nullptr;
}

//-----------------------------------------------------------------------------
// Bounds checks of the unclipped primitives
//-----------------------------------------------------------------------------
#if VW_CHECK_BOUNDS
TEST_F(FrameTest, UnclippedPrimitivesStopOutsideTheFrame) {
    // In this style each death test starts the test program anew and runs up to the statement
    // under test. The process that dies is the child, so the checks after it still run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message names the first pixel beyond the edge. The parentheses are escaped because the
    // expected text is a regular expression.
    EXPECT_DEATH(DrawLine(300, 10, 320, 10, 1), "DrawLine: pixel \\(320, 10\\) lies outside the 320x200 frame");
    EXPECT_DEATH(DrawLine(5, -1, 5, 20, 1), "DrawLine: pixel \\(5, -1\\) lies outside");
    EXPECT_DEATH(DrawBox(0, 0, 10, 200, 1), "DrawBox: .* outside the 320x200 frame");
    EXPECT_DEATH(FillBox(-3, 0, 10, 10, 1), "FillBox: .* outside the 320x200 frame");
    EXPECT_DEATH(XorPixel(320, 0, 1), "XorPixel: .* outside the 320x200 frame");
    const uint8_t tile[256] = {};
    // Columns 305 to 320 are needed, one more than the frame has. The transparent tile below needs
    // rows 185 to 200, again one too many.
    EXPECT_DEATH(PutTile(305, 0, tile), "PutTile: .* outside the 320x200 frame");
    EXPECT_DEATH(PutTileTransparent(0, 185, tile), "PutTileTransparent: .* outside the 320x200 frame");
}
#else
// Keeps an entry in the test report, marked as skipped, when the checks are not built in.
TEST(BoundsChecks, OnlyInCheckedBuilds) { GTEST_SKIP() << "built without VW_CHECK_BOUNDS"; }
#endif

}  // namespace
