// tests/view/sine_test.cpp -- the sine table, the rotated sprite blit and the palette
// cycling hook.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "game/shell/level.h"
#include "game/shell/mainloop.h"
#include "game/view/sine.h"
#include "platform/pc/video.h"
#include "tests/view/view_fixture.h"

using viewtest::Frame;

//-----------------------------------------------------------------------------
// Sine table
//-----------------------------------------------------------------------------
TEST(SineTable, KnownEntries) {
    // Build first: the initialisers below already read the table. A turn is 256 steps and 65536
    // stands for 1.0, so angle 32 gives 65536 * 0.70711, rounded to 46341.
    BuildSineTable();
    struct Case { int value, expected; const char* what; };
    const Case cases[] = {
        {SineOf(0), 0, "sin 0"},          {SineOf(64), 65536, "sin 64"},
        {CosineOf(0), 65536, "cos 0"},    {CosineOf(64), 0, "cos 64"},
        {SineOf(128), 0, "sin 128"},      {CosineOf(128), -65536, "cos 128"},
        {SineOf(192), -65536, "sin 192"}, {SineOf(32), 46341, "sin 32"},
        {CosineOf(32), 46341, "cos 32"},  {SineOf(256 + 64), 65536, "low 8 bits of the angle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value, c.expected);
    }
}

// CosineOf reads the sine a quarter turn on: 192 + 64 = 256, which must wrap to entry 0 and not
// run past the last angle.
TEST(SineTable, CosineWrapsToEntryZero) {
    BuildSineTable();
    SineTable[0] = 12345;   // marks entry 0: cos 192 must read it
    EXPECT_EQ(CosineOf(192), 12345);
    BuildSineTable();
    EXPECT_EQ(CosineOf(192), 0);
}

//-----------------------------------------------------------------------------
// Rotated sprites
//-----------------------------------------------------------------------------
namespace {

// Fill for frames before a blit. 0xEE is 238, a colour that none of the bitmaps here hold, so a
// written texel cannot pass for an unwritten pixel.
constexpr uint8_t Untouched = 0xEE;

// Every texel non-zero and telling its place.
std::array<uint8_t, 256> CountingBitmap() {
    std::array<uint8_t, 256> b{};
    // The values run from 1 to 200, clear of 0, which the blit skips, and of 238, the fill. Texels
    // 0 and 200 share colour 1.
    for (int n = 0; n < 256; ++n)
        b[size_t(n)] = uint8_t(n % 200 + 1);
    return b;
}

struct Pixel {
    int x, y;
    uint8_t colour;
    bool operator==(const Pixel&) const = default;
};

// The pixels a blit changed in a frame that was all Untouched.
std::vector<Pixel> ChangedPixels(const Frame& frame) {
    std::vector<Pixel> changed;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (frame.At(x, y) != Untouched)
                changed.push_back({x, y, frame.At(x, y)});
    // The back buffer is 400 bytes longer than the frame. A write into that tail is listed with
    // its byte offset as x and y = -1, so it fails the callers' checks too.
    for (int n = viewtest::FrameBytes; n < viewtest::BackBufferBytes; ++n)
        if (frame.bytes[size_t(n)] != Untouched)
            changed.push_back({n, -1, frame.bytes[size_t(n)]});
    return changed;
}

// Takes scale before halfSize, while SpriteRef holds them the other way round. The blit goes to
// drawTarget, so a Frame must be alive.
void Blit(int16_t x, int16_t y, Angle a, const uint8_t* bitmap, int32_t scale, int16_t halfSize) {
    const SpriteRef sprite{bitmap, halfSize, scale};
    DrawRotatedSprite(x, y, a, sprite);
}

}  // namespace

TEST(DrawRotatedSprite, UnturnedCopiesTheBitmapAndLeavesTheLastRowAndColumn) {
    BuildSineTable();
    const auto bitmap = CountingBitmap();
    Frame frame(Untouched);
    // Scale 65536 is one pixel per texel. Half size 8 covers offsets -8 to +8, 17 pixels a side;
    // column 0 lands on x = 92, column 15 on 107.
    Blit(100, 60, 0, bitmap.data(), 65536, 8);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            ASSERT_EQ(frame.At(92 + c, 52 + r), bitmap[size_t(r * 16 + c)]) << c << "," << r;
    // The square's offset +8 column and row lie outside the bitmap.
    for (int k = -8; k <= 8; ++k) {
        EXPECT_EQ(frame.At(108, 60 + k), Untouched);
        EXPECT_EQ(frame.At(100 + k, 68), Untouched);
    }
    EXPECT_EQ(ChangedPixels(frame).size(), 256u);
}

TEST(DrawRotatedSprite, DoubleScaleCoversTwoByTwoBlocks) {
    BuildSineTable();
    const auto bitmap = CountingBitmap();
    Frame frame(Untouched);
    // At scale 2.0 the 16 texels span 32 pixels, x = 84 to 115, and 32 * 32 makes the 1024 changed
    // pixels.
    Blit(100, 100, 0, bitmap.data(), 131072, 16);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    ASSERT_EQ(frame.At(84 + 2 * c + dx, 84 + 2 * r + dy), bitmap[size_t(r * 16 + c)])
                        << c << "," << r;
    EXPECT_EQ(ChangedPixels(frame).size(), 1024u);
}

TEST(DrawRotatedSprite, QuarterTurnMapsColumnsToRows) {
    BuildSineTable();
    const auto bitmap = CountingBitmap();
    Frame frame(Untouched);
    Blit(150, 90, 64, bitmap.data(), 65536, 8);
    // Screen (x + c, y + r) shows bitmap column 8 - r of row 8 + c.
    for (int r = -8; r <= 8; ++r)
        for (int c = -8; c <= 8; ++c) {
            // Texel (0, 0) lands at c = -8, r = 8, the bottom left. At r = -8 the column is 16 and
            // at c = 8 the row is 16, so the top row and right column stay untouched.
            const int column = 8 - r, row = 8 + c;
            const bool inside = column >= 0 && column <= 15 && row >= 0 && row <= 15;
            ASSERT_EQ(frame.At(150 + c, 90 + r), inside ? bitmap[size_t(row * 16 + column)] : Untouched)
                << c << "," << r;
        }
}

TEST(DrawRotatedSprite, TopCentrePixelTurnsToTheSides) {
    BuildSineTable();
    std::array<uint8_t, 256> bitmap{};
    bitmap[8] = 77;   // column 8 of row 0
    struct Case { Angle a; Pixel expected; };
    const Case cases[] = {
        {0, {150, 82, 77}},
        {64, {142, 90, 77}},
        {128, {150, 98, 77}},
        {192, {158, 90, 77}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.a));
        Frame frame(Untouched);
        // The lit texel lies 8 pixels from the centre, and half size 9 keeps it inside the square
        // at all four angles.
        Blit(150, 90, c.a, bitmap.data(), 65536, 9);
        EXPECT_EQ(ChangedPixels(frame), std::vector<Pixel>{c.expected});
    }
}

TEST(DrawRotatedSprite, ZeroTexelsNeverWrite) {
    BuildSineTable();
    std::array<uint8_t, 256> bitmap{};
    for (int n = 0; n < 256; n += 3)
        bitmap[size_t(n)] = 5;
    for (int a = 0; a < 256; a += 7) {
        SCOPED_TRACE(a);
        Frame frame(Untouched);
        // At scale 1.5 the bitmap is 24 pixels wide and half its diagonal is about 16.97, so half
        // size 17 holds it at any angle.
        Blit(160, 100, Angle(a), bitmap.data(), 98304, 17);
        for (const Pixel& p : ChangedPixels(frame)) {
            ASSERT_EQ(p.colour, 5);
            ASSERT_LE(std::abs(p.x - 160), 17);
            ASSERT_LE(std::abs(p.y - 100), 17);
        }
    }
    std::array<uint8_t, 256> blank{};
    Frame frame(Untouched);
    Blit(160, 100, 40, blank.data(), 65536, 12);
    EXPECT_TRUE(ChangedPixels(frame).empty());
}

//-----------------------------------------------------------------------------
// Palette cycling
//-----------------------------------------------------------------------------
namespace {

// Entry k holds (k mod 64, k div 64, 63 - k mod 64): every entry tells which colour it was.
std::array<uint8_t, 768> CountingPalette() {
    std::array<uint8_t, 768> p{};
    for (int k = 0; k < 256; ++k) {
        p[size_t(3 * k)] = uint8_t(k % 64);
        p[size_t(3 * k + 1)] = uint8_t(k / 64);
        p[size_t(3 * k + 2)] = uint8_t(63 - k % 64);
    }
    return p;
}

// Undoes the first two bytes of CountingPalette: entry 225 holds (33, 3, 30), and 33 + 64 * 3 =
// 225. The third byte is not looked at.
int ColourIn(const std::array<uint8_t, 768>& p, int entry) {
    return p[size_t(3 * entry)] + 64 * p[size_t(3 * entry + 1)];
}

struct Cycler {
    std::array<uint8_t, 768> palette = CountingPalette();
    Cycler() {
        // The palette member is filled before this body runs. With countdown and toggle at 0, the
        // first tick is already a step, and one that moves the slow runs.
        LevelPalette = palette.data();
        cycleCountdown = 0;
        slowCycleToggle = 0;
        FrameTickCounter = 0;
    }
    // The palette dies with this object, so the global pointer must not outlive it.
    ~Cycler() { LevelPalette = nullptr; }
};

}  // namespace

TEST(RotatePaletteRange, MovesNPlusOneEntriesDown) {
    Cycler cycler;
    // The second argument is one less than the number of entries moved: 3 moves 240 to 243. Each
    // takes its upper neighbour's colour and the last takes the first's.
    RotatePaletteRange(240, 3);
    const int expected[] = {241, 242, 243, 240};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(ColourIn(cycler.palette, 240 + k), expected[k]) << k;
    EXPECT_EQ(ColourIn(cycler.palette, 239), 239);
    EXPECT_EQ(ColourIn(cycler.palette, 244), 244);
    EXPECT_EQ(cycler.palette[3 * 243 + 2], 63 - 240 % 64);   // all three bytes move
}

TEST(PaletteCycleTick, StepsOnEveryFourteenthTickAndSlowRunsEverySecondStep) {
    Cycler cycler;
    std::vector<int> stepTicks;
    std::vector<int> slowMoves;   // step numbers on which colour 240 moved
    int steps = 0;
    for (int tick = 1; tick <= 29; ++tick) {
        const auto before = cycler.palette;
        PaletteCycleTick();
        EXPECT_EQ(FrameTickCounter, tick);
        if (ColourIn(cycler.palette, 224) != ColourIn(before, 224)) {
            stepTicks.push_back(tick);
            ++steps;
            if (ColourIn(cycler.palette, 240) != ColourIn(before, 240))
                slowMoves.push_back(steps);
        } else {
            EXPECT_EQ(cycler.palette, before) << "tick " << tick << " only counts";
        }
    }
    // A step leaves the countdown at 13 and the next 13 ticks only count, hence 1, 15 and 29.
    // Three steps flip the toggle from 0 to 1.
    EXPECT_EQ(stepTicks, (std::vector<int>{1, 15, 29}));
    EXPECT_EQ(slowMoves, (std::vector<int>{1, 3}));
    EXPECT_EQ(cycleCountdown, 13);
    EXPECT_EQ(slowCycleToggle, 1);
}

TEST(PaletteCycleTick, RunsComeBackAfterEightStepsAndTheTopFourNeverMove) {
    Cycler cycler;
    const auto start = cycler.palette;
    for (int step = 1; step <= 8; ++step) {
        for (int tick = 0; tick < 14; ++tick)
            PaletteCycleTick();
        SCOPED_TRACE(step);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(ColourIn(cycler.palette, 224 + k), 224 + (k + step) % 8);
            EXPECT_EQ(ColourIn(cycler.palette, 232 + k), 232 + (k + step) % 8);
        }
        // Slow runs move on odd steps: steps 1 and 2 give 1 move, steps 7 and 8 give 4, which
        // brings a run of four back to its start.
        const int slowMoves = (step + 1) / 2;
        for (int run = 240; run <= 248; run += 4)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(ColourIn(cycler.palette, run + k), run + (k + slowMoves) % 4);
        EXPECT_EQ(0, std::memcmp(cycler.palette.data() + 3 * 252, start.data() + 3 * 252, 12));
        EXPECT_EQ(0, std::memcmp(cycler.palette.data(), start.data(), 3 * 224));
    }
    EXPECT_EQ(cycler.palette, start);
}

TEST(PaletteCycleTick, SendsColours224To255ToTheDac) {
    Cycler cycler;
    // Other tests may have written to the DAC already, so only the difference from here is
    // checked.
    const uint32_t writes = DacWrites();
    PaletteCycleTick();
    EXPECT_EQ(DacWrites(), writes + 1);
    std::array<uint8_t, 96> dac{};
    GetDacColours(224, 32, dac.data());
    EXPECT_EQ(0, std::memcmp(dac.data(), cycler.palette.data() + 3 * 224, 96));
    // Shows that the palette had moved before it was sent, so the compared bytes are the new
    // colours.
    EXPECT_EQ(ColourIn(cycler.palette, 224), 225);
    for (int tick = 2; tick <= 14; ++tick)
        PaletteCycleTick();
    EXPECT_EQ(DacWrites(), writes + 1) << "ticks 2..14 send nothing";
}

TEST(PaletteCycleTick, CounterWrapsAt65536) {
    Cycler cycler;
    FrameTickCounter = 65535;
    PaletteCycleTick();
    EXPECT_EQ(FrameTickCounter, 0);
}
