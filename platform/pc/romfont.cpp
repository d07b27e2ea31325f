// platform/pc/romfont.cpp -- the VGA ROM fonts as INT 10h, AX = 1130h hands them out: fixed
// tables that never move, generated into romfont_data.inc by tools/fontconv (see
// FONTS.md for their source and licence).
#include "platform/pc/romfont.h"

#include <cstdint>

namespace {

#include "platform/pc/romfont_data.inc"

static_assert(sizeof(RomFont8x8) == 256 * 8, "8 x 8 table holds 256 glyphs");
static_assert(sizeof(RomFont8x14) == 256 * 14, "8 x 14 table holds 256 glyphs");
static_assert(sizeof(RomFont8x16) == 256 * 16, "8 x 16 table holds 256 glyphs");

uint32_t requests;   // RomFont calls so far, for tests
}  // namespace

const uint8_t* RomFont(int height) {
    ++requests;
    switch (height) {
        case 8: return RomFont8x8;
        case 14: return RomFont8x14;
        default: return RomFont8x16;
    }
}

uint32_t RomFontRequests() { return requests; }
