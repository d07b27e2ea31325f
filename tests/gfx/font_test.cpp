// tests/gfx/font_test.cpp -- the ROM font tables: layout, and glyphs that look as they
// should.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/pc/romfont.h"

namespace {

const int Heights[] = {8, 14, 16};

std::vector<uint8_t> Glyph(int height, int code) {
    const uint8_t* table = RomFont(height);
    return std::vector<uint8_t>(table + code * height, table + (code + 1) * height);
}

// Columns 0 (left) .. 7 of the leftmost and rightmost ink of a row; -1 when empty.
int Left(uint8_t row) { return row == 0 ? -1 : std::countl_zero(row); }
int Right(uint8_t row) { return row == 0 ? -1 : 7 - std::countr_zero(row); }
int Width(uint8_t row) { return row == 0 ? 0 : Right(row) - Left(row) + 1; }

// The rows that have ink.
std::vector<uint8_t> InkRows(const std::vector<uint8_t>& glyph) {
    std::vector<uint8_t> rows;
    for (uint8_t r : glyph)
        if (r != 0) rows.push_back(r);
    return rows;
}
int FirstInk(const std::vector<uint8_t>& g) {
    for (size_t i = 0; i < g.size(); ++i)
        if (g[i]) return int(i);
    return -1;
}
int LastInk(const std::vector<uint8_t>& g) {
    for (size_t i = g.size(); i-- > 0;)
        if (g[i]) return int(i);
    return -1;
}
// Every row of ink, solid (no gaps), widening to one widest row and narrowing again.
bool WidensTowardTheMiddle(const std::vector<uint8_t>& rows) {
    if (rows.size() < 3) return false;
    size_t peak = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (Width(rows[i]) > Width(rows[peak])) peak = i;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (std::popcount(rows[i]) != Width(rows[i])) return false;
        if (i < peak && Width(rows[i]) > Width(rows[i + 1])) return false;
        if (i > peak && Width(rows[i]) > Width(rows[i - 1])) return false;
    }
    return peak > 0 && peak < rows.size() - 1;
}
// All rows centred on one column (or pair of columns).
bool Centred(const std::vector<uint8_t>& rows) {
    for (uint8_t r : rows)
        if (Left(r) + Right(r) != Left(rows[0]) + Right(rows[0])) return false;
    return true;
}

TEST(RomFont, TablesHaveTheirHeightsAndOtherHeightsGiveTheTallest) {
    EXPECT_NE(RomFont(8), RomFont(14));
    EXPECT_NE(RomFont(14), RomFont(16));
    EXPECT_EQ(RomFont(9), RomFont(16));
    const uint32_t before = RomFontRequests();
    RomFont(8);
    EXPECT_EQ(RomFontRequests(), before + 1);
}

TEST(RomFont, FullBlockIsSolidAndBlankCodesAreBlank) {
    for (const int h : Heights) {
        SCOPED_TRACE(h);
        for (uint8_t r : Glyph(h, 219)) EXPECT_EQ(r, 0xFF);
        for (const int blank : {0, 32, 255}) EXPECT_TRUE(InkRows(Glyph(h, blank)).empty()) << blank;
    }
}

TEST(RomFont, EveryOtherPrintableCodeHasItsOwnGlyph) {
    for (const int h : Heights) {
        SCOPED_TRACE(h);
        std::set<std::vector<uint8_t>> seen;
        for (int code = 1; code < 255; ++code) {
            if (code == 32) continue;
            const std::vector<uint8_t> g = Glyph(h, code);
            EXPECT_FALSE(InkRows(g).empty()) << "code " << code;
            // Code page 437 repeats no glyph except the block elements and lines that
            // some faces draw alike; letters, digits and symbols are all distinct.
            if (code >= 0x21 && code <= 0x7E) {
                EXPECT_TRUE(seen.insert(g).second) << "code " << code;
            }
        }
    }
}

TEST(RomFont, KnownGlyphsMatchTheRomBytes) {
    const std::vector<uint8_t> a8 = {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00};
    const std::vector<uint8_t> a14 = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00};
    const std::vector<uint8_t> a16 = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                                      0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
    const std::vector<uint8_t> smiley8 = {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E};
    EXPECT_EQ(Glyph(8, 'A'), a8);
    EXPECT_EQ(Glyph(14, 'A'), a14);
    EXPECT_EQ(Glyph(16, 'A'), a16);
    EXPECT_EQ(Glyph(8, 1), smiley8);
}

TEST(RomFont, LettersSitOnTheBaselineAndDescendersGoBelowIt) {
    for (const int h : Heights) {
        SCOPED_TRACE(h);
        const std::vector<uint8_t> A = Glyph(h, 'A'), g = Glyph(h, 'g'), x = Glyph(h, 'x');
        EXPECT_EQ(LastInk(A), LastInk(x));   // same baseline
        EXPECT_GT(LastInk(g), LastInk(A));   // 'g' hangs below it
        EXPECT_LT(FirstInk(A), FirstInk(x)); // capitals are taller
        // 'A': a narrow apex, a full crossbar, two legs.
        const std::vector<uint8_t> rows = InkRows(A);
        EXPECT_LE(Width(rows.front()), 4);
        bool crossbar = false;
        for (uint8_t r : rows) crossbar |= std::popcount(r) >= 6 && std::popcount(r) == Width(r);
        EXPECT_TRUE(crossbar);
        EXPECT_EQ(std::popcount(rows.back()), 4);
    }
}

TEST(RomFont, TrianglesPointTheirWay) {
    for (const int h : Heights) {
        SCOPED_TRACE(h);
        // 16 (right-pointing): left edge aligned, widest in the middle.
        const std::vector<uint8_t> right = InkRows(Glyph(h, 16));
        EXPECT_TRUE(WidensTowardTheMiddle(right));
        for (uint8_t r : right) EXPECT_EQ(Left(r), 0);
        // 17 (left-pointing): right edge aligned, widest in the middle.
        const std::vector<uint8_t> left = InkRows(Glyph(h, 17));
        EXPECT_TRUE(WidensTowardTheMiddle(left));
        for (uint8_t r : left) EXPECT_EQ(Right(r), Right(left[0]));
        // 30 (up): centred, widening downward; 31 (down): centred, narrowing.
        const std::vector<uint8_t> up = InkRows(Glyph(h, 30)), down = InkRows(Glyph(h, 31));
        EXPECT_TRUE(Centred(up));
        EXPECT_TRUE(Centred(down));
        for (size_t i = 1; i < up.size(); ++i) EXPECT_GE(Width(up[i]), Width(up[i - 1]));
        for (size_t i = 1; i < down.size(); ++i) EXPECT_LE(Width(down[i]), Width(down[i - 1]));
        EXPECT_LT(Width(up.front()), Width(up.back()));
        EXPECT_GT(Width(down.front()), Width(down.back()));
    }
}

TEST(RomFont, ArrowsHaveACentredShaftAndAHeadAtTheirEnd) {
    for (const int h : Heights) {
        SCOPED_TRACE(h);
        const std::vector<uint8_t> up = InkRows(Glyph(h, 24)), down = InkRows(Glyph(h, 25));
        EXPECT_TRUE(Centred(up));
        EXPECT_TRUE(Centred(down));
        EXPECT_EQ(Left(up.back()) + Right(up.back()), 7);   // shaft in the middle columns
        // The shaft is the narrowest row; the head is wider and on the arrow's end.
        EXPECT_EQ(up.back(), down.front());
        EXPECT_GT(Width(up[2]), Width(up.back()));
        EXPECT_GT(Width(down[down.size() - 3]), Width(down.front()));
        EXPECT_EQ(Width(up.back()), Width(up[up.size() - 2]));
    }
}

TEST(RomFont, LineGlyphsReachTheEdgesOfTheirCells) {
    for (const int h : Heights) {
        SCOPED_TRACE(h);
        // 0xB3 (vertical line) has ink in every row, 0xC4 (horizontal) a full-width row,
        // 0xC5 (cross) both, so frames drawn from them join up.
        for (uint8_t r : Glyph(h, 0xB3)) EXPECT_NE(r, 0);
        bool fullRow = false;
        for (uint8_t r : Glyph(h, 0xC4)) fullRow |= r == 0xFF;
        EXPECT_TRUE(fullRow);
        const std::vector<uint8_t> cross = Glyph(h, 0xC5);
        fullRow = false;
        for (uint8_t r : cross) {
            EXPECT_NE(r, 0);
            fullRow |= r == 0xFF;
        }
        EXPECT_TRUE(fullRow);
    }
}

}  // namespace
