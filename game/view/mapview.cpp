// game/view/mapview.cpp -- RenderMap: the level's tile map, turned and scaled around the
// player's ship, painted into drawTarget by inverse mapping.
//
// A map position is a 64-bit number in units of 1/2^32 of a tile: the upper 32 bits are
// the cell coordinate, bits 28..31 the pixel within the tile, the lower 28 bits the
// fraction of a pixel. One screen pixel to the right moves the position by (S, C), one
// pixel down by (C, -S). Screen pixel (k, i) shows
//
//     X = (i - 100) C + (k - 159) S + Px 2^28
//     Y = (k - 159) C - (i - 100) S + Py 2^28
//
// with Px = floor(-posX / 256) and Py = floor(posY / 256) of the player's ship.
//
// Per row the start (one step left of pixel 0) is worked out in full; from there on every
// pixel only adds S and C to the lower halves. A carry out of a lower half means the next
// (or previous) column or row; only then is the map consulted. The direction of each carry
// depends on the signs of S and C alone, so there is one pixel loop per pair of directions
// and no sign test inside it.
//
// Transparency: an empty cell (255) and a cell that names no tile of the MapTileSheet
// (81..254) draw from EmptyTile, whose texels are all 0; the store writes the texel when
// it is non-zero and the old pixel back otherwise, without a branch. The row's first cell,
// when it is empty (255), draws from tile 0 instead.
//
// The cell coordinate is reduced from the low 16 bits of its upper half, as a signed
// number, into 0..columns-1 (rows alike): beyond 32,768 tiles from the origin the picture
// jumps unless columns (rows) divides 65,536.
//
// Paths. The stepping loops below are the reference and the fallback. Where the processor
// has AVX2 or AVX-512, RenderMap draws the same pixels with the vector paths of
// mapview_simd.cpp, which take every cell of the picture from a window of cells made once
// per frame; views whose cells straddle the jump of the 16-bit cell coordinate are left to
// the stepping loops. The HD view draws the same geometry at k times the resolution
// (mapgeometry.h) through the same paths, its stepping loop being RenderSteppedAt.
#include "game/view/view.h"

#include "game/view/mapgeometry.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cassert>
#include <cstdint>

#include "game/shell/level.h"
#include "game/view/sine.h"
#include "game/view/tilesheet.h"
#include "game/world/objects.h"
#include "gfx/screen.h"

namespace {

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;

constexpr uint8_t EmptyCell = 255;

// The texels of every cell that shows nothing: all transparent.
constexpr uint8_t EmptyTile[TileBytes] = {};

// Where the texels of a cell value start: tile t of the MapTileSheet for t = 0..80,
// EmptyTile for 81..255.
constexpr std::array<const uint8_t*, 256> MakeTileBaseTable() {
    std::array<const uint8_t*, 256> table{};
    for (int cell = 0; cell < 256; ++cell)
        table[cell] = cell < MapSheetTiles ? MapTileSheet + cell * TileBytes : EmptyTile;
    return table;
}
constexpr std::array<const uint8_t*, 256> TileBaseOf = MakeTileBaseTable();
static_assert(TileBaseOf.size() == 256, "one tile base per cell value");

// Everything one frame's pixel loops need, settled before the first row.
struct MapFrame {
    int32_t stepS;       // S: change of X from one pixel of a row to the next
    int32_t stepC;       // C: change of Y from one pixel of a row to the next
    int64_t originX;     // X of screen pixel (159, 100): Px * 2^28
    int64_t originY;     // Y of screen pixel (159, 100): Py * 2^28
};

// The non-negative remainder of the low 16 bits of a cell coordinate, taken as signed.
inline int ReduceCoordinate(int64_t position, int count) {
    int coordinate = int16_t(uint16_t(uint64_t(position) >> 32));
    int reduced = coordinate % count;
    return reduced < 0 ? reduced + count : reduced;
}

// One step to the next (forward) or previous cell index, wrapping at count.
template <bool forward>
inline int StepIndex(int index, int count) {
    if constexpr (forward) {
        int next = index + 1;
        return next == count ? 0 : next;
    } else {
        return (index == 0 ? count : index) - 1;
    }
}

// Whether adding a step to a lower half crossed into another cell: a wrap past 2^32 for
// a non-negative step, a fall below 0 for a negative one.
template <bool forward>
inline bool CrossedCell(uint32_t before, uint32_t after) {
    if constexpr (forward)
        return after < before;
    else
        return after > before;
}

// The pixel loops for one pair of step directions: sForward when S >= 0 (columns go up
// on a carry), cForward when C >= 0 (rows go up).
template <bool sForward, bool cForward>
void RenderRows(const MapFrame& frame) {
    const int columns = TileMap.columns;
    const int rows = TileMap.rows;
    const uint8_t* const cells = TileMap.cells;
    const uint16_t* const rowOffset = TileMap.rowOffset;
    const uint32_t s = uint32_t(frame.stepS);   // added to the lower half of X
    const uint32_t c = uint32_t(frame.stepC);   // added to the lower half of Y

    for (int i = 0; i < ScreenHeight; ++i) {
        // The point one step left of the row's first pixel.
        const int64_t down = i - 100;
        const int64_t startX = down * frame.stepC - 160 * int64_t(frame.stepS) + frame.originX;
        const int64_t startY = -down * frame.stepS - 160 * int64_t(frame.stepC) + frame.originY;

        int column = ReduceCoordinate(startX, columns);
        int row = ReduceCoordinate(startY, rows);
        const uint8_t* cellRow = cells + rowOffset[row];
        const uint8_t firstCell = cellRow[column];
        const uint8_t* tile = firstCell == EmptyCell ? MapTileSheet : TileBaseOf[firstCell];

        uint32_t x = uint32_t(uint64_t(startX));
        uint32_t y = uint32_t(uint64_t(startY));
        uint8_t* out = drawTarget + i * ScreenWidth;

        // Unrolled, every pixel of a group has its own carry branches: each is then
        // predicted on its own, and the crossings, kept out of line, cost far less.
#pragma GCC unroll 8
        for (int k = 0; k < ScreenWidth; ++k) {
            const uint32_t nextX = x + s;
            const uint32_t nextY = y + c;
            const bool crossedX = CrossedCell<sForward>(x, nextX);
            const bool crossedY = CrossedCell<cForward>(y, nextY);
            x = nextX;
            y = nextY;
            if (crossedX | crossedY) [[unlikely]] {
                if (crossedX)
                    column = StepIndex<sForward>(column, columns);
                if (crossedY) {
                    row = StepIndex<cForward>(row, rows);
                    cellRow = cells + rowOffset[row];
                }
                tile = TileBaseOf[cellRow[column]];
            }
            // Row py = bits 28..31 of y, column px = bits 28..31 of x.
            const uint8_t texel = tile[((y >> 24) & 0xF0u) | (x >> 28)];
            // Keep the old pixel where the texel is 0, without a branch.
            const uint8_t keep = uint8_t(0u - uint8_t(texel == 0));
            out[k] = uint8_t(texel | (out[k] & keep));
        }
    }
}

// The stepping renderer at any factor k (the reference of the HD view): row by row from
// the row start, each pixel's offset floor((K + k) S / k) carried as a quotient and a
// remainder; a change of the cell moves the column (row) by one, wrapping, as above.
void RenderSteppedAt(const mapview::MapGeometry& g, uint8_t* target, int pitch) {
    using mapview::CellShift;
    using mapview::FloorDiv;
    const int columns = TileMap.columns;
    const int rows = TileMap.rows;
    const uint8_t* const cells = TileMap.cells;
    const uint16_t* const rowOffset = TileMap.rowOffset;
    const int k = g.k;
    const int64_t quotientS = FloorDiv(g.stepS, k);
    const int64_t remainderS = g.stepS - quotientS * k;
    const int64_t quotientC = FloorDiv(g.stepC, k);
    const int64_t remainderC = g.stepC - quotientC * k;

    for (int i = 0; i < g.height; ++i) {
        const int64_t startX = mapview::RowStartX(g, i);
        const int64_t startY = mapview::RowStartY(g, i);
        int64_t cellX = startX >> CellShift;
        int64_t cellY = startY >> CellShift;
        int column = mapview::ReduceCell(cellX, columns);
        int row = mapview::ReduceCell(cellY, rows);
        const uint8_t* cellRow = cells + rowOffset[row];
        const uint8_t firstCell = cellRow[column];
        const uint8_t* tile = firstCell == EmptyCell ? MapTileSheet : TileBaseOf[firstCell];

        // Pixel K's offset floor((K + k) step / k), K = 0 first: exactly one step.
        int64_t offsetX = g.stepS, restX = 0;
        int64_t offsetY = g.stepC, restY = 0;
        uint8_t* out = target + int64_t(i) * pitch;
        for (int K = 0; K < g.width; ++K) {
            const int64_t x = startX + offsetX;
            const int64_t y = startY + offsetY;
            const int64_t nextCellX = x >> CellShift;
            const int64_t nextCellY = y >> CellShift;
            if (nextCellX != cellX || nextCellY != cellY) {
                if (nextCellX > cellX)
                    column = StepIndex<true>(column, columns);
                else if (nextCellX < cellX)
                    column = StepIndex<false>(column, columns);
                if (nextCellY != cellY) {
                    row = nextCellY > cellY ? StepIndex<true>(row, rows) : StepIndex<false>(row, rows);
                    cellRow = cells + rowOffset[row];
                }
                cellX = nextCellX;
                cellY = nextCellY;
                tile = TileBaseOf[cellRow[column]];
            }
            const uint8_t texel = tile[((y >> 12) & 0xF0) | ((x >> 16) & 0xF)];
            if (texel != 0)
                out[K] = texel;
            offsetX += quotientS;
            restX += remainderS;
            if (restX >= k) {
                restX -= k;
                ++offsetX;
            }
            offsetY += quotientC;
            restY += remainderC;
            if (restY >= k) {
                restY -= k;
                ++offsetY;
            }
        }
    }
}

// The frame's window of cells for the vector paths, kept from frame to frame for its room.
mapview::CellWindow cellWindow;

// The best path this processor has, settled on first use.
MapPath bestPath;
bool bestPathKnown;

void CheckPreconditions(int32_t z) {
    assert(z >= 8196 && "RenderMap: the view scale must be at least 8196 for the steps to fit");
    assert(TileMap.columns >= 1 && TileMap.rows >= 1 && "RenderMap: the map has no cells");
    assert(TileMap.cells != nullptr && "RenderMap: no map is loaded");
    (void)z;
}

// Draws the view of geometry g with a vector path; false where it cannot (the caller then
// steps).
bool RenderVector(MapPath path, const mapview::MapGeometry& g, uint8_t* target, int pitch) {
    if (path == MapPath::Scalar || !MapPathAvailable(path))
        return false;
    if (!mapview::MakeCellWindow(g, cellWindow))
        return false;
    if (path == MapPath::Avx512)
        return mapview::RenderMapAvx512(g, cellWindow, target, pitch);
    return mapview::RenderMapAvx2(g, cellWindow, target, pitch);
}

void RenderSteppedFrame(int32_t z);

}  // namespace

namespace mapview {

MapGeometry ViewGeometry(int32_t z, int k) {
    const GameObject& ship = ObjectTable[0];
    const Angle h = ship.heading;
    const int32_t quarterZ = z >> 2;
    const int32_t stepS = int32_t(uint32_t((SineOf(h) * 16384) / quarterZ) << 12);
    const int32_t stepC = int32_t(uint32_t((CosineOf(h) * 16384) / quarterZ) << 12);
    MapGeometry g;
    g.k = k;
    g.width = FrameWidth * k;
    g.height = FrameHeight * k;
    g.stepS = stepS >> 12;   // exact: the low 12 bits are 0
    g.stepC = stepC >> 12;
    g.originX = int64_t(uint64_t((-int64_t(ship.posX)) >> 8) << 16);
    g.originY = int64_t(uint64_t(int64_t(ship.posY) >> 8) << 16);
    return g;
}

bool MakeCellWindow(const MapGeometry& g, CellWindow& window) {
    // Positions grow or shrink steadily along rows and down the picture: the corners (the
    // row starts included) hold the extremes.
    int64_t left = INT64_MAX, right = INT64_MIN, top = INT64_MAX, bottom = INT64_MIN;
    for (const int row : {0, g.height - 1}) {
        for (const int column : {-g.k, g.width - 1}) {
            const int64_t cellX = (RowStartX(g, row) + PixelOffset(g, column, g.stepS)) >> CellShift;
            const int64_t cellY = (RowStartY(g, row) + PixelOffset(g, column, g.stepC)) >> CellShift;
            left = std::min(left, cellX);
            right = std::max(right, cellX);
            top = std::min(top, cellY);
            bottom = std::max(bottom, cellY);
        }
    }
    // The 16-bit cell coordinate jumps between cells 32767 and 32768 (mod 65536).
    const auto straddles = [](int64_t low, int64_t high) {
        return FloorDiv(low - 32768, 65536) != FloorDiv(high - 32768, 65536);
    };
    if (straddles(left, right) || straddles(top, bottom))
        return false;
    constexpr int Spare = 3;
    window.left = left;
    window.top = top;
    window.stride = int(right - left + 1 + Spare);
    window.rows = int(bottom - top + 1 + Spare);
    window.offsets.resize(size_t(window.stride) * size_t(window.rows));
    int32_t* entry = window.offsets.data();
    for (int r = 0; r < window.rows; ++r) {
        const uint8_t* cellRow = TileMap.cells + TileMap.rowOffset[ReduceCell(top + r, TileMap.rows)];
        int column = ReduceCell(left, TileMap.columns);
        for (int c = 0; c < window.stride; ++c) {
            *entry++ = TexelOffsetOf(cellRow[column], MapSheetTiles);
            column = column + 1 == TileMap.columns ? 0 : column + 1;
        }
    }
    return true;
}

}  // namespace mapview

bool MapPathAvailable(MapPath path) {
    switch (path) {
    case MapPath::Scalar:
        return true;
#if defined(__x86_64__) || defined(__i386__)
    case MapPath::Avx2:
        return __builtin_cpu_supports("avx2");
    case MapPath::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
#else
    case MapPath::Avx2:
    case MapPath::Avx512:
        return false;
#endif
    }
    return false;
}

MapPath BestMapPath() {
    if (!bestPathKnown) {
        bestPath = MapPathAvailable(MapPath::Avx512) ? MapPath::Avx512
                   : MapPathAvailable(MapPath::Avx2) ? MapPath::Avx2
                                                     : MapPath::Scalar;
        bestPathKnown = true;
    }
    return bestPath;
}

const char* MapPathName(MapPath path) {
    switch (path) {
    case MapPath::Scalar: return "scalar";
    case MapPath::Avx2: return "avx2";
    case MapPath::Avx512: return "avx512";
    }
    return "?";
}

void RenderMap(int32_t z) {
    RenderMapWith(BestMapPath(), z);
}

void RenderMapWith(MapPath path, int32_t z) {
    CheckPreconditions(z);
    assert(drawTarget != nullptr && "RenderMap: no drawing target");
    if (path != MapPath::Scalar && RenderVector(path, mapview::ViewGeometry(z, 1), drawTarget, ScreenWidth))
        return;
    RenderSteppedFrame(z);
}

void RenderMapAt(MapPath path, int32_t z, int k, uint8_t* target) {
    CheckPreconditions(z);
    assert(k >= 1 && k <= mapview::MaxFactor && "RenderMapAt: the factor must be 1..6");
    assert(target != nullptr && "RenderMapAt: no target");
    const mapview::MapGeometry g = mapview::ViewGeometry(z, k);
    if (path != MapPath::Scalar && RenderVector(path, g, target, g.width))
        return;
    RenderSteppedAt(g, target, g.width);
}

namespace {

void RenderSteppedFrame(int32_t z) {
    const GameObject& ship = ObjectTable[0];
    const Angle h = ship.heading;

    // S, C := ((sin, cos * 2^14) div (z div 4)) * 2^12, the product kept to 32 bits.
    const int32_t quarterZ = z >> 2;
    const int32_t stepS = int32_t(uint32_t((SineOf(h) * 16384) / quarterZ) << 12);
    const int32_t stepC = int32_t(uint32_t((CosineOf(h) * 16384) / quarterZ) << 12);

    MapFrame frame;
    frame.stepS = stepS;
    frame.stepC = stepC;
    // Px = floor(-posX / 256), Py = floor(posY / 256); the negation is taken in 64 bits.
    const int64_t mapPixelX = (-int64_t(ship.posX)) >> 8;
    const int64_t mapPixelY = int64_t(ship.posY) >> 8;
    frame.originX = int64_t(uint64_t(mapPixelX) << 28);
    frame.originY = int64_t(uint64_t(mapPixelY) << 28);

    // S is negative exactly for headings 129..255, C for 65..191.
    const bool sForward = stepS >= 0;
    const bool cForward = stepC >= 0;
    if (sForward && cForward)
        RenderRows<true, true>(frame);
    else if (sForward)
        RenderRows<true, false>(frame);
    else if (cForward)
        RenderRows<false, true>(frame);
    else
        RenderRows<false, false>(frame);
}

}  // namespace
