// tests/platform/window/scaler_test.cpp -- the processor path's scaler and pacing, on exact
// numbers; no window needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/pc/video.h"
#include "platform/window/present_cpu.h"
#include "platform/window/scaler.h"

namespace {
// A frame whose pixels say where they are, and colours that say which index they show.
std::vector<uint8_t> PatternFrame() {
    // Both steps are odd, so indices differ within a column and between pixels of a row less than
    // 256 columns apart. A scaler that reads one row or column too far gets a different index: 7
    // more for the next column, 13 more for the next row, modulo 256.
    std::vector<uint8_t> frame(ScreenBytes);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) frame[size_t(y * ScreenWidth + x)] = uint8_t(x * 7 + y * 13);
    return frame;
}

std::vector<uint32_t> Colours() {
    std::vector<uint32_t> colours(256);
    // Red rises with the index and green falls, so no two indices share a colour. The top byte is
    // 0xFF throughout, and a blend of two such colours keeps it, which is what lets the tests tell
    // a written pixel from Untouched.
    for (uint32_t i = 0; i < 256; ++i) colours[i] = 0xFF000000u | i << 16 | (255 - i) << 8 | (i * 5 % 256);
    return colours;
}

// Fills the output before scaling. Its top byte is 0x12 where each palette colour has 0xFF, so a
// pixel still holding it was not written.
constexpr uint32_t Untouched = 0x12345678;

struct Scaled {
    ScaleLayout layout;
    std::vector<uint32_t> pixels;
    // Output rows written, end exclusive, as ScaleFrameRows reports them.
    int first = 0, end = 0;
};

// Scales source rows firstRow up to but not including endRow into a fresh window-sized buffer
// filled with Untouched. The default range is the whole frame.
Scaled Scale(int width, int height, ScaleMode mode, int firstRow = 0, int endRow = ScreenHeight) {
    static const std::vector<uint8_t> frame = PatternFrame();
    static const std::vector<uint32_t> colours = Colours();
    Scaled s;
    MakeScaleLayout(width, height, mode, s.layout);
    s.pixels.assign(size_t(width) * size_t(height), Untouched);
    ScaleFrameRows(frame.data(), colours.data(), s.layout, s.pixels.data(), width, firstRow, endRow, s.first, s.end);
    return s;
}

// The expected colour of a source pixel, looked up directly in the same pattern and palette
// without going through the scaler. x and y must lie inside the frame, as nothing here checks
// them.
uint32_t Source(int x, int y) {
    static const std::vector<uint8_t> frame = PatternFrame();
    static const std::vector<uint32_t> colours = Colours();
    return colours[frame[size_t(y * ScreenWidth + x)]];
}
}  // namespace

TEST(Scaler, TapsAlongOneAxis) {
    struct Case {
        // Source pixels along the axis, and the output pixels they are spread over.
        int sources, count;
        bool blend;
        int index;
        ScaleTap expected;
    };
    // A weight is the share of `source` in 256ths; the rest belongs to the next source pixel. From
    // 200 to 720 a source covers 3.6 outputs: output 3 spans 3 to 4, the edge lies at 3.6, so
    // source 0 gets 0.6 * 256 = 154 rounded. Output 7 has its edge at 7.2, which gives 51. Without
    // blending the centre decides: 7.5 / 3.6 = 2.08, source 2. The two shrinking cases to 300
    // expect one whole source although blending is asked for.
    const Case cases[] = {
        {320, 960, true, 0, {0, 256}},     {320, 960, true, 959, {319, 256}},  {320, 960, true, 4, {1, 256}},
        {200, 720, true, 0, {0, 256}},     {200, 720, true, 3, {0, 154}},      {200, 720, true, 4, {1, 256}},
        {200, 720, true, 7, {1, 51}},      {200, 720, true, 719, {199, 256}},  {200, 720, false, 3, {0, 256}},
        {200, 720, false, 4, {1, 256}},    {200, 720, false, 7, {2, 256}},     {320, 640, false, 3, {1, 256}},
        {320, 300, true, 150, {160, 256}}, {320, 300, true, 299, {319, 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sources << " to " << c.count << (c.blend ? " blended" : " nearest")
                                        << " at " << c.index);
        const std::vector<ScaleTap> taps = ScaleTaps(c.sources, c.count, c.blend);
        // Must stop the test on a mismatch, because the lines below index the taps without a
        // check.
        ASSERT_EQ(taps.size(), size_t(c.count));
        EXPECT_EQ(taps[size_t(c.index)].source, c.expected.source);
        EXPECT_EQ(taps[size_t(c.index)].weight, c.expected.weight);
    }
}

TEST(Scaler, BlendsEachByteRounded) {
    struct Case {
        uint32_t a, b, weight, expected;
    };
    // The weight is a's share of 256 and b takes the rest. The first two cases catch truncation:
    // 255 * 1 / 256 is just under 1 and must come out as 1, not 0. In the third, the top byte is
    // (0x10 * 64 + 0x50 * 192) / 256 = 0x40. Weights 256 and 0 must return a and b exactly.
    const Case cases[] = {
        {0xFFFFFFFF, 0x00000000, 1, 0x01010101},   {0x00000000, 0xFFFFFFFF, 255, 0x01010101},
        {0x10203040, 0x50607080, 64, 0x40506070},  {0xFF00FF00, 0x00FF00FF, 128, 0x80808080},
        {0xABCDEF01, 0x12345678, 256, 0xABCDEF01}, {0xABCDEF01, 0x12345678, 0, 0x12345678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a << " " << c.b << " " << std::dec << c.weight);
        EXPECT_EQ(BlendPixels(c.a, c.b, c.weight), c.expected);
    }
}

TEST(Scaler, NearestAndIntegerTakeThePixelUnderEachCentre) {
    struct Case {
        int width, height;
        ScaleMode mode;
    };
    // The last case is a window smaller than the unscaled frame. The placement then starts at
    // negative coordinates and the scaler has to clip on all four sides.
    const Case cases[] = {
        {640, 400, ScaleMode::Integer}, {1000, 700, ScaleMode::Integer}, {960, 720, ScaleMode::Nearest},
        {1000, 700, ScaleMode::Nearest}, {300, 100, ScaleMode::Integer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const Scaled s = Scale(c.width, c.height, c.mode);
        const FramePlacement p = PlaceFrame(c.width, c.height, c.mode);
        // Mismatches are counted and checked once per case, so a broken scaler gives one failure
        // and not one per pixel.
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const uint32_t got = s.pixels[size_t(y * c.width + x)];
                const bool inside = x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
                // The source pixel whose area holds the centre of output pixel (x, y).
                const int sx = int((2 * int64_t(x - p.x) + 1) * ScreenWidth / (2 * int64_t(p.width)));
                // Numerator and denominator are doubled to keep the half-pixel centre in integers.
                // In the 1000x700 Integer case the frame is 600 high at y = 50: row 52 gives 5 *
                // 200 / 1200 = 0 and row 53 gives 7 * 200 / 1200 = 1.
                const int sy = int((2 * int64_t(y - p.y) + 1) * ScreenHeight / (2 * int64_t(p.height)));
                // Source is called only for inside pixels; in the bars sx and sy can fall outside
                // the frame.
                wrong += inside ? got != Source(sx, sy) : got != Untouched;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Scaler, AspectIsSharpWithABlendOnlyWhereAPixelStraddlesTwo) {
    const Scaled s = Scale(1000, 720, ScaleMode::Aspect);   // 960 x 720 at x = 20: x times 3, y times 3.6
    auto at = [&s](int x, int y) { return s.pixels[size_t(y * 1000 + x)]; };
    EXPECT_EQ(at(19, 100), Untouched);
    EXPECT_EQ(at(980, 100), Untouched);
    // Columns 20 to 22 show source column 0, 23 shows column 1, and 979 the last one, 319. The
    // horizontal factor is a whole 3, so no column is blended and the rows can be checked alone.
    for (int x : {20, 21, 22, 23, 500, 979}) {
        const int sx = (x - 20) / 3;
        SCOPED_TRACE(x);
        EXPECT_EQ(at(x, 0), Source(sx, 0));
        EXPECT_EQ(at(x, 2), Source(sx, 0));
        EXPECT_EQ(at(x, 3), BlendPixels(Source(sx, 0), Source(sx, 1), 154));   // 0.6 of row 0
        EXPECT_EQ(at(x, 4), Source(sx, 1));
        EXPECT_EQ(at(x, 7), BlendPixels(Source(sx, 1), Source(sx, 2), 51));    // 0.2 of row 1
        EXPECT_EQ(at(x, 719), Source(sx, 199));
    }
    // Blends in both directions: 1440 x 1080 is 4.5 x 5.4.
    const Scaled big = Scale(1440, 1080, ScaleMode::Aspect);
    // Output column 4 spans 4 to 5 and the source edge lies at 4.5, so both neighbours get half,
    // 128 of 256.
    const uint32_t left = BlendPixels(Source(0, 0), Source(1, 0), 128);
    const uint32_t right = BlendPixels(Source(0, 1), Source(1, 1), 128);
    EXPECT_EQ(big.pixels[size_t(0 * 1440 + 4)], left);
    // Output row 5 has its edge at 5.4: 0.4 * 256 = 102 rounded. The expected value blends along x
    // first and then along y. Each blend rounds, so the other order could differ in the last bit.
    EXPECT_EQ(big.pixels[size_t(5 * 1440 + 4)], BlendPixels(left, right, 102));   // 0.4 of row 0
}

TEST(Scaler, OnlyTheRowsShowingTheChangedSourceRows) {
    // Source row 5 covers 5 * 3.6 = 18 up to 21.6, so output row 21 shows part of it and end is
    // 22.
    const Scaled s = Scale(960, 720, ScaleMode::Aspect, 5, 6);   // source row 5 is output rows 18 to 21
    EXPECT_EQ(s.first, 18);
    EXPECT_EQ(s.end, 22);
    int written = 0;
    // Column 0 stands for its whole row here, because the frame fills this window without bars.
    for (int y = 0; y < 720; ++y) written += s.pixels[size_t(y * 960)] != Untouched;
    EXPECT_EQ(written, 4);
    const Scaled all = Scale(960, 720, ScaleMode::Aspect);
    // Row 21 also takes 0.4 of source row 6, which is outside the requested range. The partial
    // scale must still read that row to match the full one.
    for (int y = 18; y < 22; ++y)
        for (int x = 0; x < 960; ++x) ASSERT_EQ(s.pixels[size_t(y * 960 + x)], all.pixels[size_t(y * 960 + x)]);
    const Scaled none = Scale(960, 720, ScaleMode::Aspect, 0, 0);
    EXPECT_EQ(none.end - none.first, 0);
}

// A frame changed only inside a rectangle, scaled there over the earlier frame's pixels,
// is the new frame scaled whole; the rectangle said written holds every pixel that changed
// and nothing outside it is touched.
TEST(Scaler, ARectangleOverTheEarlierFrameIsTheWholeNewFrame) {
    struct Case {
        int width, height;
        ScaleMode mode;
        int firstRow, endRow, firstColumn, endColumn;
    };
    // 904x678 scales by 2.825 and 3.39, so rectangle edges fall inside blended pixels in both
    // directions. Other cases take the frame's last pixel, its first pixel, and full-width or
    // full-height strips.
    const Case cases[] = {
        {904, 678, ScaleMode::Aspect, 8, 15, 0, 56},       {904, 678, ScaleMode::Aspect, 52, 120, 113, 168},
        {1024, 768, ScaleMode::Aspect, 199, 200, 319, 320}, {640, 400, ScaleMode::Integer, 10, 20, 30, 40},
        {1000, 700, ScaleMode::Integer, 0, 200, 100, 101},  {700, 500, ScaleMode::Nearest, 3, 4, 5, 300},
        {320, 200, ScaleMode::Nearest, 0, 1, 0, 1},         {500, 300, ScaleMode::Aspect, 100, 101, 0, 320},
    };
    const std::vector<uint32_t> colours = Colours();
    const std::vector<uint8_t> before = PatternFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " mode " << int(c.mode) << " rows " << c.firstRow
                                        << ".." << c.endRow << " columns " << c.firstColumn << ".." << c.endColumn);
        std::vector<uint8_t> after = before;
        // XOR with a nonzero value changes each index in the rectangle, whatever it was.
        for (int y = c.firstRow; y < c.endRow; ++y)
            for (int x = c.firstColumn; x < c.endColumn; ++x) after[size_t(y * ScreenWidth + x)] ^= 0x5A;
        ScaleLayout layout;
        MakeScaleLayout(c.width, c.height, c.mode, layout);
        // Both buffers start out the same, so the bars, which scaling leaves alone, compare equal
        // as well.
        std::vector<uint32_t> shown(size_t(c.width) * size_t(c.height), Untouched), whole = shown;
        int first = 0, end = 0, left = 0, right = 0;
        ScaleFrameRows(before.data(), colours.data(), layout, shown.data(), c.width, 0, ScreenHeight, first, end);
        ScaleFrameRows(after.data(), colours.data(), layout, whole.data(), c.width, 0, ScreenHeight, first, end);
        // Has to be copied before ScaleFrameRect writes into `shown`; it is the reference for
        // pixels that must stay as they were.
        const std::vector<uint32_t> earlier = shown;
        ScaleFrameRect(after.data(), colours.data(), layout, shown.data(), c.width, c.firstRow, c.endRow, c.firstColumn,
                       c.endColumn, first, end, left, right);
        ASSERT_LT(first, end);
        ASSERT_LT(left, right);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const size_t i = size_t(y) * size_t(c.width) + size_t(x);
                ASSERT_EQ(shown[i], whole[i]) << "at " << x << ", " << y;
                // The reported rectangle excludes `end` and `right`. It may hold unchanged pixels
                // too; what counts is that nothing differs outside it.
                const bool inside = y >= first && y < end && x >= left && x < right;
                if (!inside) {
                    ASSERT_EQ(shown[i], earlier[i]) << "outside the rectangle written, at " << x << ", " << y;
                }
            }
    }
}

TEST(Scaler, ClearsOnlyTheBarsAroundTheFrame) {
    ScaleLayout layout;
    MakeScaleLayout(1000, 720, ScaleMode::Aspect, layout);
    std::vector<uint32_t> pixels(1000 * 720, Untouched);
    // No frame is scaled into this buffer, so Untouched at columns 20 and 979 shows that clearing
    // stops exactly at the frame's edges.
    ClearOutsideFrame(layout, pixels.data(), 1000, 0);
    EXPECT_EQ(pixels[19], 0u);
    EXPECT_EQ(pixels[20], Untouched);
    EXPECT_EQ(pixels[979], Untouched);
    EXPECT_EQ(pixels[980], 0u);
}

TEST(Pacing, FramesAtTheDisplayRateBetweenTheTicks) {
    constexpr uint64_t Period = 1193180 / 60;   // 19886 clocks
    constexpr uint64_t Tick = 4971;             // the game's 240 Hz timer
    struct Case {
        const char* what;
        uint64_t previous, now, origin, tick, expected;
    };
    // With the fast timer, deadlines fall on the middle between two ticks, 4971 / 2 = 2485 after
    // one. From 2485, one period on is 22371 and the nearest middle is 4 * 4971 + 2485 = 22369.
    // From 5000 the target is 24886, which is nearer to 27340 than to 22369, so five ticks are
    // counted. A tick of 65536 is longer than a frame, and the plain period is used.
    const Case cases[] = {
        {"late without a fast timer: at once", 0, 100000, 0, 65536, 100000},
        {"late: the next middle between ticks", 0, 100000, 0, Tick, 20 * Tick + 2485},
        {"late on a middle: at once", 0, 20 * Tick + 2485, 0, Tick, 20 * Tick + 2485},
        {"no fast timer: one period on", 1000, 1500, 0, 65536, 1000 + Period},
        {"between ticks nearest to one period on", 2485, 3000, 0, Tick, 4 * Tick + 2485},
        {"from a start off the grid", 5000, 6000, 0, Tick, 5 * Tick + 2485},
        {"grid from the timer's programming", 10000, 10100, 700, Tick, 700 + 5 * Tick + 2485},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PacedDeadline(c.previous, c.now, Period, c.origin, c.tick), c.expected);
    }
    // A thousand frames in a row: always four ticks apart, so the game counts 60 per second.
    uint64_t deadline = 2485;
    // Four ticks are 19884 clocks, two short of the period. Each target thus lies two clocks past
    // a middle and snaps back to it, so the difference never adds up to a fifth tick.
    for (int i = 0; i < 1000; ++i) {
        const uint64_t next = PacedDeadline(deadline, deadline + 3000, Period, 0, Tick);
        ASSERT_EQ(next - deadline, 4 * Tick) << i;
        deadline = next;
    }
}

// A run of frames on a clock of the test's own: each frame's work takes the next clocks of
// the list, then the frame waits until the deadline pacing gives it.
std::vector<uint64_t> DeadlinesOfARun(FramePacing pacing, const std::vector<uint64_t>& work, uint64_t tickPeriod,
                                      int frames) {
    std::vector<uint64_t> deadlines;
    uint64_t clock = 0;
    for (int i = 0; i < frames; ++i) {
        // The work list repeats when the run has more frames than entries.
        clock += work[size_t(i) % work.size()];
        const uint64_t deadline = PaceFrame(pacing, clock, 0, tickPeriod);
        deadlines.push_back(deadline);
        // A deadline already reached costs no wait, and the clock never runs backwards.
        clock = std::max(clock, deadline);
    }
    return deadlines;
}

TEST(Pacing, TheDeadlinesARunOfFramesGets) {
    constexpr uint64_t SlowTimer = 65536;   // 18.2 Hz, the timer at start
    constexpr uint64_t GameTimer = 4971;    // the game's 240 Hz
    struct Case {
        const char* what;
        bool cpuPath, rendererVsync;
        int refreshRate;
        uint64_t tickPeriod;
        std::vector<uint64_t> work;
        std::vector<uint64_t> deadlines;
    };
    // In the late case the first frame is done at 30000, past 19886, so it goes at once and the
    // next is due at 30000 + 19886 = 49886. The fourth takes 30000 again and ends at 99772, after
    // its 89658, and the count restarts there. With the game's timer the first target, 19886, is
    // nearer to the middle at 22369 than to the one at 17398.
    const Case cases[] = {
        {"processor path at 60 Hz: one display period (19886 clocks) apart", true, false, 60, SlowTimer, {5000},
         {19886, 39772, 59658, 79544, 99430}},
        {"processor path whatever an earlier renderer said", true, true, 60, SlowTimer, {5000},
         {19886, 39772, 59658, 79544, 99430}},
        {"a renderer without vsync is paced the same", false, false, 60, SlowTimer, {5000},
         {19886, 39772, 59658, 79544, 99430}},
        {"a renderer with vsync waits in its presents: no wait", false, true, 60, SlowTimer, {5000},
         {5000, 10000, 15000, 20000, 25000}},
        {"a 144 Hz display: 8285 clocks apart", true, false, 144, SlowTimer, {3000},
         {8285, 16570, 24855, 33140, 41425}},
        {"a display rate unknown counts as 60 Hz", true, false, 0, SlowTimer, {5000},
         {19886, 39772, 59658, 79544, 99430}},
        {"a late frame goes at once and the periods count from it", true, false, 60, SlowTimer, {30000, 5000, 5000},
         {30000, 49886, 69772, 99772, 119658}},
        {"the game's timer: between two ticks, four ticks apart", true, false, 60, GameTimer, {5000},
         {22369, 42253, 62137, 82021, 101905}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The number of expected deadlines sets how many frames the run has.
        EXPECT_EQ(DeadlinesOfARun(StartFramePacing(c.cpuPath, c.rendererVsync, c.refreshRate), c.work, c.tickPeriod,
                                  int(c.deadlines.size())),
                  c.deadlines);
    }
}

TEST(PresentChoice, SoftwareRasterisersByName) {
    struct Case {
        const char* renderer;
        const char* gl;
        bool software;
    };
    // The Radeon string names LLVM although it is a hardware driver, so a match on "LLVM" alone
    // would wrongly send it down the software path.
    const Case cases[] = {
        {"opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"opengles2", "softpipe", true},
        {"opengl", "Software Rasterizer", true},
        {"software", "", true},
        {"opengl", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"opengl", "NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"opengl", "AMD Radeon RX 580 (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gl);
        EXPECT_EQ(SoftwareRasteriser(c.renderer, c.gl), c.software);
    }
}
