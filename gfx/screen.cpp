// gfx/screen.cpp -- mode 13h: mode switches, the drawing target and the primitives.
//
// Every primitive writes into drawTarget, pixel (x, y) being byte y * rowWidth + x. Only
// PutPixel clips; the others trust their callers. Builds with VW_CHECK_BOUNDS=1 (debug and
// sanitizer builds) stop with a message at the first pixel an unclipped primitive would
// write outside the 320 x 200 frame; release builds spend no time on it.
#include "gfx/screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "gfx/mouse.h"
#include "gfx/text.h"
#include "platform/pc/video.h"

#ifndef VW_CHECK_BOUNDS
#define VW_CHECK_BOUNDS 0
#endif

// Video memory is fixed storage of the platform, so it can be taken during static
// initialisation: screenBase is valid before any program code runs.
uint8_t* screenBase = VideoMemory();
uint8_t* drawTarget;
uint16_t rowWidth;
uint16_t videoMode = 3;

namespace {

constexpr int FrameWidth = 320;
constexpr int FrameHeight = 200;
constexpr uint32_t FrameBytes = 64000;   // ClearTarget and CopyToScreen move exactly this
static_assert(FrameBytes == uint32_t(ScreenBytes), "a frame is the 320 x 200 screen");
constexpr int TileSize = 16;

//-----------------------------------------------------------------------------
// Bounds checks
//-----------------------------------------------------------------------------
#if VW_CHECK_BOUNDS
[[noreturn]] void OutOfFrame(const char* operation, int x, int y) {
    std::fprintf(stderr, "%s: pixel (%d, %d) lies outside the 320x200 frame\n", operation, x, y);
    std::fflush(stderr);
    std::abort();
}

// Stops the program unless (x, y) is inside the frame and there is a target to draw into.
inline void CheckPixel(const char* operation, int x, int y) {
    if (drawTarget == nullptr) {
        std::fprintf(stderr, "%s: no drawing target (SetGraphicsMode not called)\n", operation);
        std::fflush(stderr);
        std::abort();
    }
    if (x < 0 || x >= FrameWidth || y < 0 || y >= FrameHeight) OutOfFrame(operation, x, y);
}

// The same for every pixel of the rectangle (x1, y1)..(x2, y2), x1 <= x2, y1 <= y2.
inline void CheckRect(const char* operation, int x1, int y1, int x2, int y2) {
    CheckPixel(operation, x1, y1);
    CheckPixel(operation, x2, y2);
}
#else
inline void CheckPixel(const char*, int, int) {}
inline void CheckRect(const char*, int, int, int, int) {}
#endif

// Offset of pixel (x, y) from the start of drawTarget.
inline int32_t Offset(int x, int y) { return int32_t(y) * rowWidth + x; }

// Sets the pixels x1..x2 of row y (x1 <= x2).
inline void FillRow(int x1, int x2, int y, uint8_t colour) {
    std::memset(drawTarget + Offset(x1, y), colour, size_t(x2 - x1 + 1));
}

}  // namespace

//-----------------------------------------------------------------------------
// Modes
//-----------------------------------------------------------------------------
void SetGraphicsMode() {
    SetVideoMode(0x13);
    videoMode = 0x13;
    drawTarget = screenBase;
    rowWidth = 320;
    SelectFont(8);
}

void SetTextMode() {
    SetVideoMode(3);
    videoMode = 3;
    MouseRemoveHandler();
}

void SetNegativeSync() {
    if (videoMode != 0x13) return;
    WriteMiscOutput(0xE3);
    videoMode = 0x93;
}

//-----------------------------------------------------------------------------
// Whole frames
//-----------------------------------------------------------------------------
void ClearTarget(uint8_t colour) {
    CheckRect("ClearTarget", 0, 0, FrameWidth - 1, FrameHeight - 1);
    std::memset(drawTarget, colour, FrameBytes);
}

void CopyToScreen() {
    CheckRect("CopyToScreen", 0, 0, FrameWidth - 1, FrameHeight - 1);
    if (drawTarget != screenBase) std::memcpy(screenBase, drawTarget, FrameBytes);
    ShowFrame();
}

//-----------------------------------------------------------------------------
// Pixels and lines
//-----------------------------------------------------------------------------
void PutPixel(int16_t x, int16_t y, uint8_t colour) {
    // Compared as unsigned, so negative coordinates fall outside as well.
    if (uint16_t(x) <= 319 && uint16_t(y) <= 199) drawTarget[Offset(x, y)] = colour;
}

void XorPixel(int16_t x, int16_t y, uint8_t colour) {
    CheckPixel("XorPixel", x, y);
    drawTarget[Offset(x, y)] ^= colour;
}

// Drawn from both ends toward the middle, two pixels a step, with one error term for both
// ends, so the second half mirrors the first. When the major length is even both ends
// reach the middle column (or row); the line then has one pixel more there.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
    const int dx = std::abs(int(x2) - int(x1));
    const int dy = std::abs(int(y2) - int(y1));
    if (dx > dy) {
        // Mostly horizontal: p walks right from the left end, q left from the right end.
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int stepY = y2 >= y1 ? 1 : -1;   // p's vertical direction; q goes the other way
        const int32_t stepRow = stepY * int32_t(rowWidth);
        int px = x1, py = y1, qx = x2, qy = y2;
        int32_t p = Offset(px, py), q = Offset(qx, qy);
        int e = 2 * dy - dx;
        for (int n = dx / 2; n >= 0; --n) {
            CheckPixel("DrawLine", px, py);
            CheckPixel("DrawLine", qx, qy);
            drawTarget[p] = colour;
            drawTarget[q] = colour;
            ++p, ++px;
            --q, --qx;
            if (e >= 0) {
                p += stepRow, py += stepY;
                q -= stepRow, qy -= stepY;
                e += 2 * (dy - dx);
            } else {
                e += 2 * dy;
            }
        }
    } else {
        // Mostly vertical, or a single point: p walks down from the top end, q up.
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int stepX = x2 >= x1 ? 1 : -1;   // p's horizontal direction; q goes the other way
        const int32_t row = rowWidth;
        int px = x1, py = y1, qx = x2, qy = y2;
        int32_t p = Offset(px, py), q = Offset(qx, qy);
        int e = 2 * dx - dy;
        for (int n = dy / 2; n >= 0; --n) {
            CheckPixel("DrawLine", px, py);
            CheckPixel("DrawLine", qx, qy);
            drawTarget[p] = colour;
            drawTarget[q] = colour;
            p += row, ++py;
            q -= row, --qy;
            if (e >= 0) {
                p += stepX, px += stepX;
                q -= stepX, qx -= stepX;
                e += 2 * (dx - dy);
            } else {
                e += 2 * dx;
            }
        }
    }
}

//-----------------------------------------------------------------------------
// Rectangles
//-----------------------------------------------------------------------------
void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
    // Each pair put in order on its own, compared as unsigned values.
    if (uint16_t(x1) > uint16_t(x2)) std::swap(x1, x2);
    if (uint16_t(y1) > uint16_t(y2)) std::swap(y1, y2);
    CheckRect("DrawBox", x1, y1, x2, y2);
    FillRow(x1, x2, y1, colour);
    for (int y = y1 + 1; y < y2; ++y) {
        drawTarget[Offset(x1, y)] = colour;
        drawTarget[Offset(x2, y)] = colour;
    }
    if (y2 != y1) FillRow(x1, x2, y2, colour);
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    CheckRect("FillBox", x1, y1, x2, y2);
    for (int y = y1; y <= y2; ++y) FillRow(x1, x2, y, colour);
}

// The sides include the corners and the top and bottom rows leave them out, so each pixel
// of a box at least two pixels wide and high is plotted exactly once; a box one pixel
// high or wide has pixels plotted twice, which XorPixel cancels out.
void DrawBoxWith(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, PlotRoutine plot) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    for (int x = x1 + 1; x <= x2 - 1; ++x) {
        plot(int16_t(x), y1, colour);
        plot(int16_t(x), y2, colour);
    }
    for (int y = y1; y <= y2; ++y) {
        plot(x1, int16_t(y), colour);
        plot(x2, int16_t(y), colour);
    }
}

// Top and left edges light, bottom and right dark; the top-right and bottom-left corners
// stay as they were.
void DrawBevel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool raised) {
    const uint8_t light = raised ? 15 : 8;
    const uint8_t dark = raised ? 8 : 15;
    DrawLine(x1, y1, int16_t(x2 - 1), y1, light);
    DrawLine(x1, y1, x1, int16_t(y2 - 1), light);
    DrawLine(x2, y2, int16_t(x1 + 1), y2, dark);
    DrawLine(x2, y2, x2, int16_t(y1 + 1), dark);
}

//-----------------------------------------------------------------------------
// 16 x 16 bitmaps
//-----------------------------------------------------------------------------
void PutTile(int16_t x, int16_t y, const uint8_t* bitmap) {
    CheckRect("PutTile", x, y, x + TileSize - 1, y + TileSize - 1);
    for (int r = 0; r < TileSize; ++r)
        std::memcpy(drawTarget + Offset(x, y + r), bitmap + r * TileSize, TileSize);
}

void PutTileTransparent(int16_t x, int16_t y, const uint8_t* bitmap) {
    CheckRect("PutTileTransparent", x, y, x + TileSize - 1, y + TileSize - 1);
    // Eight pixels at a time without a branch: a mask of the bitmap's non-zero bytes
    // picks them, the target's bytes stay under the rest (a transparent pixel gets its own
    // value back).
    constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t High = 0x8080808080808080ull;
    for (int r = 0; r < TileSize; ++r) {
        uint8_t* row = drawTarget + Offset(x, y + r);
        const uint8_t* source = bitmap + r * TileSize;
        for (int c = 0; c < TileSize; c += 8) {
            uint64_t s, d;
            std::memcpy(&s, source + c, 8);
            std::memcpy(&d, row + c, 8);
            const uint64_t nonZero = (((s & Low7) + Low7) | s) & High;   // bit 7 of each byte
            const uint64_t mask = (nonZero >> 7) * 0xFF;
            d = (s & mask) | (d & ~mask);
            std::memcpy(row + c, &d, 8);
        }
    }
}
