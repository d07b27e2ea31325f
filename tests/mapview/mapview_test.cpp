// tests/mapview/mapview_test.cpp -- RenderMap against the closed-form renderer, and the
// pictures it must give in the simple cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "game/view/view.h"
#include "tests/mapview/map_reference.h"

namespace {

using mapref::BackBufferBytes;
using mapref::FrameBytes;

// Scales are 16.16 fixed point. With a cosine of 65536, StepOf gives 65536 * 16384 / 16384 * 4096
// = 2^28 at FullScale, one map pixel for each screen pixel; at HalfScale the divisor is 8192 and
// the step 2^29, two map pixels.
constexpr int32_t FullScale = 65536;
constexpr int32_t HalfScale = 32768;

// A frame whose bytes all differ from their neighbours, so untouched pixels show.
std::vector<uint8_t> PatternedFrame(uint32_t seed) {
    // The buffer holds 400 bytes more than the 320 x 200 picture, so a renderer that writes past
    // the last row changes bytes that Compare also looks at. The same seed gives the same bytes,
    // which lets two renderers start from equal frames.
    std::vector<uint8_t> frame(BackBufferBytes);
    std::mt19937 random(seed);
    for (uint8_t& byte : frame)
        byte = uint8_t(random());
    return frame;
}

// Renders onto a copy of start, so pixels the renderer leaves alone keep their old bytes and can
// be told from drawn ones. The renderers take their destination from the global drawTarget, which
// is set for the call and cleared afterwards so that it does not keep pointing into a frame the
// caller now owns.
std::vector<uint8_t> RenderedBy(void (*render)(int32_t), int32_t z, const std::vector<uint8_t>& start) {
    std::vector<uint8_t> frame = start;
    drawTarget = frame.data();
    render(z);
    drawTarget = nullptr;
    return frame;
}

// RenderedBy takes a plain void(int32_t) pointer; these two wrappers give both renderers that
// shape.
void RealRenderer(int32_t z) { RenderMap(z); }
void ClosedForm(int32_t z) { mapref::ClosedFormRenderMap(z); }

// The number of pixels where two frames differ, and the first of them.
struct FrameDiff {
    int count = 0;
    // Stays -1 when the frames are equal; otherwise a byte offset, which the tests split into x
    // and y by the row width.
    int first = -1;
};
FrameDiff Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    FrameDiff diff;
    // The length of a decides how far the comparison runs, so b must be at least as long.
    for (size_t n = 0; n < a.size(); ++n) {
        if (a[n] != b[n]) {
            if (diff.first < 0)
                diff.first = int(n);
            ++diff.count;
        }
    }
    return diff;
}

// Gives tile t of the MapTileSheet texels that name their place: never 0.
void FillCountingSheet() {
    // The remainder is 0..254, so the texel is 1..255 and no pixel is transparent. Within a tile
    // the value rises by 7 to the right and by 112 downwards, modulo 255, so a shifted or
    // transposed tile does not match.
    for (int n = 0; n < MapSheetTiles * TileBytes; ++n)
        MapTileSheet[n] = uint8_t(1 + (n * 7 + n / TileBytes) % 255);
}

// The map pixel (mx, my) of a map without empty cells, wrapped like the map.
uint8_t MapPixel(int64_t mx, int64_t my) {
    // Works from whole map pixels with 64-bit remainders, without any of the steps or 16-bit tile
    // numbers of the renderers, so it is an independent expectation. The cell is used directly as
    // a tile number and must therefore be below MapSheetTiles.
    const int64_t columnPixels = int64_t(TileMap.columns) * 16;
    const int64_t rowPixels = int64_t(TileMap.rows) * 16;
    // The second remainder brings negative coordinates into range: on a map 7 columns wide, mx =
    // -1 gives (-1 + 112) % 112 = 111, pixel 15 of column 6.
    const int64_t x = ((mx % columnPixels) + columnPixels) % columnPixels;
    const int64_t y = ((my % rowPixels) + rowPixels) % rowPixels;
    const uint8_t cell = TileMap.cells[TileMap.rowOffset[y / 16] + x / 16];
    return MapTileSheet[cell * TileBytes + (y % 16) * 16 + x % 16];
}

// Whether the view at this position crosses a multiple of 32,768 tiles, where the
// low-16-bit tile coordinate jumps.
bool ViewCrossesWrap(WorldCoord posX, WorldCoord posY) {
    // Every pixel lies within 190 * 8 map pixels of the centre at z >= 8196; 100 tiles
    // cover that with room.
    const int64_t tileX = mapref::FloorDiv256(-int64_t(posX)) / 16;
    // Dividing by 16 truncates toward zero and can be one tile off for negative positions, which
    // the margin of 100 tiles absorbs: 190 * 8 pixels are 95 tiles.
    const int64_t tileY = mapref::FloorDiv256(int64_t(posY)) / 16;
    // Adding 32768 before the shift numbers the stretches of 65,536 tiles on which the signed low
    // 16 bits run without a jump. For tile 32700 the ends are 65368 >> 16 = 0 and 65568 >> 16 = 1,
    // so the view crosses; for tile 0 both ends give 0.
    auto crosses = [](int64_t tile) {
        return ((tile - 100 + 32768) >> 16) != ((tile + 100 + 32768) >> 16);
    };
    return crosses(tileX) || crosses(tileY);
}

class RenderMapTest : public testing::Test {
protected:
    // Puts the shared globals into a known state before each test. The sine table must exist
    // before a heading is looked up. TileMap is not filled here, so a test has to call SetMap or
    // SetRandomMap before it renders.
    void SetUp() override {
        std::memset(ObjectTable, 0, sizeof ObjectTable);
        std::memset(MapTileSheet, 0, sizeof MapTileSheet);
        BuildSineTable();
    }
    void TearDown() override {
        // TileMap.cells points into CellStore, so the record is reset before the store is emptied.
        TileMap = TileMapRecord{};
        mapref::CellStore().clear();
    }
};

//-----------------------------------------------------------------------------
// Against the closed form
//-----------------------------------------------------------------------------

struct MapShape {
    int16_t columns, rows;
};
// Sizes from a single cell, which repeats all over the screen, up to maps larger than the view at
// FullScale. Row offsets are 16 bits wide; the last one of 241 x 241 is 240 * 241 = 57840 and
// still fits.
constexpr MapShape MapShapes[] = {
    {1, 1}, {1, 7}, {9, 1}, {3, 5}, {7, 11}, {20, 15}, {20, 20}, {40, 40}, {4, 1023}, {241, 241},
};

TEST_F(RenderMapTest, EqualsClosedFormOnEveryPixel) {
    // The fixed seed repeats the same sequence of cases on each run, so a case number in a failure
    // message can be reproduced.
    std::mt19937 random(0x5EC70);
    std::uniform_int_distribution<int> heading(0, 255);
    std::uniform_int_distribution<int32_t> scale(HalfScale, FullScale);
    // 200000 world units are about 48 tiles of 4096 units, so these views stay near the origin;
    // anyPosition reaches about 524,288 tiles away and exercises the 16-bit reduction.
    std::uniform_int_distribution<int32_t> nearPosition(-200000, 200000);
    std::uniform_int_distribution<int32_t> anyPosition(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int> shapePick(0, int(std::size(MapShapes)) - 1);

    for (int n = 0; n < 300; ++n) {
        const MapShape shape = MapShapes[shapePick(random)];
        // The remainders by 2, 3, 4, 5 and 10 in this loop mix near and far positions, bad cells,
        // empty shares, transparent shares and scales in changing combinations instead of always
        // pairing the same ones.
        const bool badCells = n % 3 == 0;
        mapref::SetRandomMap(random, shape.columns, shape.rows, n % 4 == 0 ? 0.6 : 0.25, badCells);
        mapref::FillRandomSheet(random, n % 5 == 0 ? 0.5 : 0.1);

        // The first eight cases take headings 0, 32, ... 224, the axes and diagonals, where a step
        // is 0 or both steps have equal size; random picks could miss them.
        const Angle h = Angle(n < 8 ? n * 32 : heading(random));
        // One case in ten lies just above the smallest scale, from 8205 to 8495, where the steps
        // nearly fill 32 bits, and one is exactly FullScale.
        const int32_t z = n % 10 == 9 ? 8196 + n : n % 10 == 8 ? FullScale : scale(random);
        WorldCoord posX, posY;
        // Draws again while the view touches a 16-bit jump. There RenderMap carries on from the
        // reduced row start while the closed form reduces each pixel anew, so the two may rightly
        // differ on maps whose size does not divide 65,536. The excluded bands are about 200 tiles
        // in 65,536 on each axis, so repeats are rare.
        do {
            const bool far = n % 2 == 1;
            posX = far ? anyPosition(random) : nearPosition(random);
            posY = far ? anyPosition(random) : nearPosition(random);
        } while (ViewCrossesWrap(posX, posY));
        mapref::PlaceShip(h, posX, posY);

        SCOPED_TRACE(testing::Message() << "case " << n << ": map " << shape.columns << "x" << shape.rows
                                        << " heading " << int(h) << " z " << z << " pos " << posX
                                        << "," << posY);
        const std::vector<uint8_t> start = PatternedFrame(uint32_t(n));
        const FrameDiff diff = Compare(RenderedBy(RealRenderer, z, start), RenderedBy(ClosedForm, z, start));
        // An offset of 64000 or more is reported as row 200, which means the spare bytes behind
        // the picture were changed.
        ASSERT_EQ(diff.count, 0) << "first differing pixel " << diff.first % 320 << "," << diff.first / 320;
    }
}

TEST_F(RenderMapTest, EveryHeadingOfATinyMapEqualsClosedForm) {
    std::mt19937 random(77);
    mapref::FillRandomSheet(random, 0.2);
    // The six cells cover each kind: ordinary tiles, the empty cell 255, tile 0, which an empty
    // row start also draws, 90, which has no tile, and 80, the last tile. At 32 x 48 map pixels
    // the map repeats many times across one view.
    mapref::SetMap(2, 3, {4, 255, 0, 90, 80, 7});
    constexpr int32_t Scales[] = {HalfScale, 49152, FullScale};
    for (int h = 0; h < 256; ++h) {
        const int32_t z = Scales[h % 3];
        SCOPED_TRACE(testing::Message() << "heading " << h << " z " << z);
        // Neither coordinate is a multiple of 256, so rounding matters: -(-3001) / 256 gives Px =
        // 11 and 777 / 256 gives Py = 3.
        mapref::PlaceShip(Angle(h), -3001, 777);
        const std::vector<uint8_t> start = PatternedFrame(uint32_t(h));
        ASSERT_EQ(Compare(RenderedBy(RealRenderer, z, start), RenderedBy(ClosedForm, z, start)).count, 0);
    }
}

TEST_F(RenderMapTest, ViewAcrossTheWrapEqualsClosedFormWhenColumnsDivide65536) {
    std::mt19937 random(5);
    mapref::FillRandomSheet(random, 0.1);
    // Both 16 and 32 divide 65,536, so tile 32,768 and its signed form -32,768 have the same
    // remainder. Reducing each pixel and running on from the row start then agree even across the
    // jump.
    mapref::SetRandomMap(random, 16, 32, 0.2, false);
    // 32,768 tiles from the origin in each axis, where the low 16 bits of the tile jump.
    const WorldCoord edge = 32768 * 4096;
    for (Angle h : {Angle(0), Angle(21), Angle(64), Angle(150), Angle(201)}) {
        SCOPED_TRACE(testing::Message() << "heading " << int(h));
        // The map position uses -posX but +posY, so this places the view at tile +32,768 on both
        // axes.
        mapref::PlaceShip(h, -edge, edge);
        const std::vector<uint8_t> start = PatternedFrame(9);
        ASSERT_EQ(Compare(RenderedBy(RealRenderer, HalfScale, start), RenderedBy(ClosedForm, HalfScale, start)).count, 0);
    }
}

// Pins down behaviour the closed form cannot check near the jump: the 16-bit reduction is applied
// once, at the row start, and the row then steps from cell to cell. The tests for equality compare
// RenderMap with itself at positions that must look alike.
TEST_F(RenderMapTest, RowStartIsReducedFromTheLow16BitsAndTheRowRunsOnWithoutAJump) {
    FillCountingSheet();
    std::vector<uint8_t> cells(20 * 20);
    for (size_t n = 0; n < cells.size(); ++n)
        cells[n] = uint8_t(n % MapSheetTiles);
    mapref::SetMap(20, 20, cells);
    // Heading 0: every row runs along map y from Py - 159 to Py + 160 and crosses tile
    // 32,767 -> 32,768 in the middle. The row starts lie below the jump, so the picture
    // equals the one 2,000 tiles nearer the origin (a multiple of 20 rows).
    const WorldCoord edge = 32768 * 4096;
    mapref::PlaceShip(0, 0, edge);
    const std::vector<uint8_t> start = PatternedFrame(3);
    const std::vector<uint8_t> atEdge = RenderedBy(RealRenderer, FullScale, start);
    // The row starts lie 160 pixels, 10 tiles, before the edge, at tile 32,758, which is map row
    // 18. Moved 2,000 tiles back they are at 30,758, again row 18.
    mapref::PlaceShip(0, 0, edge - 2000 * 4096);
    EXPECT_EQ(Compare(atEdge, RenderedBy(RealRenderer, FullScale, start)).count, 0);

    // Rows that start past the jump see tile 32,768 as -32,768: the view is the one
    // 65,536 tiles back, although 20 does not divide 65,536.
    const WorldCoord pastEdge = edge + 200 * 256;
    // 200 pixels past the edge the rows start 40 pixels beyond it, in tile 32,770. Its low 16 bits
    // read as -32,766, which reduces to row 14.
    mapref::PlaceShip(0, 0, pastEdge);
    const std::vector<uint8_t> beyond = RenderedBy(RealRenderer, FullScale, start);
    mapref::PlaceShip(0, 0, pastEdge - 65536 * 4096);
    EXPECT_EQ(Compare(beyond, RenderedBy(RealRenderer, FullScale, start)).count, 0);
    // 65,540 is a multiple of 20, so reducing the full tile number would give the same picture
    // here. With 16 bits the start tile -32,770 reads as 32,766 and reduces to row 6 instead of
    // 14, so the pictures must differ.
    mapref::PlaceShip(0, 0, pastEdge - 65540 * 4096);
    EXPECT_GT(Compare(beyond, RenderedBy(RealRenderer, FullScale, start)).count, 0);
}

//-----------------------------------------------------------------------------
// Simple pictures
//-----------------------------------------------------------------------------

TEST_F(RenderMapTest, HeadingZeroShowsTileRowsAlongScreenX) {
    FillCountingSheet();
    mapref::SetMap(3, 3, {5, 6, 7, 8, 9, 10, 11, 12, 13});
    // At the origin with heading 0, screen pixel (159, 100) shows map pixel (0, 0), the first
    // texel of tile 5.
    mapref::PlaceShip(0, 0, 0);
    const std::vector<uint8_t> frame = RenderedBy(RealRenderer, FullScale, PatternedFrame(1));
    for (int a = 0; a < 16; ++a) {
        for (int b = 0; b < 16; ++b) {
            SCOPED_TRACE(testing::Message() << "a " << a << " b " << b);
            // The indices are swapped on purpose: moving right on the screen (a) moves down the
            // tile, and moving down the screen (b) moves right in it.
            ASSERT_EQ(frame[(100 + b) * 320 + 159 + a], MapTileSheet[5 * TileBytes + a * 16 + b]);
        }
    }
}

// Shows the row-start rule by itself: with every cell 255, whatever is drawn comes from tile 0 in
// the cell where the row begins.
TEST_F(RenderMapTest, AllEmptyMapDrawsTileZeroOnlyWhereEachRowStarts) {
    FillCountingSheet();
    mapref::SetMap(5, 4, std::vector<uint8_t>(20, 255));
    mapref::PlaceShip(0, 0, 0);
    const std::vector<uint8_t> start = PatternedFrame(2);
    const std::vector<uint8_t> frame = RenderedBy(RealRenderer, FullScale, start);
    int wrong = 0;
    for (int i = 0; i < 200; ++i) {
        for (int k = 0; k < 320; ++k) {
            const int py = ((k - 159) % 16 + 16) % 16;
            const int px = ((i - 100) % 16 + 16) % 16;
            // The row starts at map y = -160, the first pixel of tile row -10, and leaves that
            // tile after y = -145, which is k = 14. One of the tile's 16 pixels falls on the step
            // left of the screen, so 15 are visible; from k = 15 on the frame keeps its old bytes.
            const uint8_t expected = k <= 14 ? MapTileSheet[py * 16 + px] : start[i * 320 + k];
            wrong += frame[i * 320 + k] != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The 400 bytes behind the picture must also be left as they were.
    EXPECT_TRUE(std::equal(frame.begin() + FrameBytes, frame.end(), start.begin() + FrameBytes));
}

// What pixel (k, i) shows, as map pixel (mx, my), in the simple cases below.
struct PictureCase {
    const char* name;
    Angle heading;
    int32_t z;
    WorldCoord posX, posY;
    // Plain function pointers, which the lambdas in the table convert to because they capture
    // nothing.
    int64_t (*mapX)(int k, int i);
    int64_t (*mapY)(int k, int i);
};
// The expected coordinates follow from the closed form by hand. At heading 64 the cosine is 0 and
// S is one pixel, so X = k - 159 and Y = 100 - i. The last two cases test rounding toward minus
// infinity: posX 1 gives Px = -1, and posY -1 gives Py = -1, while posX -256 gives exactly Px = 1.
const PictureCase PictureCases[] = {
    {"heading 0, z 65536", 0, FullScale, 0, 0,
     [](int, int i) { return int64_t(i - 100); }, [](int k, int) { return int64_t(k - 159); }},
    {"heading 0, z 32768: two map pixels a step", 0, HalfScale, 0, 0,
     [](int, int i) { return int64_t(2 * (i - 100)); }, [](int k, int) { return int64_t(2 * (k - 159)); }},
    {"heading 64: rows run along map x", 64, FullScale, 0, 0,
     [](int k, int) { return int64_t(k - 159); }, [](int, int i) { return int64_t(100 - i); }},
    {"heading 128", 128, FullScale, 0, 0,
     [](int, int i) { return int64_t(100 - i); }, [](int k, int) { return int64_t(159 - k); }},
    {"heading 192, z 32768", 192, HalfScale, 0, 0,
     [](int k, int) { return int64_t(2 * (159 - k)); }, [](int, int i) { return int64_t(2 * (i - 100)); }},
    {"posX 1: Px = -1", 0, FullScale, 1, 0,
     [](int, int i) { return int64_t(i - 101); }, [](int k, int) { return int64_t(k - 159); }},
    {"posX -256, posY -1", 0, FullScale, -256, -1,
     [](int, int i) { return int64_t(i - 99); }, [](int k, int) { return int64_t(k - 160); }},
};

TEST_F(RenderMapTest, SimpleViewsShowTheExpectedMapPixels) {
    FillCountingSheet();
    // The cells are 0, 2, ... 68, all real tiles, so MapPixel may index the sheet with them and
    // the rule for empty row starts plays no part.
    std::vector<uint8_t> cells(7 * 5);
    for (size_t n = 0; n < cells.size(); ++n)
        cells[n] = uint8_t(n * 2);
    mapref::SetMap(7, 5, cells);
    for (const PictureCase& c : PictureCases) {
        SCOPED_TRACE(c.name);
        mapref::PlaceShip(c.heading, c.posX, c.posY);
        const std::vector<uint8_t> frame = RenderedBy(RealRenderer, c.z, PatternedFrame(4));
        int wrong = 0;
        for (int i = 0; i < 200; ++i)
            for (int k = 0; k < 320; ++k)
                wrong += frame[i * 320 + k] != MapPixel(c.mapX(k, i), c.mapY(k, i));
        EXPECT_EQ(wrong, 0);
    }
}

// A single world unit to the side must already show the neighbouring map pixel: floor(-1 / 256) is
// -1, which wraps to the last pixel of column 3. Rounding toward zero would show the first pixel
// of column 0, tile 1 instead of tile 4.
TEST_F(RenderMapTest, PosXOneShowsPixel15OfTheLastColumnInRow100) {
    FillCountingSheet();
    mapref::SetMap(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    mapref::PlaceShip(0, 1, 0);
    const std::vector<uint8_t> frame = RenderedBy(RealRenderer, FullScale, PatternedFrame(5));
    // Row 100, pixels 159..174 run through map y 0..15 of cell (column 3, row 0).
    for (int b = 0; b < 16; ++b) {
        SCOPED_TRACE(testing::Message() << "pixel " << 159 + b);
        EXPECT_EQ(frame[100 * 320 + 159 + b], MapTileSheet[4 * TileBytes + b * 16 + 15]);
    }
}

TEST_F(RenderMapTest, OneCellMapCoversTheScreenAtEveryHeading) {
    FillCountingSheet();
    mapref::SetMap(1, 1, {33});
    for (int h = 0; h < 256; h += 5) {
        SCOPED_TRACE(testing::Message() << "heading " << h);
        mapref::PlaceShip(Angle(h), 12345, -6789);
        // The frame starts as zeros and the sheet has no 0 texel, so a 0 left in the picture is a
        // pixel that was skipped.
        const std::vector<uint8_t> start(BackBufferBytes, 0);
        const std::vector<uint8_t> frame = RenderedBy(RealRenderer, 40000, start);
        EXPECT_EQ(std::count(frame.begin(), frame.begin() + FrameBytes, 0), 0);
        EXPECT_EQ(Compare(frame, RenderedBy(ClosedForm, 40000, start)).count, 0);
    }
}

TEST_F(RenderMapTest, MovingByTheMapWidthLeavesThePictureUnchanged) {
    std::mt19937 random(11);
    mapref::FillRandomSheet(random, 0.2);
    mapref::SetRandomMap(random, 20, 15, 0.25, false);
    for (Angle h : {Angle(0), Angle(37), Angle(64), Angle(100), Angle(230)}) {
        SCOPED_TRACE(testing::Message() << "heading " << int(h));
        const std::vector<uint8_t> start = PatternedFrame(6);
        mapref::PlaceShip(h, 5000, -7000);
        const std::vector<uint8_t> before = RenderedBy(RealRenderer, 50000, start);
        // 81920 is 20 columns of 4096 world units, one full map width.
        mapref::PlaceShip(h, 5000 + 81920, -7000);
        EXPECT_EQ(Compare(before, RenderedBy(RealRenderer, 50000, start)).count, 0);
        // Moves a map width the other way and, at the same time, one map height of 15 rows, so
        // both axes and both directions of X are covered.
        mapref::PlaceShip(h, 5000 - 81920, -7000 + 15 * 4096);
        EXPECT_EQ(Compare(before, RenderedBy(RealRenderer, 50000, start)).count, 0);
    }
}

TEST_F(RenderMapTest, ZeroTexelsNeverOverwriteTheFrame) {
    // Every tile a checkerboard of 0 and its number.
    for (int t = 0; t < MapSheetTiles; ++t)
        for (int n = 0; n < TileBytes; ++n)
            MapTileSheet[t * TileBytes + n] = ((n / 16 + n) % 2) ? uint8_t(t + 1) : 0;
    std::vector<uint8_t> cells(6 * 6);
    for (size_t n = 0; n < cells.size(); ++n)
        cells[n] = uint8_t(n);
    mapref::SetMap(6, 6, cells);
    const std::vector<uint8_t> start = PatternedFrame(7);
    for (Angle h : {Angle(0), Angle(90), Angle(180)}) {
        SCOPED_TRACE(testing::Message() << "heading " << int(h));
        mapref::PlaceShip(h, 100, 200);
        // The patterned start matters here: on a blank frame, a renderer that copied 0 texels
        // would give the same picture as one that skips them.
        const std::vector<uint8_t> frame = RenderedBy(RealRenderer, FullScale, start);
        const std::vector<uint8_t> reference = RenderedBy(ClosedForm, FullScale, start);
        EXPECT_EQ(Compare(frame, reference).count, 0);
        // The lambda takes the pixel by reference because its address gives its index, with which
        // the old byte is found. A drawn texel that happens to equal the old byte is counted too,
        // so this is a rough lower bound beside the exact comparison above.
        const int kept = int(std::count_if(frame.begin(), frame.begin() + FrameBytes,
                                           [&](const uint8_t& p) { return p == start[&p - frame.data()]; }));
        EXPECT_GT(kept, FrameBytes / 3);   // about half the texels are 0
    }
    // With the whole sheet transparent the frame must come back unchanged, spare bytes included.
    std::memset(MapTileSheet, 0, sizeof MapTileSheet);
    mapref::PlaceShip(45, 0, 0);
    EXPECT_EQ(Compare(RenderedBy(RealRenderer, FullScale, start), start).count, 0);
}

TEST_F(RenderMapTest, CellsWithoutATileDrawNothing) {
    FillCountingSheet();
    // The values include both ends of the range without a tile, 81 and 254. Unlike 255, they draw
    // nothing even where a row starts, so no pixel may change.
    mapref::SetMap(3, 2, {81, 100, 254, 200, 81, 99});
    const std::vector<uint8_t> start = PatternedFrame(8);
    for (Angle h : {Angle(0), Angle(77), Angle(200)}) {
        SCOPED_TRACE(testing::Message() << "heading " << int(h));
        mapref::PlaceShip(h, -40000, 30000);
        EXPECT_EQ(Compare(RenderedBy(RealRenderer, 40000, start), start).count, 0);
    }
}

TEST_F(RenderMapTest, RefusesAScaleBelowTheSmallestThatFits) {
#ifdef NDEBUG
    // The death test relies on an assert, which NDEBUG removes, so such a build reports a skip
    // instead of a failure.
    GTEST_SKIP() << "asserts are compiled out in this build";
#else
    mapref::SetMap(1, 1, {0});
    std::vector<uint8_t> frame(BackBufferBytes);
    // A valid target is set although nothing should be drawn, so that the expected message, and
    // not a null pointer, is what ends the child process.
    drawTarget = frame.data();
    // 8195 >> 2 is 2048, and 2^30 / 2048 * 4096 = 2^31 no longer fits a signed 32-bit step. 8196
    // >> 2 is 2049, which gives 524032 * 4096 = 2146435072, just below the limit.
    EXPECT_DEATH(RenderMap(8195), "at least 8196");
    drawTarget = nullptr;
#endif
}

}  // namespace

//-----------------------------------------------------------------------------
// Every path against the stepping reference, at 1x and in the HD view
//-----------------------------------------------------------------------------

namespace paths {

// The paths under test; MapPath::Scalar is left out because it serves as their reference.
constexpr MapPath VectorPaths[] = {MapPath::Avx2, MapPath::Avx512};

// Chooses between two entry points: k = 1 draws the ordinary frame through drawTarget, while a
// larger k writes a picture of 320k x 200k pixels straight to the given address. The start buffer
// must already have the size that belongs to k.
std::vector<uint8_t> RenderedWith(MapPath path, int32_t z, int k, const std::vector<uint8_t>& start) {
    std::vector<uint8_t> frame = start;
    if (k == 1) {
        drawTarget = frame.data();
        RenderMapWith(path, z);
        drawTarget = nullptr;
    } else {
        RenderMapAt(path, z, k, frame.data());
    }
    return frame;
}

std::vector<uint8_t> Patterned(size_t bytes, uint32_t seed) {
    std::vector<uint8_t> frame(bytes);
    std::mt19937 random(seed);
    for (uint8_t& byte : frame)
        byte = uint8_t(random() | 1);   // never 0, so a wrongly transparent pixel shows
    return frame;
}

// One drawn view: the map, the ship and the scale.
struct ViewCase {
    const char* what;
    int16_t columns, rows;
    double emptyShare;
    bool badCells;
    double zeroTexels;
    int heading;
    WorldCoord posX, posY;
    int32_t z;
};

// Each row aims at one situation, named in its text. Views across the 16-bit jump may appear here
// even with a 20 x 20 map, because a vector path must match the scalar path's own handling of it,
// not the closed form. In the view far from the origin, INT32_MAX and INT32_MIN both round to map
// pixel -8388608, the very end of the range.
constexpr ViewCase ViewCases[] = {
    {"heading 0 at the origin", 20, 20, 0.2, false, 0.1, 0, 0, 0, FullScale},
    {"heading 0 zoomed out", 20, 20, 0.2, false, 0.1, 0, 0, 0, HalfScale},
    {"quarter turns", 7, 11, 0.2, true, 0.1, 64, -5000, 7000, FullScale},
    {"half turn", 7, 11, 0.2, true, 0.1, 128, 123456, -654321, HalfScale},
    {"three quarters", 40, 40, 0.2, false, 0.2, 192, 99, -99, 49152},
    {"just past the axes", 40, 40, 0.2, false, 0.2, 1, 1, 0, FullScale},
    {"just before the axes", 40, 40, 0.2, false, 0.2, 255, -1, 1, HalfScale},
    {"S turns negative", 9, 13, 0.3, true, 0.3, 129, 4096, 4096, FullScale},
    {"C turns negative", 9, 13, 0.3, true, 0.3, 65, -4096, -4096, HalfScale},
    {"the diagonal", 3, 5, 0.3, true, 0.2, 32, 777, -3001, HalfScale},
    {"one cell", 1, 1, 0.0, false, 0.2, 37, 1000, 2000, HalfScale},
    {"one empty cell", 1, 1, 1.0, false, 0.2, 100, 0, 0, FullScale},
    {"all empty", 20, 15, 1.0, false, 0.0, 230, 54321, 12345, HalfScale},
    {"mostly empty", 20, 15, 0.8, true, 0.0, 160, -54321, 12345, FullScale},
    {"every texel 0", 20, 15, 0.0, false, 1.0, 45, 0, 0, FullScale},
    {"tall thin map", 4, 1023, 0.2, false, 0.1, 90, 3, -4, HalfScale},
    {"wide map", 241, 241, 0.2, false, 0.1, 200, -999999, 999999, FullScale},
    {"far from the origin", 20, 20, 0.2, true, 0.1, 17, INT32_MAX, INT32_MIN, HalfScale},
    {"the smallest scale", 20, 20, 0.2, true, 0.1, 37, 5000, 5000, 8196},
    {"the smallest scale turned", 7, 11, 0.2, true, 0.1, 160, -5000, 5000, 8196},
    {"zoomed in", 20, 20, 0.2, true, 0.1, 230, 0, 0, 98304},
    {"across the 16-bit wrap", 16, 32, 0.2, false, 0.1, 21, -32768 * 4096, 32768 * 4096, HalfScale},
    {"across the 16-bit wrap, odd map", 20, 20, 0.2, false, 0.1, 150, -32768 * 4096 + 5000, 32768 * 4096, HalfScale},
};

}  // namespace paths

TEST_F(RenderMapTest, EveryPathEqualsTheReferenceOnTheTableOfViews) {
    for (const MapPath path : paths::VectorPaths) {
        // A processor without the instructions cannot run the path, so it is passed over with a
        // printed note and the test still succeeds.
        if (!MapPathAvailable(path)) {
            std::printf("[ note ] this processor has no %s: that path is not tested here\n", MapPathName(path));
            continue;
        }
        // Counted anew for each path, so both paths see the same maps and sheets for a given view,
        // seeded with 1000 plus its place in the table.
        int caseNumber = 0;
        for (const paths::ViewCase& c : paths::ViewCases) {
            std::mt19937 random(uint32_t(1000 + caseNumber++));
            mapref::SetRandomMap(random, c.columns, c.rows, c.emptyShare, c.badCells);
            mapref::FillRandomSheet(random, c.zeroTexels);
            mapref::PlaceShip(Angle(c.heading), c.posX, c.posY);
            for (const int k : {1, 2, 3, 5}) {
                SCOPED_TRACE(testing::Message() << MapPathName(path) << ", " << c.what << ", k " << k);
                // The ordinary frame keeps its 400 spare bytes, while an HD picture is exactly
                // 320k x 200k, for example 1600 x 1000 at k = 5.
                const size_t bytes = k == 1 ? size_t(BackBufferBytes) : size_t(320 * k) * size_t(200 * k);
                const std::vector<uint8_t> start = paths::Patterned(bytes, uint32_t(k));
                const std::vector<uint8_t> reference = paths::RenderedWith(MapPath::Scalar, c.z, k, start);
                const FrameDiff diff = Compare(paths::RenderedWith(path, c.z, k, start), reference);
                ASSERT_EQ(diff.count, 0) << "first differing pixel " << diff.first % (320 * k) << ","
                                         << diff.first / (320 * k);
            }
        }
    }
}

TEST_F(RenderMapTest, EveryPathEqualsTheReferenceOnRandomViews) {
    std::mt19937 random(0xC0FFEE);
    std::uniform_int_distribution<int> heading(0, 255);
    std::uniform_int_distribution<int32_t> scale(HalfScale, FullScale);
    // Goes down to the smallest allowed scale, where neighbouring screen pixels lie almost 8 map
    // pixels apart and a row changes cell about every second pixel.
    std::uniform_int_distribution<int32_t> smallScale(8196, HalfScale);
    std::uniform_int_distribution<int32_t> position(-3000000, 3000000);
    std::uniform_int_distribution<int> shapePick(0, int(std::size(MapShapes)) - 1);
    std::uniform_int_distribution<int> factor(1, 6);
    for (int n = 0; n < 120; ++n) {
        const MapShape shape = MapShapes[shapePick(random)];
        mapref::SetRandomMap(random, shape.columns, shape.rows, n % 4 == 0 ? 0.6 : 0.2, n % 3 == 0);
        mapref::FillRandomSheet(random, n % 5 == 0 ? 0.5 : 0.1);
        mapref::PlaceShip(Angle(heading(random)), position(random), position(random));
        const int32_t z = n % 8 == 7 ? smallScale(random) : scale(random);
        // Even cases draw the ordinary frame and odd ones a factor of 1 to 6. Cases with n % 8 ==
        // 7 are odd, so the very small scales go with the random factors.
        const int k = n % 2 == 0 ? 1 : factor(random);
        const size_t bytes = k == 1 ? size_t(BackBufferBytes) : size_t(320 * k) * size_t(200 * k);
        const std::vector<uint8_t> start = paths::Patterned(bytes, uint32_t(n));
        // Drawn once for each case and shared by the paths, since map, ship and start stay the
        // same in the loop below.
        const std::vector<uint8_t> reference = paths::RenderedWith(MapPath::Scalar, z, k, start);
        for (const MapPath path : paths::VectorPaths) {
            if (!MapPathAvailable(path))
                continue;
            SCOPED_TRACE(testing::Message() << "case " << n << " " << MapPathName(path) << " heading "
                                            << int(ObjectTable[0].heading) << " z " << z << " k " << k);
            const FrameDiff diff = Compare(paths::RenderedWith(path, z, k, start), reference);
            ASSERT_EQ(diff.count, 0) << "first differing pixel " << diff.first % (320 * k) << ","
                                     << diff.first / (320 * k);
        }
    }
}

// The HD picture's pixel (k x, k y) is the frame's pixel (x, y), on every path; and at
// k = 1 the stepping renderer of the HD view draws the frame's own picture.
TEST_F(RenderMapTest, TheHdMapsEveryKthPixelIsTheFramesPixel) {
    std::mt19937 random(31337);
    for (int n = 0; n < 24; ++n) {
        mapref::SetRandomMap(random, 20, 17, 0.3, n % 2 == 0);
        mapref::FillRandomSheet(random, 0.2);
        mapref::PlaceShip(Angle(n * 11 + 3), WorldCoord(n * 7777 - 50000), WorldCoord(40000 - n * 3333));
        const int32_t z = n % 3 == 0 ? HalfScale : n % 3 == 1 ? FullScale : 40000 + n;
        // Both sides begin with zeros, so a transparent pixel reads 0 in the frame and in the HD
        // picture and the two can be compared directly.
        const std::vector<uint8_t> blank(BackBufferBytes, 0);
        const std::vector<uint8_t> frame = paths::RenderedWith(MapPath::Scalar, z, 1, blank);
        // Holds exactly the 64000 bytes of the picture; the comparison therefore stops before the
        // spare bytes of the frame.
        std::vector<uint8_t> atOne(320 * 200, 0);
        RenderMapAt(MapPath::Scalar, z, 1, atOne.data());
        ASSERT_TRUE(std::equal(atOne.begin(), atOne.end(), frame.begin())) << "case " << n;
        for (const MapPath path : {MapPath::Scalar, MapPath::Avx2, MapPath::Avx512}) {
            if (!MapPathAvailable(path))
                continue;
            for (int k = 2; k <= 6; ++k) {
                std::vector<uint8_t> hd(size_t(320 * k) * size_t(200 * k), 0);
                RenderMapAt(path, z, k, hd.data());
                int differing = 0;
                // For example, at k = 2 the frame's pixel (3, 1), byte 323, must equal byte 2 *
                // 640 + 6 = 1286 of the HD picture. The pixels in between are not checked here.
                for (int y = 0; y < 200; ++y)
                    for (int x = 0; x < 320; ++x)
                        differing += hd[size_t(y * k) * size_t(320 * k) + size_t(x * k)] != frame[size_t(y * 320 + x)];
                ASSERT_EQ(differing, 0) << "case " << n << " " << MapPathName(path) << " k " << k;
            }
        }
    }
}

// The turned sprite at k times the resolution: its pixel (k x, k y) is what the frame's
// sprite writes at (x, y), at every turn and the game's scales, transparent texels included.
TEST_F(RenderMapTest, TheHdSpritesEveryKthPixelIsTheFramesPixel) {
    // A 128 x 128 target is room enough for the largest sprite at its centre.
    constexpr int Side = 128;
    constexpr int16_t Centre = 64;
    uint8_t bitmap[256];
    std::mt19937 random(4242);
    // About a quarter of the texels are transparent, so holes must fall in the same places at both
    // resolutions.
    for (uint8_t& texel : bitmap)
        texel = random() % 4 == 0 ? 0 : uint8_t(1 + random() % 255);
    for (const int32_t scale : {32768, 45000, 65536, 98304}) {
        for (int a = 0; a < 256; a += 5) {
            const int16_t half = HalfSizeFor(uint8_t(a), scale);
            const SpriteRef sprite{bitmap, half, scale};
            std::vector<uint8_t> frame(Side * Side, 0);
            drawTarget = frame.data();
            // DrawRotatedSprite takes its target and row length from globals. The row length must
            // match the 128-pixel buffer during the call and goes back to 320 afterwards, the
            // width the other drawing expects.
            rowWidth = Side;
            DrawRotatedSprite(Centre, Centre, Angle(a), sprite);
            drawTarget = nullptr;
            rowWidth = 320;
            int drawn = 0;
            for (const uint8_t pixel : frame)
                drawn += pixel != 0;
            // Guards against an empty success: if nothing were drawn, both pictures would be blank
            // and equal.
            ASSERT_GT(drawn, 20);
            for (const int k : {2, 3, 4, 5, 6}) {
                const int pitch = Side * k;
                std::vector<uint8_t> hd(size_t(pitch) * size_t(pitch), 0);
                DrawRotatedSpriteAtWith(MapPath::Scalar, k, hd.data(), pitch, Centre, Centre, uint8_t(a), half, scale,
                                        bitmap);
                int differing = 0;
                for (int y = 0; y < Side; ++y)
                    for (int x = 0; x < Side; ++x)
                        differing += hd[size_t(y * k) * size_t(pitch) + size_t(x * k)] != frame[size_t(y * Side + x)];
                ASSERT_EQ(differing, 0) << "scale " << scale << " turn " << a << " k " << k;
                // The check above looks at one pixel in k x k, so the vector path is also compared
                // with the scalar one on every byte.
                if (MapPathAvailable(MapPath::Avx512)) {
                    std::vector<uint8_t> vector(hd.size());
                    // The background is odd and so nonzero, which also exposes a vector path that
                    // writes 0 for a transparent texel; on a blank buffer that would go unnoticed.
                    for (size_t n = 0; n < vector.size(); ++n)
                        vector[n] = uint8_t((n * 131 + size_t(a)) | 1);   // untouched pixels show
                    std::vector<uint8_t> reference = vector;
                    DrawRotatedSpriteAtWith(MapPath::Scalar, k, reference.data(), pitch, Centre, Centre, uint8_t(a),
                                            half, scale, bitmap);
                    DrawRotatedSpriteAtWith(MapPath::Avx512, k, vector.data(), pitch, Centre, Centre, uint8_t(a), half,
                                            scale, bitmap);
                    ASSERT_EQ(Compare(vector, reference).count, 0) << "avx512, scale " << scale << " turn " << a;
                }
            }
        }
    }
}

// A square smaller than the turned bitmap (a halfSize below what the turn needs) cuts
// the sprite at its edges: every path writes only inside the square, and the same
// pixels as the scalar loops, whichever lanes of a row run past the square's end.
TEST_F(RenderMapTest, TheHdSpriteStaysInsideASquareSmallerThanItsBitmap) {
    constexpr int Side = 40;
    constexpr int16_t Centre = 20;
    uint8_t bitmap[256];
    for (int n = 0; n < 256; ++n) bitmap[n] = uint8_t(1 + n % 250);   // no transparent texel
    for (const int32_t scale : {65536, 131072}) {
        for (int a = 0; a < 256; a += 9) {
            // With half 0 the square is a single frame pixel, k x k in the picture, which is
            // narrower than a vector. The other sizes end rows at varying lanes.
            for (const int16_t half : {int16_t(0), int16_t(1), int16_t(2), int16_t(4), int16_t(7)}) {
                for (const int k : {1, 2, 3, 5}) {
                    const int pitch = Side * k;
                    std::vector<uint8_t> background(size_t(pitch) * size_t(pitch));
                    // The background uses 251..255 and the bitmap 1..250, so each pixel the sprite
                    // writes differs from what was there and can be counted without mistakes.
                    for (size_t n = 0; n < background.size(); ++n) background[n] = uint8_t(251 + n % 5);
                    std::vector<uint8_t> reference = background;
                    DrawRotatedSpriteAtWith(MapPath::Scalar, k, reference.data(), pitch, Centre, Centre, uint8_t(a),
                                            half, scale, bitmap);
                    // Both ends are inclusive, and the last frame pixel takes its full k columns:
                    // half 2 at k = 3 runs from 54 to 68, which is 15 = 5 * 3 pixels.
                    const int from = (Centre - half) * k, to = (Centre + half) * k + k - 1;
                    int outside = 0, inside = 0;
                    for (int y = 0; y < pitch; ++y)
                        for (int x = 0; x < pitch; ++x) {
                            const size_t n = size_t(y) * size_t(pitch) + size_t(x);
                            const bool in = x >= from && x <= to && y >= from && y <= to;
                            (in ? inside : outside) += reference[n] != background[n];
                        }
                    ASSERT_EQ(outside, 0) << "scalar, scale " << scale << " turn " << a << " half " << half;
                    // Up to half 4 the square ends less than 5 frame pixels from the centre, so a
                    // corner is at most about 7.1 away, within the 8 texels a 16-texel bitmap
                    // reaches at one texel per pixel. At half 7 the corners can stick out of a
                    // turned bitmap, so full cover is not demanded.
                    if (half <= 4) {
                        ASSERT_EQ(inside, (to - from + 1) * (to - from + 1)) << "the bitmap covers the whole square";
                    }
                    for (const MapPath path : {MapPath::Avx2, MapPath::Avx512}) {
                        if (!MapPathAvailable(path))
                            continue;
                        std::vector<uint8_t> drawn = background;
                        DrawRotatedSpriteAtWith(path, k, drawn.data(), pitch, Centre, Centre, uint8_t(a), half, scale,
                                                bitmap);
                        // The whole buffer is compared. As the reference was just shown to leave
                        // the outside alone, equality also proves that this path stays inside the
                        // square.
                        ASSERT_EQ(Compare(drawn, reference).count, 0)
                            << MapPathName(path) << ", scale " << scale << " turn " << a << " half " << half << " k "
                            << k;
                    }
                }
            }
        }
    }
}
