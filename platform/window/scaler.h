// platform/window/scaler.h -- the 320 x 200 frame scaled on the processor into 32-bit pixels, for
// windows whose renderer would draw it in software anyway.
//
// A layout is worked out once per output size: for every output column and row, the source
// pixel it shows and, where a source pixel boundary falls inside it, the share of the first
// of the two. Nearest and integer scaling take the source pixel under each output pixel's
// centre (the same pixels a GPU's nearest sampling gives). The aspect mode is sharp: whole
// source pixels where an output pixel lies inside one, and a blend by covered area only
// where it straddles two.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/host/inside.h"
#include "platform/pc/settings.h"

// One output column or row: the source index and the weight of that source pixel out of
// 256 (256: it alone; less: the rest comes from the next source pixel).
struct ScaleTap {
    uint16_t source;
    uint16_t weight;
};

struct ScaleLayout {
    int outputWidth = 0, outputHeight = 0;   // the surface the layout is for
    int sourceWidth = 320, sourceHeight = 200;   // the frame scaled: 320 x 200, or the HD view's
    ScaleMode mode = ScaleMode::Aspect;
    FramePlacement place{};                  // where the frame goes (may reach past the output)
    int left = 0, top = 0, right = 0, bottom = 0;   // the part of the output it covers
    std::vector<ScaleTap> columns;           // one per column of the placement
    std::vector<ScaleTap> rows;              // one per row of the placement
};

// The taps along one axis: count output pixels showing `sources` source pixels, blended
// or nearest.
std::vector<ScaleTap> ScaleTaps(int sources, int count, bool blend);

// The layout of the frame in an output of this size; the frame is 320 x 200 unless a
// source size is given (the HD view's picture, placed where the frame would be).
void MakeScaleLayout(int outputWidth, int outputHeight, ScaleMode mode, ScaleLayout& layout, int sourceWidth = 320,
                     int sourceHeight = 200);

// One channel-wise blend: (a * weight + b * (256 - weight) + 128) / 256 per byte.
uint32_t BlendPixels(uint32_t a, uint32_t b, uint32_t weight);

// Scales the rows firstRow .. endRow - 1 of the frame (palette indices, the layout's source size) through
// colours (256 pixels in the output's format) into out (pitch in pixels). Writes every
// output row that shows any of those source rows, and returns that span of output rows as
// [first, end) (empty when none). Pixels outside the placement are not touched.
void ScaleFrameRows(const uint8_t* frame, const uint32_t* colours, const ScaleLayout& layout, uint32_t* out,
                    int pitch, int firstRow, int endRow, int& outFirst, int& outEnd);

// The same for the part of those rows in the source columns firstColumn .. endColumn - 1:
// writes every output pixel that shows any source pixel of that rectangle (and no other),
// and returns the output rectangle written as rows [outFirst, outEnd) and columns
// [outLeft, outRight) (empty when none). An output pixel blending two source pixels is
// written when either is inside, so a frame that changed only inside the rectangle gives,
// over the earlier frame's scaled pixels, what scaling it whole gives.
void ScaleFrameRect(const uint8_t* frame, const uint32_t* colours, const ScaleLayout& layout, uint32_t* out,
                    int pitch, int firstRow, int endRow, int firstColumn, int endColumn, int& outFirst, int& outEnd,
                    int& outLeft, int& outRight);

// Clears everything outside the placement to the given pixel (the letterbox bars).
void ClearOutsideFrame(const ScaleLayout& layout, uint32_t* out, int pitch, uint32_t pixel);
