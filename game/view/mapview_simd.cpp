// game/view/mapview_simd.cpp -- the map renderer's vector paths: AVX2 (8 pixels at a time)
// and AVX-512 (16), each compiled for its instruction set by a target attribute and used
// only where the processor has it (mapview.cpp chooses at run time).
//
// Every lane works out its pixel's position from the row start in closed form (see
// mapgeometry.h): the offset of pixel K from its row's start, floor((K + k) S / k), is
// the same for every row and comes from a table made once per picture. The position's
// upper bits give the cell relative to the row start, the lower bits the texel. One
// instance of the loops per pair of step directions knows which end of a group holds its
// lowest cells.
//
// The cell's tile comes from the picture's CellWindow. Where one group's lanes stay
// within 3 cells along each axis (every view the game shows, and the HD view), the 4 x 4
// cells around the group are loaded once and each lane picks its own with a permute;
// otherwise (views zoomed out further than the game goes) each lane gathers it from the
// window. Then one gather per group fetches the texels, as the low bytes of 32-bit words
// read from a copy of the tile sheet with room behind it. Lanes of transparent cells
// gather nothing; texels 0 leave the target's pixel as it was.
//
// At 1x, where the processor also has AVX512-VBMI, the AVX-512 path draws without any
// gather: squares of 8 x 8 pixels (Avx512VbmiSquares below), each cell a square touches
// looking up its lanes' texels in its tile held in registers; views too zoomed out for the
// squares go by rows of 64 pixels split into runs of lanes in one cell (Avx512VbmiRows).
//
// Only x86 processors have these paths; elsewhere (the browser's WebAssembly) the entry
// points say they cannot draw, and the stepping loops draw everything.
#include "game/view/mapgeometry.h"

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 takes the deliberately undefined start values inside its AVX-512 headers
// (_mm512_undefined_epi32) for uninitialised reads; clang has no such warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/shell/level.h"
#include "game/view/tilesheet.h"

namespace mapview {
namespace {

// Everything one row's groups share.
struct RowSetup {
    int32_t fracX, fracY;          // the row start's position within its cell (0..2^20-1)
    const int32_t* windowAtStart;  // the window's entry for the row start's cell
    bool startEmpty;               // that cell is 255: the row's first cells draw tile 0
};

RowSetup SetUpRow(const MapGeometry& g, const CellWindow& window, int row) {
    const int64_t startX = RowStartX(g, row);
    const int64_t startY = RowStartY(g, row);
    const int64_t cellX = startX >> CellShift;
    const int64_t cellY = startY >> CellShift;
    RowSetup setup;
    setup.fracX = int32_t(startX - (cellX << CellShift));
    setup.fracY = int32_t(startY - (cellY << CellShift));
    setup.windowAtStart = window.offsets.data() + (cellY - window.top) * window.stride + (cellX - window.left);
    const int column = ReduceCell(cellX, TileMap.columns);
    const int mapRow = ReduceCell(cellY, TileMap.rows);
    setup.startEmpty = TileMap.cells[TileMap.rowOffset[mapRow] + column] == 255;
    return setup;
}

// A copy of the MapTileSheet with room behind it, made once per picture: the gathers read
// 32-bit words at each texel, so the last texel's word reaches 3 bytes beyond the sheet.
alignas(64) uint8_t paddedSheet[MapSheetTiles * TileBytes + 64];

void CopySheet() {
    static_assert(sizeof MapTileSheet == MapSheetTiles * TileBytes, "the sheet the copy is made for");
    std::memcpy(paddedSheet, MapTileSheet, sizeof MapTileSheet);
}

// The offsets floor((K + k) step / k) of every pixel K of a row (rows share them), laid
// out group after group.
constexpr int MaxRowPixels = FrameWidth * MaxFactor;
alignas(64) int32_t pixelOffsetsX[MaxRowPixels];
alignas(64) int32_t pixelOffsetsY[MaxRowPixels];

void MakePixelOffsets(const MapGeometry& g) {
    for (int column = 0; column < g.width; ++column) {
        pixelOffsetsX[column] = int32_t(PixelOffset(g, column, g.stepS));
        pixelOffsetsY[column] = int32_t(PixelOffset(g, column, g.stepC));
    }
}

// Whether a run of this many pixels always stays within 3 cells along each axis: it
// travels at most (pixels - 1) |step| / k + 1, and a travel under 3 cells touches at most 4.
bool RunFitsTable(const MapGeometry& g, int pixels) {
    const int64_t travelX = int64_t(pixels - 1) * std::abs(int64_t(g.stepS)) / g.k + 1;
    const int64_t travelY = int64_t(pixels - 1) * std::abs(int64_t(g.stepC)) / g.k + 1;
    return travelX < 3 * int64_t(CellUnit) && travelY < 3 * int64_t(CellUnit) && g.width % pixels == 0;
}

// How many groups of lanes share one table of 4 x 4 cells (1, 2 or 4), 0 where not even
// one group fits.
int GroupsPerTable(const MapGeometry& g, int lanes) {
    for (const int groups : {4, 2, 1})
        if (RunFitsTable(g, groups * lanes))
            return groups;
    return 0;
}

// The group's lowest cell along an axis, relative to the row start: at its first lane
// where positions grow along the row, at its last where they shrink.
template <bool Forward, int Pixels>
inline int32_t LowestCell(int32_t fraction, const int32_t* offsets) {
    return (fraction + offsets[Forward ? 0 : Pixels - 1]) >> CellShift;
}

//-----------------------------------------------------------------------------
// AVX2
//-----------------------------------------------------------------------------
// Groups: how many groups of 8 pixels share one table of 4 x 4 cells; 0 gathers each
// lane's cell from the window.
template <int Groups, bool SForward, bool CForward>
__attribute__((target("avx2"))) void Avx2Rows(const MapGeometry& g, const CellWindow& window, uint8_t* target,
                                               int pitch) {
    constexpr int Lanes = 8;
    constexpr int Run = Lanes * (Groups > 0 ? Groups : 1);   // pixels per table
    const int stride = window.stride;
    const __m256i strideVector = _mm256_set1_epi32(stride);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i minusOne = _mm256_set1_epi32(-1);
    const __m256i rowMask = _mm256_set1_epi32(0xF0);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i seven = _mm256_set1_epi32(7);
    const int* const sheet = reinterpret_cast<const int*>(paddedSheet);

    for (int row = 0; row < g.height; ++row) {
        const RowSetup setup = SetUpRow(g, window, row);
        const __m256i fracX = _mm256_set1_epi32(setup.fracX);
        const __m256i fracY = _mm256_set1_epi32(setup.fracY);
        uint8_t* out = target + int64_t(row) * pitch;
        bool mayBeInStart = setup.startEmpty;
        for (int run = 0; run < g.width; run += Run) {
            __m256i rows01 = zero, rows23 = zero, low = zero;
            if constexpr (Groups > 0) {
                const int32_t lowX = LowestCell<SForward, Run>(setup.fracX, pixelOffsetsX + run);
                const int32_t lowY = LowestCell<CForward, Run>(setup.fracY, pixelOffsetsY + run);
                const int32_t* cells = setup.windowAtStart + int64_t(lowY) * stride + lowX;
                rows01 = _mm256_inserti128_si256(
                    _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells))),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + stride)), 1);
                rows23 = _mm256_inserti128_si256(
                    _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 2 * stride))),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 3 * stride)), 1);
                low = _mm256_set1_epi32(lowY * 4 + lowX);
            }
            for (int k0 = run; k0 < run + Run; k0 += Lanes) {
                const __m256i x =
                    _mm256_add_epi32(fracX, _mm256_load_si256(reinterpret_cast<const __m256i*>(pixelOffsetsX + k0)));
                const __m256i y =
                    _mm256_add_epi32(fracY, _mm256_load_si256(reinterpret_cast<const __m256i*>(pixelOffsetsY + k0)));
                const __m256i cellX = _mm256_srai_epi32(x, CellShift);
                const __m256i cellY = _mm256_srai_epi32(y, CellShift);
                __m256i tile;
                if constexpr (Groups > 0) {
                    const __m256i index = _mm256_sub_epi32(_mm256_add_epi32(_mm256_slli_epi32(cellY, 2), cellX), low);
                    tile = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(rows01, index),
                                              _mm256_permutevar8x32_epi32(rows23, index),
                                              _mm256_cmpgt_epi32(index, seven));
                } else {
                    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(cellY, strideVector), cellX);
                    tile = _mm256_i32gather_epi32(setup.windowAtStart, index, 4);
                }
                if (mayBeInStart) {
                    // The row's first cells, while the row is still in its empty start cell.
                    const __m256i inStart =
                        _mm256_and_si256(_mm256_cmpeq_epi32(cellX, zero), _mm256_cmpeq_epi32(cellY, zero));
                    tile = _mm256_andnot_si256(inStart, tile);   // tile 0 there
                    mayBeInStart = _mm256_movemask_epi8(inStart) == -1;
                }
                const __m256i drawn = _mm256_cmpgt_epi32(tile, minusOne);
                const __m256i texel = _mm256_add_epi32(
                    tile, _mm256_or_si256(_mm256_and_si256(_mm256_srai_epi32(y, 12), rowMask),
                                          _mm256_srli_epi32(_mm256_slli_epi32(x, 12), 28)));
                const __m256i words = _mm256_mask_i32gather_epi32(zero, sheet, texel, drawn, 1);
                // The texel is each word's low byte; the packs below keep only it.
                const __m256i bytes = _mm256_and_si256(words, byteMask);
                // Eight words to eight bytes, then over the old pixels where the texel is 0.
                const __m256i packed16 = _mm256_packus_epi32(bytes, bytes);
                const __m256i packed8 = _mm256_packus_epi16(packed16, packed16);
                const __m128i pixels =
                    _mm_unpacklo_epi32(_mm256_castsi256_si128(packed8), _mm256_extracti128_si256(packed8, 1));
                const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + k0));
                const __m128i keep = _mm_cmpeq_epi8(pixels, _mm_setzero_si128());
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k0), _mm_blendv_epi8(pixels, old, keep));
            }
        }
    }
}

//-----------------------------------------------------------------------------
// AVX-512
//-----------------------------------------------------------------------------
// Groups: how many groups of 16 pixels share one table of 4 x 4 cells; 0 gathers each
// lane's cell from the window.
template <int Groups, bool SForward, bool CForward>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"))) void Avx512Rows(const MapGeometry& g,
                                                                             const CellWindow& window,
                                                                             uint8_t* target, int pitch) {
    constexpr int Lanes = 16;
    constexpr int Run = Lanes * (Groups > 0 ? Groups : 1);   // pixels per table
    const int stride = window.stride;
    const __m512i strideVector = _mm512_set1_epi32(stride);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i rowMask = _mm512_set1_epi32(0xF0);
    const __m512i one = _mm512_set1_epi32(1);
    const void* const sheet = paddedSheet;
    // Whether a group mostly stays in one cell (it crosses fewer than one cell boundary on
    // the average, as in the HD view): only then is the test for it worth making.
    const bool oneTileLikely =
        int64_t(Lanes - 1) * (std::abs(int64_t(g.stepS)) + std::abs(int64_t(g.stepC))) < int64_t(CellUnit) * g.k;

    for (int row = 0; row < g.height; ++row) {
        const RowSetup setup = SetUpRow(g, window, row);
        const __m512i fracX = _mm512_set1_epi32(setup.fracX);
        const __m512i fracY = _mm512_set1_epi32(setup.fracY);
        uint8_t* out = target + int64_t(row) * pitch;
        bool mayBeInStart = setup.startEmpty;
        for (int run = 0; run < g.width; run += Run) {
            __m512i around = zero, low = zero;
            if constexpr (Groups > 0) {
                const int32_t lowX = LowestCell<SForward, Run>(setup.fracX, pixelOffsetsX + run);
                const int32_t lowY = LowestCell<CForward, Run>(setup.fracY, pixelOffsetsY + run);
                const int32_t* cells = setup.windowAtStart + int64_t(lowY) * stride + lowX;
                around = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)));
                around = _mm512_inserti32x4(around, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + stride)), 1);
                around =
                    _mm512_inserti32x4(around, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 2 * stride)), 2);
                around =
                    _mm512_inserti32x4(around, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 3 * stride)), 3);
                low = _mm512_set1_epi32(lowY * 4 + lowX);
            }
            for (int k0 = run; k0 < run + Run; k0 += Lanes) {
                const __m512i x = _mm512_add_epi32(fracX, _mm512_load_si512(pixelOffsetsX + k0));
                const __m512i y = _mm512_add_epi32(fracY, _mm512_load_si512(pixelOffsetsY + k0));
                const __m512i cellX = _mm512_srai_epi32(x, CellShift);
                const __m512i cellY = _mm512_srai_epi32(y, CellShift);
                __m512i tile;
                if constexpr (Groups > 0) {
                    const __m512i index = _mm512_sub_epi32(_mm512_add_epi32(_mm512_slli_epi32(cellY, 2), cellX), low);
                    tile = _mm512_permutexvar_epi32(index, around);
                } else {
                    const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(cellY, strideVector), cellX);
                    tile = _mm512_i32gather_epi32(index, setup.windowAtStart, 4);
                }
                if (mayBeInStart) {
                    const __mmask16 inStart =
                        _mm512_cmpeq_epi32_mask(cellX, zero) & _mm512_cmpeq_epi32_mask(cellY, zero);
                    tile = _mm512_mask_mov_epi32(tile, inStart, zero);   // tile 0 there
                    mayBeInStart = inStart == 0xFFFF;
                }
                const __mmask16 drawn = _mm512_cmpge_epi32_mask(tile, zero);
                if (drawn == 0)
                    continue;   // all transparent: the target keeps its pixels
                // py * 16 from bits 16..19 of y, px from bits 16..19 of x (shifted clean).
                const __m512i px = _mm512_srli_epi32(_mm512_slli_epi32(x, 12), 28);
                const __m512i inTile = _mm512_ternarylogic_epi32(_mm512_srai_epi32(y, 12), px, rowMask, 0xEC);
                __m512i words;
                const __m512i firstTile = _mm512_broadcastd_epi32(_mm512_castsi512_si128(tile));
                if (oneTileLikely && _mm512_cmpneq_epi32_mask(tile, firstTile) == 0) {
                    // One tile for the whole group: its 128 16-bit words sit in four
                    // registers, and each lane picks the word holding its texel.
                    const uint8_t* texels = paddedSheet + _mm_cvtsi128_si32(_mm512_castsi512_si128(tile));
                    const __m512i word = _mm512_srli_epi32(inTile, 1);
                    const __m512i lowWords = _mm512_permutex2var_epi16(_mm512_loadu_si512(texels), word,
                                                                  _mm512_loadu_si512(texels + 64));
                    const __m512i highWords = _mm512_permutex2var_epi16(_mm512_loadu_si512(texels + 128), word,
                                                                   _mm512_loadu_si512(texels + 192));
                    const __mmask32 upper = _mm512_test_epi16_mask(word, _mm512_set1_epi16(64));
                    words = _mm512_srlv_epi32(_mm512_mask_blend_epi16(upper, lowWords, highWords),
                                              _mm512_slli_epi32(_mm512_and_si512(inTile, one), 3));
                } else {
                    words = _mm512_mask_i32gather_epi32(zero, drawn, _mm512_add_epi32(tile, inTile), sheet, 1);
                }
                // The texel is each word's low byte, which the narrowing keeps.
                const __m128i pixels = _mm512_cvtepi32_epi8(words);
                _mm_mask_storeu_epi8(out + k0, _mm_test_epi8_mask(pixels, pixels), pixels);
            }
        }
    }
}


//-----------------------------------------------------------------------------
// AVX-512 with VBMI: texels looked up in registers
//-----------------------------------------------------------------------------
// Blocks of 64 pixels. Each lane's texel coordinates relative to the row start's cell
// are worked out in 16-bit lanes (from the split offsets below, the carry out of the low
// halves added), and from them the lane's window entry (relative to the row start's) and
// its place in the tile, py * 16 + px. Along a row the cells only move one way on each
// axis, so a block is a few runs of lanes in one cell each, found where the window entry
// changes from one lane to the next. Each run looks its texels up in the cell's 256-byte
// tile, held in four registers, with two vpermi2b; no gather.

// The offsets floor((K + k) step / k) split into their upper 16 bits (taken as signed)
// and their lower 16 bits.
alignas(64) int16_t offsetHighX[MaxRowPixels], offsetLowX[MaxRowPixels];
alignas(64) int16_t offsetHighY[MaxRowPixels], offsetLowY[MaxRowPixels];

void MakeSplitOffsets(const MapGeometry& g) {
    for (int column = 0; column < g.width; ++column) {
        const int32_t x = g.k == 1 ? (column + 1) * g.stepS : int32_t(PixelOffset(g, column, g.stepS));
        const int32_t y = g.k == 1 ? (column + 1) * g.stepC : int32_t(PixelOffset(g, column, g.stepC));
        offsetHighX[column] = int16_t(x >> 16);
        offsetLowX[column] = int16_t(uint16_t(uint32_t(x)));
        offsetHighY[column] = int16_t(y >> 16);
        offsetLowY[column] = int16_t(uint16_t(uint32_t(y)));
    }
}

// Where the register lookup can draw the view: texel coordinates relative to a row start
// fit in 16 bits, and one pixel moves less than a cell along each axis.
bool FitsRegisterLookup(const MapGeometry& g) {
    const int64_t travel =
        (int64_t(g.width) + g.k) * (std::abs(int64_t(g.stepS)) + std::abs(int64_t(g.stepC))) / g.k >> 16;
    return g.width % 64 == 0 && g.width <= MaxRowPixels && travel < 16000 &&
           std::abs(int64_t(g.stepS)) < CellUnit && std::abs(int64_t(g.stepC)) < CellUnit;
}

// Texel coordinates relative to the row start's cell of 32 lanes from column k: the upper
// halves of start and offset added, plus the carry out of the lower halves.
__attribute__((target("avx512f,avx512bw"))) inline __m512i TexelCoordinates(int k, const int16_t* lowOffsets,
                                                                          const int16_t* highOffsets,
                                                                          __m512i low, __m512i high) {
    const __m512i offsetLow = _mm512_load_si512(lowOffsets + k);
    const __mmask32 carry = _mm512_cmplt_epu16_mask(_mm512_add_epi16(low, offsetLow), offsetLow);
    const __m512i sum = _mm512_add_epi16(high, _mm512_load_si512(highOffsets + k));
    return _mm512_mask_sub_epi16(sum, carry, sum, _mm512_set1_epi32(-1));
}

__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi"))) void Avx512VbmiRows(
    const MapGeometry& g, const CellWindow& window, uint8_t* target, int pitch) {
    const __m512i rowBits = _mm512_set1_epi16(0xF0);
    const __m512i cellParity = _mm512_set1_epi16(16);
    // The low bytes of two registers of words.
    alignas(64) static constexpr uint8_t LowBytesIndex[64] = {
        0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42,
        44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64, 66, 68, 70, 72, 74, 76, 78, 80, 82, 84, 86,
        88, 90, 92, 94, 96, 98, 100, 102, 104, 106, 108, 110, 112, 114, 116, 118, 120, 122, 124, 126};
    const __m512i lowBytes = _mm512_load_si512(LowBytesIndex);
    // One step to the next cell along a row, in window entries.
    const int stepX = g.stepS >= 0 ? 1 : -1;
    const int stepY = g.stepC >= 0 ? window.stride : -window.stride;

    for (int row = 0; row < g.height; ++row) {
        const RowSetup setup = SetUpRow(g, window, row);
        const __m512i lowX = _mm512_set1_epi16(int16_t(setup.fracX & 0xFFFF));
        const __m512i highX = _mm512_set1_epi16(int16_t(setup.fracX >> 16));
        const __m512i lowY = _mm512_set1_epi16(int16_t(setup.fracY & 0xFFFF));
        const __m512i highY = _mm512_set1_epi16(int16_t(setup.fracY >> 16));
        const int32_t* const cells = setup.windowAtStart;
        uint8_t* out = target + int64_t(row) * pitch;
        // The cell of the lane before, as a window entry relative to the row start's cell
        // and the parities of its cell coordinates: the row start's cell (0, 0) first.
        int entry = 0;
        uint64_t parityBeforeX = 0, parityBeforeY = 0;
        // While the row is in its start cell and that cell is empty, it draws tile 0.
        bool inEmptyStart = setup.startEmpty;
        for (int k0 = 0; k0 < g.width; k0 += 64) {
            const __m512i tx0 = TexelCoordinates(k0, offsetLowX, offsetHighX, lowX, highX);
            const __m512i ty0 = TexelCoordinates(k0, offsetLowY, offsetHighY, lowY, highY);
            const __m512i tx1 = TexelCoordinates(k0 + 32, offsetLowX, offsetHighX, lowX, highX);
            const __m512i ty1 = TexelCoordinates(k0 + 32, offsetLowY, offsetHighY, lowY, highY);
            // A lane moves at most one cell along each axis, so its cell changes where the
            // parity of the cell coordinate (bit 4 of the texel's) does.
            const uint64_t parityX = uint64_t(_mm512_test_epi16_mask(tx0, cellParity)) |
                                     uint64_t(_mm512_test_epi16_mask(tx1, cellParity)) << 32;
            const uint64_t parityY = uint64_t(_mm512_test_epi16_mask(ty0, cellParity)) |
                                     uint64_t(_mm512_test_epi16_mask(ty1, cellParity)) << 32;
            // Each word's low byte: py * 16 from ty's low bits, px from tx's.
            const __m512i inTile0 = _mm512_ternarylogic_epi32(_mm512_slli_epi16(ty0, 4), tx0, rowBits, 0xE4);
            const __m512i inTile1 = _mm512_ternarylogic_epi32(_mm512_slli_epi16(ty1, 4), tx1, rowBits, 0xE4);
            const __m512i index = _mm512_permutex2var_epi8(inTile0, lowBytes, inTile1);
            const __mmask64 upperHalf = _mm512_movepi8_mask(index);
            const uint64_t changeX = parityX ^ ((parityX << 1) | parityBeforeX);
            const uint64_t changeY = parityY ^ ((parityY << 1) | parityBeforeY);
            parityBeforeX = parityX >> 63;
            parityBeforeY = parityY >> 63;
            uint64_t starts = changeX | changeY | 1;
            __m512i pixels = _mm512_setzero_si512();
            while (starts != 0) {
                const uint64_t first = starts & (0 - starts);
                starts ^= first;
                uint64_t run = (starts & (0 - starts)) - first;   // up to the next start
                const uint64_t moved = (changeX | changeY) & first;
                entry += (changeX & first) != 0 ? stepX : 0;
                entry += (changeY & first) != 0 ? stepY : 0;
                int32_t offset = cells[entry];
                inEmptyStart = inEmptyStart && moved == 0;
                if (inEmptyStart)
                    offset = 0;   // tile 0
                // A cell that draws nothing (-1) leaves its lanes 0 and reads tile 0.
                const int32_t none = offset >> 31;
                run &= ~uint64_t(int64_t(none));
                const uint8_t* texels = MapTileSheet + (offset & ~none);
                const __m512i t0 = _mm512_loadu_si512(texels);
                const __m512i t1 = _mm512_loadu_si512(texels + 64);
                const __m512i t2 = _mm512_loadu_si512(texels + 128);
                const __m512i t3 = _mm512_loadu_si512(texels + 192);
                const __m512i lower = _mm512_permutex2var_epi8(t0, index, t1);
                const __m512i upper = _mm512_permutex2var_epi8(t2, index, t3);
                pixels = _mm512_mask_mov_epi8(pixels, run, _mm512_mask_blend_epi8(upperHalf, lower, upper));
            }
            _mm512_mask_storeu_epi8(out + k0, _mm512_test_epi8_mask(pixels, pixels), pixels);
        }
    }
}


// Squares of 8 x 8 pixels at 1x. A square touches fewer cells than a row of 64 pixels (at
// most 3 x 3 where its corners lie within 2 cells of each other), so fewer tiles are
// loaded. Each lane's texel coordinates relative to the square's lowest cell come from
// the square's first pixel and the lane's offset (the same for every square: at 1x the
// position is linear in the pixel), in 16-bit lanes as above; each cell of the square's
// box of cells looks up the lanes inside it. Pixels a row draws from tile 0 because its
// start cell is empty are drawn afterwards, over the untouched pixels.
alignas(64) int16_t squareHighX[64], squareLowX[64], squareHighY[64], squareLowY[64];

struct SquareSpan {
    int32_t minX, maxX, minY, maxY;   // the lanes' offsets' extremes
};

SquareSpan MakeSquareOffsets(const MapGeometry& g) {
    SquareSpan span{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    for (int lane = 0; lane < 64; ++lane) {
        const int column = lane % 8, row = lane / 8;
        const int32_t x = column * g.stepS + row * g.stepC;
        const int32_t y = column * g.stepC - row * g.stepS;
        squareHighX[lane] = int16_t(x >> 16);
        squareLowX[lane] = int16_t(uint16_t(uint32_t(x)));
        squareHighY[lane] = int16_t(y >> 16);
        squareLowY[lane] = int16_t(uint16_t(uint32_t(y)));
        span = {std::min(span.minX, x), std::max(span.maxX, x), std::min(span.minY, y), std::max(span.maxY, y)};
    }
    return span;
}

bool FitsSquares(const MapGeometry& g) {
    const int64_t spanX = 7 * (std::abs(int64_t(g.stepS)) + std::abs(int64_t(g.stepC)));
    return g.k == 1 && g.width % 8 == 0 && g.height % 8 == 0 && spanX <= 2 * int64_t(CellUnit);
}

__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi"))) void Avx512VbmiSquares(
    const MapGeometry& g, const CellWindow& window, uint8_t* target, int pitch) {
    const SquareSpan span = MakeSquareOffsets(g);
    const __m512i rowBits = _mm512_set1_epi16(0xF0);
    const __m512i cellRowBits = _mm512_set1_epi16(0xC);
    alignas(64) static constexpr uint8_t LowBytesIndex[64] = {
        0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42,
        44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64, 66, 68, 70, 72, 74, 76, 78, 80, 82, 84, 86,
        88, 90, 92, 94, 96, 98, 100, 102, 104, 106, 108, 110, 112, 114, 116, 118, 120, 122, 124, 126};
    const __m512i lowBytes = _mm512_load_si512(LowBytesIndex);
    const int stride = window.stride;
    const int64_t left = window.left << CellShift, top = window.top << CellShift;
    for (int row0 = 0; row0 < g.height; row0 += 8) {
        const int64_t startX = RowStartX(g, row0) - left;
        const int64_t startY = RowStartY(g, row0) - top;
        for (int column0 = 0; column0 < g.width; column0 += 8) {
            // The square's first pixel, within the window.
            const int64_t x = startX + int64_t(column0 + 1) * g.stepS;
            const int64_t y = startY + int64_t(column0 + 1) * g.stepC;
            const int64_t cellX = (x + span.minX) >> CellShift;
            const int64_t cellY = (y + span.minY) >> CellShift;
            const int cellsX = int(((x + span.maxX) >> CellShift) - cellX) + 1;
            const int cellsY = int(((y + span.maxY) >> CellShift) - cellY) + 1;
            const int32_t relativeX = int32_t(x - (cellX << CellShift));
            const int32_t relativeY = int32_t(y - (cellY << CellShift));
            const __m512i lowX = _mm512_set1_epi16(int16_t(relativeX & 0xFFFF));
            const __m512i highX = _mm512_set1_epi16(int16_t(relativeX >> 16));
            const __m512i lowY = _mm512_set1_epi16(int16_t(relativeY & 0xFFFF));
            const __m512i highY = _mm512_set1_epi16(int16_t(relativeY >> 16));
            const __m512i tx0 = TexelCoordinates(0, squareLowX, squareHighX, lowX, highX);
            const __m512i ty0 = TexelCoordinates(0, squareLowY, squareHighY, lowY, highY);
            const __m512i tx1 = TexelCoordinates(32, squareLowX, squareHighX, lowX, highX);
            const __m512i ty1 = TexelCoordinates(32, squareLowY, squareHighY, lowY, highY);
            // Each word's low byte: py * 16 + px; the cell within the box: cy * 4 + cx.
            const __m512i inTile0 = _mm512_ternarylogic_epi32(_mm512_slli_epi16(ty0, 4), tx0, rowBits, 0xE4);
            const __m512i inTile1 = _mm512_ternarylogic_epi32(_mm512_slli_epi16(ty1, 4), tx1, rowBits, 0xE4);
            const __m512i cell0 = _mm512_ternarylogic_epi32(_mm512_srli_epi16(ty0, 2), _mm512_srli_epi16(tx0, 4),
                                                            cellRowBits, 0xE4);
            const __m512i cell1 = _mm512_ternarylogic_epi32(_mm512_srli_epi16(ty1, 2), _mm512_srli_epi16(tx1, 4),
                                                            cellRowBits, 0xE4);
            const __m512i index = _mm512_permutex2var_epi8(inTile0, lowBytes, inTile1);
            const __m512i cells = _mm512_permutex2var_epi8(cell0, lowBytes, cell1);
            const __mmask64 upperHalf = _mm512_movepi8_mask(index);
            const int32_t* entries = window.offsets.data() + cellY * stride + cellX;
            __m512i pixels = _mm512_setzero_si512();
            for (int cy = 0; cy < cellsY; ++cy) {
                for (int cx = 0; cx < cellsX; ++cx) {
                    const int32_t offset = entries[cy * stride + cx];
                    const int32_t none = offset >> 31;
                    const __mmask64 lanes =
                        _mm512_cmpeq_epi8_mask(cells, _mm512_set1_epi8(char(cy * 4 + cx))) & ~uint64_t(int64_t(none));
                    const uint8_t* texels = MapTileSheet + (offset & ~none);
                    const __m512i lower = _mm512_permutex2var_epi8(_mm512_load_si512(texels), index,
                                                                   _mm512_load_si512(texels + 64));
                    const __m512i upper = _mm512_permutex2var_epi8(_mm512_load_si512(texels + 128), index,
                                                                   _mm512_load_si512(texels + 192));
                    pixels = _mm512_mask_mov_epi8(pixels, lanes, _mm512_mask_blend_epi8(upperHalf, lower, upper));
                }
            }
            // Two rows of the square in each 16 bytes; the odd row's store starts 8 bytes
            // early and writes only its upper half.
            const uint64_t drawn = _mm512_test_epi8_mask(pixels, pixels);
            uint8_t* out = target + int64_t(row0) * pitch + column0;
            const __m128i pair[4] = {_mm512_castsi512_si128(pixels), _mm512_extracti32x4_epi32(pixels, 1),
                                     _mm512_extracti32x4_epi32(pixels, 2), _mm512_extracti32x4_epi32(pixels, 3)};
            for (int j = 0; j < 4; ++j) {
                const __mmask16 mask = __mmask16(drawn >> (16 * j));
                _mm_mask_storeu_epi8(out + 2 * j * pitch, __mmask16(mask & 0x00FF), pair[j]);
                _mm_mask_storeu_epi8(out + (2 * j + 1) * pitch - 8, __mmask16(mask & 0xFF00), pair[j]);
            }
        }
    }
    // The rows whose start cell is empty: tile 0 for as long as the row stays in it.
    for (int row = 0; row < g.height; ++row) {
        const int64_t startX = RowStartX(g, row), startY = RowStartY(g, row);
        const int64_t cellX = startX >> CellShift, cellY = startY >> CellShift;
        const int column = ReduceCell(cellX, TileMap.columns);
        const int mapRow = ReduceCell(cellY, TileMap.rows);
        if (TileMap.cells[TileMap.rowOffset[mapRow] + column] != 255)
            continue;
        uint8_t* out = target + int64_t(row) * pitch;
        for (int k = 0; k < g.width; ++k) {
            const int64_t x = startX + int64_t(k + 1) * g.stepS, y = startY + int64_t(k + 1) * g.stepC;
            if ((x >> CellShift) != cellX || (y >> CellShift) != cellY)
                break;
            const uint8_t texel = MapTileSheet[((y >> 12) & 0xF0) | ((x >> 16) & 0xF)];
            if (texel != 0)
                out[k] = texel;
        }
    }
}

bool HasVbmi() {
    static const bool has = __builtin_cpu_supports("avx512vbmi");
    return has;
}

}  // namespace

bool RenderMapAvx2(const MapGeometry& g, const CellWindow& window, uint8_t* target, int pitch) {
    if (g.width % 8 != 0 || g.width > MaxRowPixels)
        return false;
    MakePixelOffsets(g);
    CopySheet();
    using Rows = void (*)(const MapGeometry&, const CellWindow&, uint8_t*, int);
    // By groups per table (0, 1, 2, 4), then S >= 0, then C >= 0.
    static constexpr Rows Variants[4][4] = {
        {Avx2Rows<0, false, false>, Avx2Rows<0, false, true>, Avx2Rows<0, true, false>, Avx2Rows<0, true, true>},
        {Avx2Rows<1, false, false>, Avx2Rows<1, false, true>, Avx2Rows<1, true, false>, Avx2Rows<1, true, true>},
        {Avx2Rows<2, false, false>, Avx2Rows<2, false, true>, Avx2Rows<2, true, false>, Avx2Rows<2, true, true>},
        {Avx2Rows<4, false, false>, Avx2Rows<4, false, true>, Avx2Rows<4, true, false>, Avx2Rows<4, true, true>},
    };
    const int groups = GroupsPerTable(g, 8);
    const int variant = groups == 4 ? 3 : groups;
    Variants[variant][(g.stepS >= 0 ? 2 : 0) + (g.stepC >= 0 ? 1 : 0)](g, window, target, pitch);
    return true;
}

bool RenderMapAvx512(const MapGeometry& g, const CellWindow& window, uint8_t* target, int pitch) {
    if (g.width % 16 != 0 || g.width > MaxRowPixels)
        return false;
    if (HasVbmi() && FitsSquares(g)) {
        Avx512VbmiSquares(g, window, target, pitch);
        return true;
    }
    if (g.k == 1 && HasVbmi() && FitsRegisterLookup(g)) {
        MakeSplitOffsets(g);
        Avx512VbmiRows(g, window, target, pitch);
        return true;
    }
    MakePixelOffsets(g);
    CopySheet();
    using Rows = void (*)(const MapGeometry&, const CellWindow&, uint8_t*, int);
    // By groups per table (0, 1, 2, 4), then S >= 0, then C >= 0.
    static constexpr Rows Variants[4][4] = {
        {Avx512Rows<0, false, false>, Avx512Rows<0, false, true>, Avx512Rows<0, true, false>, Avx512Rows<0, true, true>},
        {Avx512Rows<1, false, false>, Avx512Rows<1, false, true>, Avx512Rows<1, true, false>, Avx512Rows<1, true, true>},
        {Avx512Rows<2, false, false>, Avx512Rows<2, false, true>, Avx512Rows<2, true, false>, Avx512Rows<2, true, true>},
        {Avx512Rows<4, false, false>, Avx512Rows<4, false, true>, Avx512Rows<4, true, false>, Avx512Rows<4, true, true>},
    };
    const int groups = GroupsPerTable(g, 16);
    const int variant = groups == 4 ? 3 : groups;
    Variants[variant][(g.stepS >= 0 ? 2 : 0) + (g.stepC >= 0 ? 1 : 0)](g, window, target, pitch);
    return true;
}

}  // namespace mapview

//-----------------------------------------------------------------------------
// The HD view's turned sprites, AVX-512
//-----------------------------------------------------------------------------
// Sixteen pixels of a row of the square at a time. With N = c cs - r sn (the sums of the
// 1x sprite, exact in 32 bits at the game's sizes), the bitmap column is
// floor(N / (k 2^16)) + 8 = floor((N >> 16) / k) + 8; the division of the small number
// (N >> 16) + 8k by k is a multiplication by ceil(2^16 / k) and a shift, exact below 2^16 / k.
// The bitmap's 256 bytes sit in four registers as 128 16-bit words, looked up like the
// map's single tiles.
namespace mapview {

__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"))) void DrawRotatedSpriteAtAvx512(
    int k, uint8_t* target, int pitch, int16_t x, int16_t y, int32_t cs, int32_t sn, int16_t halfSize,
    const uint8_t* bitmap) {
    constexpr int Lanes = 16;
    const int first = -int(halfSize) * k;
    const int side = (2 * int(halfSize) + 1) * k;
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i laneU = _mm512_mullo_epi32(lane, _mm512_set1_epi32(cs));
    const __m512i laneV = _mm512_mullo_epi32(lane, _mm512_set1_epi32(sn));
    const __m512i offset = _mm512_set1_epi32(8 * k);
    const __m512i limit = _mm512_set1_epi32(16 * k);
    const __m512i magic = _mm512_set1_epi32((65536 + k - 1) / k);
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i words0 = _mm512_loadu_si512(bitmap);
    const __m512i words1 = _mm512_loadu_si512(bitmap + 64);
    const __m512i words2 = _mm512_loadu_si512(bitmap + 128);
    const __m512i words3 = _mm512_loadu_si512(bitmap + 192);
    const __m512i upperHalf = _mm512_set1_epi16(64);
    for (int r = first; r < first + side; ++r) {
        uint8_t* row = target + (int64_t(y) * k + r) * pitch + int64_t(x) * k + first;
        for (int c0 = 0; c0 < side; c0 += Lanes) {
            const int c = first + c0;
            const __m512i u = _mm512_add_epi32(_mm512_set1_epi32(c * cs - r * sn), laneU);
            const __m512i v = _mm512_add_epi32(_mm512_set1_epi32(c * sn + r * cs), laneV);
            const __m512i mu = _mm512_add_epi32(_mm512_srai_epi32(u, 16), offset);
            const __m512i mv = _mm512_add_epi32(_mm512_srai_epi32(v, 16), offset);
            __mmask16 inside = _mm512_cmplt_epu32_mask(mu, limit) & _mm512_cmplt_epu32_mask(mv, limit);
            if (side - c0 < Lanes)
                inside &= __mmask16((1u << (side - c0)) - 1);
            if (inside == 0)
                continue;
            const __m512i sx = _mm512_srli_epi32(_mm512_mullo_epi32(mu, magic), 16);
            const __m512i sy = _mm512_srli_epi32(_mm512_mullo_epi32(mv, magic), 16);
            const __m512i index = _mm512_add_epi32(_mm512_slli_epi32(sy, 4), sx);
            const __m512i word = _mm512_srli_epi32(index, 1);
            const __m512i low = _mm512_permutex2var_epi16(words0, word, words1);
            const __m512i high = _mm512_permutex2var_epi16(words2, word, words3);
            const __mmask32 upper = _mm512_test_epi16_mask(word, upperHalf);
            const __m512i texels = _mm512_srlv_epi32(_mm512_mask_blend_epi16(upper, low, high),
                                                     _mm512_slli_epi32(_mm512_and_si512(index, one), 3));
            const __m128i pixels = _mm512_cvtepi32_epi8(texels);
            _mm_mask_storeu_epi8(row + c0, __mmask16(inside & _mm_test_epi8_mask(pixels, pixels)), pixels);
        }
    }
}

}  // namespace mapview

#else

#include <cassert>

namespace mapview {

bool RenderMapAvx2(const MapGeometry&, const CellWindow&, uint8_t*, int) { return false; }

bool RenderMapAvx512(const MapGeometry&, const CellWindow&, uint8_t*, int) { return false; }

void DrawRotatedSpriteAtAvx512(int, uint8_t*, int, int16_t, int16_t, int32_t, int32_t, int16_t,
                               const uint8_t*) {
    assert(false && "DrawRotatedSpriteAtAvx512: no AVX-512 on this processor");
}

}  // namespace mapview

#endif
