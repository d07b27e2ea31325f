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
#include "game/view/view.h"

#include <array>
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

}  // namespace

void RenderMap(int32_t z) {
    assert(z >= 8196 && "RenderMap: the view scale must be at least 8196 for the steps to fit");
    assert(TileMap.columns >= 1 && TileMap.rows >= 1 && "RenderMap: the map has no cells");
    assert(TileMap.cells != nullptr && "RenderMap: no map is loaded");
    assert(drawTarget != nullptr && "RenderMap: no drawing target");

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
