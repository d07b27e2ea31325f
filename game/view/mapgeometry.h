// game/view/mapgeometry.h -- what every path of the map renderer shares: the view's
// geometry at 1x or k times the resolution, and the frame's window of cells.
//
// Positions here are map positions (see mapview.cpp) shifted right by 12 bits, in units of
// 1/2^20 of a tile: the steps S and C and every row start have their low 12 bits at 0, so
// nothing is lost. A cell is position >> 20, the pixel in the tile (position >> 16) & 15.
//
// At factor k (1 for the 320 x 200 frame, 2..6 for the HD view) the picture is
// 320k x 200k pixels and pixel (K, I) shows
//
//     X = Px 2^16 + floor((I - 100k) C / k) - 160 S + floor((K + k) S / k)
//     Y = Py 2^16 + floor(-(I - 100k) S / k) - 160 C + floor((K + k) C / k)
//
// (S and C in the same units): the 1x transform at k times finer steps, held on the 1x
// renderer's grid of 1/2^20 tile. For k = 1 it is the 320 x 200 frame exactly, and for
// every k pixel (k x, k i) lies where the frame's pixel (x, i) does. A row starts one 1x
// pixel left of its first pixel (K = -k); the cell there, when empty, draws from tile 0
// for as long as the row stays in it, as in the frame.
#pragma once
#include <cstdint>
#include <vector>

namespace mapview {

constexpr int FrameWidth = 320;
constexpr int FrameHeight = 200;
constexpr int MaxFactor = 6;
constexpr int CellShift = 20;           // position >> 20: the cell
constexpr int32_t CellUnit = 1 << CellShift;

// floor(a / b) for b > 0.
inline int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0)) ? q - 1 : q;
}

// The view of one picture: the player's ship, viewScale z and the factor k.
struct MapGeometry {
    int k;              // 1..MaxFactor
    int width, height;  // 320k, 200k
    int32_t stepS;      // S >> 12
    int32_t stepC;      // C >> 12
    int64_t originX;    // Px << 16
    int64_t originY;    // Py << 16
};

// The geometry of the player's current view at factor k.
MapGeometry ViewGeometry(int32_t z, int k);

// The position one 1x pixel left of row I's first pixel (K = -k).
inline int64_t RowStartX(const MapGeometry& g, int row) {
    const int64_t down = int64_t(row) - 100 * g.k;
    return g.originX + FloorDiv(down * g.stepC, g.k) - 160 * int64_t(g.stepS);
}
inline int64_t RowStartY(const MapGeometry& g, int row) {
    const int64_t down = int64_t(row) - 100 * g.k;
    return g.originY + FloorDiv(-down * g.stepS, g.k) - 160 * int64_t(g.stepC);
}

// floor((K + k) step / k): how far pixel K lies from its row's start.
inline int64_t PixelOffset(const MapGeometry& g, int column, int32_t step) {
    return FloorDiv((int64_t(column) + g.k) * step, g.k);
}

// The non-negative remainder of the low 16 bits of a cell coordinate, taken as signed.
inline int ReduceCell(int64_t cell, int count) {
    const int low = int16_t(uint16_t(uint64_t(cell)));
    const int reduced = low % count;
    return reduced < 0 ? reduced + count : reduced;
}

// Every cell the picture touches, as texel offsets into the MapTileSheet (tile * 256), or
// -1 where the cell draws nothing (255 and 81..254); rows of `stride` entries from cell
// (left, top). Three spare columns and rows lie beyond the picture's cells.
struct CellWindow {
    int64_t left, top;   // absolute cell coordinates of entry 0
    int stride, rows;
    std::vector<int32_t> offsets;
};

// Fills the window for the geometry. false (nothing filled) where the picture's cells
// straddle a jump of the 16-bit cell coordinate (32,768 tiles from the origin and every
// 65,536 beyond): there the reduced cell is no longer one more per cell, and only the
// stepping renderer draws what it must.
bool MakeCellWindow(const MapGeometry& g, CellWindow& window);

// Offset of the texels of cell value `cell` (tile * 256), or -1 when it draws nothing.
inline int32_t TexelOffsetOf(uint8_t cell, int tiles) {
    return cell < tiles ? int32_t(cell) * 256 : -1;
}

// The vector paths, each for one instruction set; false where it cannot draw this view.
// They draw into target (g.width x g.height, rows `pitch` bytes apart) exactly what the
// stepping renderer draws.
bool RenderMapAvx2(const MapGeometry& g, const CellWindow& window, uint8_t* target, int pitch);
bool RenderMapAvx512(const MapGeometry& g, const CellWindow& window, uint8_t* target, int pitch);

// DrawRotatedSpriteAt's pixels with AVX-512, from the sprite's steps cs and sn.
void DrawRotatedSpriteAtAvx512(int k, uint8_t* target, int pitch, int16_t x, int16_t y, int32_t cs, int32_t sn,
                               int16_t halfSize, const uint8_t* bitmap);

}  // namespace mapview
