// platform/window/scaler.cpp -- see scaler.h.
#include "platform/window/scaler.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/pc/video.h"

namespace {
// Palette-index frames become 32-bit pixels in two steps: a source row is expanded sideways
// through the column taps into one of these buffers, then one or two buffers go down the output
// through the row taps. MakeScaleLayout works out the taps first, and the drawing calls use them
// to touch only the output rows that show changed source rows. Both drawing calls share these
// buffers, so two of them must not run at once.
std::vector<uint32_t> expanded[2];   // two source rows expanded to the placement's width
int expandedRow[2] = {-1, -1};       // the source row each holds in this call, -1 for none

// The source row expanded across the visible columns, from the two-row cache.
const uint32_t* ExpandedRow(const uint8_t* frame, const uint32_t* colours, const ScaleLayout& layout, int row) {
    for (int k = 0; k < 2; ++k)
        if (expandedRow[k] == row) return expanded[k].data();
    // Rows are asked for in increasing order: the slot with the lower row is done with.
    const int k = expandedRow[0] < expandedRow[1] ? 0 : 1;
    // Holding rows 4 and 5, a request for 6 replaces 4. An unused slot counts as -1 and so goes
    // first, which keeps the upper row of a blended pair intact while the lower one is expanded.
    std::vector<uint32_t>& line = expanded[k];
    const int width = layout.right - layout.left;
    line.resize(size_t(std::max(width, 0)));
    const uint8_t* src = frame + int64_t(row) * layout.sourceWidth;
    // Taps are indexed from the placement's own left edge, which may lie outside the surface: with
    // place.x at -40 and left at 0, the first 40 taps are skipped.
    const ScaleTap* tap = layout.columns.data() + (layout.left - layout.place.x);
    if (layout.place.width == layout.sourceWidth) {
        // One output column per source column (the HD view's picture at its own width).
        src += layout.left - layout.place.x;
        for (int x = 0; x < width; ++x) line[size_t(x)] = colours[src[x]];
        expandedRow[k] = row;
        return line.data();
    }
    for (int x = 0; x < width; ++x) {
        const ScaleTap t = tap[x];
        if (t.weight >= 256) {
            line[size_t(x)] = colours[src[t.source]];
        } else {
            line[size_t(x)] = BlendPixels(colours[src[t.source]], colours[src[t.source + 1]], t.weight);
        }
    }
    expandedRow[k] = row;
    return line.data();
}
}  // namespace

// Works on two 8-bit channels at once, each in a 16-bit lane. With weight in 0..256 a lane reaches
// at most 255 * 256 + 128 = 65408, so nothing carries into its neighbour. Channels of 200 and 100
// at weight 64 give 32128 >> 8 = 125.
uint32_t BlendPixels(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t rest = 256 - weight;
    const uint32_t evenLanes = ((a & 0x00FF00FFu) * weight + (b & 0x00FF00FFu) * rest + 0x00800080u) >> 8;
    const uint32_t oddLanes = (((a >> 8) & 0x00FF00FFu) * weight + ((b >> 8) & 0x00FF00FFu) * rest + 0x00800080u) >> 8;
    return (evenLanes & 0x00FF00FFu) | ((oddLanes & 0x00FF00FFu) << 8);
}

// Gives each output pixel a first source pixel and that pixel's weight; 256 means it stands alone,
// less means the next source pixel supplies the rest. A count of zero or less gives an empty list.
std::vector<ScaleTap> ScaleTaps(int sources, int count, bool blend) {
    std::vector<ScaleTap> taps(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        // Output pixel i covers source positions [i * sources, (i + 1) * sources) / count.
        const int64_t start = int64_t(i) * sources;
        const int64_t end = start + sources;
        // With at least as many output as source pixels, an output pixel is no wider than a source
        // pixel and crosses at most one boundary, so two sources suffice. Shrinking takes the
        // nearest pixel even when blend is set.
        if (blend && count >= sources) {
            const int64_t first = start / count;
            const int64_t boundary = (first + 1) * count;
            if (end <= boundary) {
                taps[size_t(i)] = {uint16_t(first), 256};
            } else {
                // The share of the first source pixel, rounded to 1/256, kept inside 1..255.
                int64_t weight = (2 * (boundary - start) * 256 + sources) / (2 * int64_t(sources));
                // A rounded share of 256 would be read as an unblended pixel, hence the upper
                // limit.
                weight = std::clamp<int64_t>(weight, 1, 255);
                // For 200 sources over 240 outputs, pixel 1 spans 200 to 400 with the boundary at
                // 240: its share is 40 / 200, weight 51. The pixel after first exists, because the
                // boundary lies inside the output.
                taps[size_t(i)] = {uint16_t(first), uint16_t(weight)};
            }
        } else {
            // The source pixel under the output pixel's centre.
            const int64_t at = (2 * start + sources) / (2 * int64_t(count));
            // Shrinking 320 sources to 160 outputs picks 1, 3, 5 and so on.
            taps[size_t(i)] = {uint16_t(std::min<int64_t>(at, sources - 1)), 256};
        }
    }
    return taps;
}

void MakeScaleLayout(int outputWidth, int outputHeight, ScaleMode mode, ScaleLayout& layout, int sourceWidth,
                     int sourceHeight) {
    layout.outputWidth = outputWidth;
    layout.outputHeight = outputHeight;
    layout.sourceWidth = sourceWidth;
    layout.sourceHeight = sourceHeight;
    layout.mode = mode;
    // The placement depends on the output size and mode alone, so a picture of another source size
    // fills the same area.
    layout.place = PlaceFrame(outputWidth, outputHeight, mode);
    const FramePlacement& p = layout.place;
    // The visible part is the placement cut to the surface. Right and bottom are clamped from left
    // and top, so a placement wholly outside gives an empty area, not a negative one.
    layout.left = std::clamp(p.x, 0, outputWidth);
    layout.top = std::clamp(p.y, 0, outputHeight);
    layout.right = std::clamp(p.x + p.width, layout.left, outputWidth);
    layout.bottom = std::clamp(p.y + p.height, layout.top, outputHeight);
    const bool blend = mode == ScaleMode::Aspect;
    layout.columns = ScaleTaps(sourceWidth, p.width, blend);
    layout.rows = ScaleTaps(sourceHeight, p.height, blend);
    expandedRow[0] = expandedRow[1] = -1;
}

void ScaleFrameRows(const uint8_t* frame, const uint32_t* colours, const ScaleLayout& layout, uint32_t* out,
                    int pitch, int firstRow, int endRow, int& outFirst, int& outEnd) {
    // The cache is keyed by row number alone, so a row left from an earlier frame or palette would
    // pass for a current one.
    expandedRow[0] = expandedRow[1] = -1;   // rows are expanded afresh for every call
    outFirst = outEnd = 0;
    const int width = layout.right - layout.left;
    if (width <= 0) return;
    bool any = false;
    for (int y = layout.top; y < layout.bottom; ++y) {
        const ScaleTap t = layout.rows[size_t(y - layout.place.y)];
        const int second = t.weight >= 256 ? t.source : t.source + 1;
        // A blended output row depends on two source rows: if only row 10 changed, one that mixes
        // 9 and 10 is still redrawn.
        if (second < firstRow || t.source >= endRow) continue;
        uint32_t* line = out + int64_t(y) * pitch + layout.left;
        if (t.weight >= 256) {
            memcpy(line, ExpandedRow(frame, colours, layout, t.source), size_t(width) * 4);
        } else {
            const uint32_t* a = ExpandedRow(frame, colours, layout, t.source);
            const uint32_t* b = ExpandedRow(frame, colours, layout, second);
            for (int x = 0; x < width; ++x) line[x] = BlendPixels(a[x], b[x], t.weight);
        }
        if (!any) outFirst = y;
        any = true;
        outEnd = y + 1;
    }
}

// Paints only the borders; pitch counts pixels, not bytes.
void ClearOutsideFrame(const ScaleLayout& layout, uint32_t* out, int pitch, uint32_t pixel) {
    for (int y = 0; y < layout.outputHeight; ++y) {
        uint32_t* line = out + int64_t(y) * pitch;
        if (y < layout.top || y >= layout.bottom) {
            std::fill(line, line + layout.outputWidth, pixel);
        } else {
            std::fill(line, line + layout.left, pixel);
            std::fill(line + layout.right, line + layout.outputWidth, pixel);
        }
    }
}

namespace {
// The source row expanded across the visible output columns from .. to - 1 (indexed from
// the placement's visible left), from the same two-row cache; one call's rows share the
// columns.
const uint32_t* ExpandedColumns(const uint8_t* frame, const uint32_t* colours, const ScaleLayout& layout, int row,
                                int from, int to) {
    for (int k = 0; k < 2; ++k)
        if (expandedRow[k] == row) return expanded[k].data();
    const int k = expandedRow[0] < expandedRow[1] ? 0 : 1;
    std::vector<uint32_t>& line = expanded[k];
    // The buffer keeps the full visible width, but only from .. to - 1 is filled; the rest may
    // hold old pixels and must not be read.
    line.resize(size_t(std::max(layout.right - layout.left, 0)));
    const uint8_t* src = frame + int64_t(row) * layout.sourceWidth;
    const ScaleTap* tap = layout.columns.data() + (layout.left - layout.place.x);
    for (int x = from; x < to; ++x) {
        const ScaleTap t = tap[x];
        if (t.weight >= 256) {
            line[size_t(x)] = colours[src[t.source]];
        } else {
            line[size_t(x)] = BlendPixels(colours[src[t.source]], colours[src[t.source + 1]], t.weight);
        }
    }
    expandedRow[k] = row;
    return line.data();
}
}  // namespace

void ScaleFrameRect(const uint8_t* frame, const uint32_t* colours, const ScaleLayout& layout, uint32_t* out,
                    int pitch, int firstRow, int endRow, int firstColumn, int endColumn, int& outFirst, int& outEnd,
                    int& outLeft, int& outRight) {
    expandedRow[0] = expandedRow[1] = -1;   // rows are expanded afresh for every call
    outFirst = outEnd = outLeft = outRight = 0;
    const int visible = layout.right - layout.left;
    if (visible <= 0) return;
    // The visible output columns that show any of the source columns: taps only grow
    // from left to right.
    const ScaleTap* tap = layout.columns.data() + (layout.left - layout.place.x);
    // A column mixing sources 9 and 10 stays in the range when only 10 changed, as its second
    // source counts too.
    int from = 0, to = visible;
    while (from < visible && (tap[from].weight >= 256 ? tap[from].source : tap[from].source + 1) < firstColumn) ++from;
    while (to > from && tap[to - 1].source >= endColumn) --to;
    if (to <= from) return;
    const int width = to - from;
    bool any = false;
    for (int y = layout.top; y < layout.bottom; ++y) {
        const ScaleTap t = layout.rows[size_t(y - layout.place.y)];
        const int second = t.weight >= 256 ? t.source : t.source + 1;
        if (second < firstRow || t.source >= endRow) continue;
        uint32_t* line = out + int64_t(y) * pitch + layout.left + from;
        // Buffers start at the visible left edge, so adding from lines them up with the output
        // pointer.
        const uint32_t* a = ExpandedColumns(frame, colours, layout, t.source, from, to) + from;
        if (t.weight >= 256) {
            memcpy(line, a, size_t(width) * 4);
        } else {
            const uint32_t* b = ExpandedColumns(frame, colours, layout, second, from, to) + from;
            for (int x = 0; x < width; ++x) line[x] = BlendPixels(a[x], b[x], t.weight);
        }
        if (!any) outFirst = y;
        any = true;
        outEnd = y + 1;
    }
    // The column bounds are set only once a row was drawn, so an empty result leaves all four
    // outputs zero. With left at 40, columns 5 to 25 become 45 to 65 on the surface.
    if (any) {
        outLeft = layout.left + from;
        outRight = layout.left + to;
    }
}
