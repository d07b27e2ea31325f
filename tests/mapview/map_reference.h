// tests/mapview/map_reference.h -- two stand-ins for RenderMap, written for checking and
// measuring it, plus the fixture builders the tests and the benchmark share.
//
// ClosedFormRenderMap works out every pixel's map position on its own from
//     X = (i - 100) C + (k - 159) S + Px 2^28,   Y = (k - 159) C - (i - 100) S + Py 2^28
// and draws exactly what RenderMap must draw: cells 255 and 81..254 are transparent, except
// that an empty cell where the row starts (one step left of pixel 0) draws from tile 0 for
// as long as the row stays in it.
//
// BareMinimumMap is the least any inverse mapper does: per pixel one byte read from a
// 64 KiB table at an address stepped by the same S and C, and one write.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "game/shell/level.h"
#include "game/view/sine.h"
#include "game/view/tilesheet.h"
#include "game/world/objects.h"
#include "gfx/screen.h"

namespace mapref {

constexpr int FrameBytes = 64000;
constexpr int BackBufferBytes = 64400;

// The steps of one screen pixel: ((sin h * 2^14) div (z div 4)) * 2^12, low 32 bits kept.
inline int32_t StepOf(int32_t sine, int32_t z) {
    const int32_t quotient = (sine * 16384) / (z >> 2);
    return int32_t(uint32_t(quotient) * 4096u);
}

// floor(v / 256) for a 64-bit v.
inline int64_t FloorDiv256(int64_t v) {
    return v >= 0 ? v / 256 : -((-v + 255) / 256);
}

// The tile coordinate (upper 32 bits, rounded toward minus infinity) of a position.
inline int64_t CellCoordinate(int64_t position) {
    constexpr int64_t tile = int64_t(1) << 32;
    return position >= 0 ? position / tile : -((-position + tile - 1) / tile);
}

// The non-negative remainder of a tile coordinate's low 16 bits, taken as signed.
inline int Reduce(int64_t position, int count) {
    const int low = int16_t(uint16_t(uint64_t(CellCoordinate(position)) & 0xFFFF));
    return ((low % count) + count) % count;
}

// Bits 28..31 of a position: the pixel within the tile.
inline int PixelInTile(int64_t position) {
    return int((uint64_t(position) >> 28) & 15);
}

inline void ClosedFormRenderMap(int32_t z) {
    const GameObject& ship = ObjectTable[0];
    const int64_t s = StepOf(SineOf(ship.heading), z);
    const int64_t c = StepOf(CosineOf(ship.heading), z);
    const int64_t px = FloorDiv256(-int64_t(ship.posX));
    const int64_t py = FloorDiv256(int64_t(ship.posY));
    const int64_t pixel = int64_t(1) << 28;

    for (int i = 0; i < 200; ++i) {
        const int64_t startX = (i - 100) * c + (-1 - 159) * s + px * pixel;
        const int64_t startY = (-1 - 159) * c - (i - 100) * s + py * pixel;
        const int64_t startCellX = CellCoordinate(startX);
        const int64_t startCellY = CellCoordinate(startY);
        for (int k = 0; k < 320; ++k) {
            const int64_t x = (i - 100) * c + (k - 159) * s + px * pixel;
            const int64_t y = (k - 159) * c - (i - 100) * s + py * pixel;
            const int column = Reduce(x, TileMap.columns);
            const int row = Reduce(y, TileMap.rows);
            const uint8_t cell = TileMap.cells[TileMap.rowOffset[row] + column];
            const bool inStartCell = CellCoordinate(x) == startCellX && CellCoordinate(y) == startCellY;
            int tile = cell;
            if (cell == 255)
                tile = inStartCell ? 0 : -1;
            else if (cell >= MapSheetTiles)
                tile = -1;
            if (tile < 0)
                continue;
            const uint8_t texel = MapTileSheet[tile * TileBytes + PixelInTile(y) * 16 + PixelInTile(x)];
            if (texel != 0)
                drawTarget[i * 320 + k] = texel;
        }
    }
}

// The table is 256 x 256 map pixels, row-major, one byte each: map pixel (mx, my) is byte
// (my mod 256) * 256 + (mx mod 256). Positions are carried in 32 bits as 1/2^20 of a map
// pixel (S and C shifted right by 8, which loses nothing: their low 12 bits are 0).
inline void BareMinimumMap(int32_t z, const uint8_t* table) {
    const GameObject& ship = ObjectTable[0];
    const uint32_t s = uint32_t(StepOf(SineOf(ship.heading), z) >> 8);
    const uint32_t c = uint32_t(StepOf(CosineOf(ship.heading), z) >> 8);
    const uint32_t originX = uint32_t(FloorDiv256(-int64_t(ship.posX))) << 20;
    const uint32_t originY = uint32_t(FloorDiv256(int64_t(ship.posY))) << 20;
    uint8_t* out = drawTarget;
    for (int i = 0; i < 200; ++i) {
        uint32_t x = uint32_t(i - 100) * c - 160u * s + originX;
        uint32_t y = uint32_t(100 - i) * s - 160u * c + originY;
        for (int k = 0; k < 320; ++k) {
            x += s;
            y += c;
            out[k] = table[((y >> 12) & 0xFF00u) | ((x >> 20) & 0xFFu)];
        }
        out += 320;
    }
}

//-----------------------------------------------------------------------------
// Fixtures
//-----------------------------------------------------------------------------

// The map's cells live here while a test or benchmark uses them.
inline std::vector<uint8_t>& CellStore() {
    static std::vector<uint8_t> store;
    return store;
}

// Makes TileMap a columns x rows map of the given cells (row-major).
inline void SetMap(int16_t columns, int16_t rows, const std::vector<uint8_t>& cells) {
    CellStore() = cells;
    CellStore().resize(size_t(columns) * size_t(rows), 255);
    TileMap.columns = columns;
    TileMap.rows = rows;
    TileMap.cells = CellStore().data();
    for (int r = 0; r < rows; ++r)
        TileMap.rowOffset[r] = uint16_t(r * columns);
}

// A map whose cells come from the generator: about emptyShare of them 255, the rest
// tiles 0..80, some of those 81..254 when withBadCells is set.
inline void SetRandomMap(std::mt19937& random, int16_t columns, int16_t rows, double emptyShare,
                         bool withBadCells) {
    std::vector<uint8_t> cells(size_t(columns) * size_t(rows));
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::uniform_int_distribution<int> tile(0, MapSheetTiles - 1);
    std::uniform_int_distribution<int> badTile(MapSheetTiles, 254);
    for (uint8_t& cell : cells) {
        const double roll = share(random);
        if (roll < emptyShare)
            cell = 255;
        else if (withBadCells && roll < emptyShare + 0.1)
            cell = uint8_t(badTile(random));
        else
            cell = uint8_t(tile(random));
    }
    SetMap(columns, rows, cells);
}

// Fills every tile of the MapTileSheet with random colours, about zeroShare of them 0.
inline void FillRandomSheet(std::mt19937& random, double zeroShare) {
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::uniform_int_distribution<int> colour(1, 255);
    for (uint8_t& texel : MapTileSheet)
        texel = share(random) < zeroShare ? 0 : uint8_t(colour(random));
}

// Puts the player's ship at the given heading and position.
inline void PlaceShip(Angle heading, WorldCoord posX, WorldCoord posY) {
    ObjectTable[0].heading = heading;
    ObjectTable[0].posX = posX;
    ObjectTable[0].posY = posY;
}

}  // namespace mapref
