// tests/gfx/text_test.cpp -- font selection, DrawText's clipping and background, and the
// editor's text box.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "gfx/screen.h"
#include "gfx/text.h"
#include "platform/pc/romfont.h"
#include "tests/gfx/frame.h"

namespace {

// The font and the text background are global and outlast a test, so both are set to known values
// around each one.
class TextTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        SelectFont(8);
        SetTextBackground(0);
    }
    void TearDown() override {
        SetTextBackground(0);
        FrameTest::TearDown();
    }
    // Foreground pixels of the glyph of code c drawn at (x, y), clipped to the frame.
    static std::vector<Pixel> GlyphPixels(uint8_t c, int x, int y) {
        // Reads the font in use, so SelectFont must come before this call. The glyph of code c
        // starts at byte c * fontHeight, one byte a row with bit 7 leftmost: with 8 rows, 'A' (65)
        // starts at byte 520.
        std::vector<Pixel> p;
        for (int j = 0; j < fontHeight; ++j)
            for (int b = 0; b < 8; ++b)
                if ((fontTable[c * fontHeight + j] & (0x80 >> b)) && x + b >= 0 && x + b < 320 && y + j >= 0 && y + j < 200)
                    p.push_back({x + b, y + j});
        return Sorted(p);
    }
};

TEST_F(TextTest, SelectFontAsksTheRomOnlyWhenTheHeightChanges) {
    // SetUp has already chosen height 8. Moving to 16 first makes the next SelectFont(8) a real
    // change; the second one must not ask again.
    SelectFont(16);
    const uint32_t asked = RomFontRequests();
    SelectFont(8);
    SelectFont(8);
    EXPECT_EQ(RomFontRequests(), asked + 1);
    EXPECT_EQ(fontHeight, 8);
    EXPECT_EQ(fontTable, RomFont(8));
    SelectFont(14);
    EXPECT_EQ(fontHeight, 14);
    EXPECT_EQ(fontTable, RomFont(14));
}

TEST_F(TextTest, SelectFontWithAnUnknownHeightKeepsTheCurrentFont) {
    SelectFont(14);
    const uint8_t* table = fontTable;
    const uint32_t asked = RomFontRequests();
    // 264 is 256 + 8, so a height cut down to its low byte would wrongly pass as 8.
    for (const uint16_t height : {0, 9, 12, 15, 264, 65535}) {
        SCOPED_TRACE(height);
        SelectFont(height);
        EXPECT_EQ(fontHeight, 14);
        EXPECT_EQ(fontTable, table);
        EXPECT_EQ(RomFontRequests(), asked);
    }
}

TEST_F(TextTest, EmptyStringDrawsNothing) {
    // With a background colour set, a cell painted by mistake would be visible.
    SetTextBackground(3);
    DrawText(10, 10, "", 15);
    EXPECT_TRUE(PixelsSet().empty());
}

TEST_F(TextTest, TransparentBackgroundChangesOnlyTheGlyphBits) {
    for (const uint16_t height : {8, 14, 16}) {
        SCOPED_TRACE(height);
        SelectFont(height);
        Fill(0);
        DrawText(20, 30, "Ag", 12);
        std::vector<Pixel> expected = GlyphPixels('A', 20, 30);
        // Cells are 8 pixels wide, so the second letter starts at 20 + 8. The two cells do not
        // overlap, and the merged list has no duplicates.
        const std::vector<Pixel> g = GlyphPixels('g', 28, 30);
        expected.insert(expected.end(), g.begin(), g.end());
        EXPECT_EQ(PixelsSet(), Sorted(expected));
        for (const Pixel& p : expected) EXPECT_EQ(At(p.x, p.y), 12);
    }
}

TEST_F(TextTest, BackgroundPaintsEveryPixelOfEachCell) {
    for (const uint16_t height : {8, 14, 16}) {
        SCOPED_TRACE(height);
        SelectFont(height);
        Fill(0);
        // Colour 0 leaves the background unpainted, as the test before shows; 1 is painted, and
        // being nonzero it is seen by PixelsSet.
        SetTextBackground(1);
        DrawText(20, 30, "Hi!", 12);
        std::vector<Pixel> cells;
        for (int y = 30; y < 30 + height; ++y)
            for (int x = 20; x < 44; ++x) cells.push_back({x, y});
        EXPECT_EQ(PixelsSet(), cells);
        int foreground = 0;
        for (const Pixel& p : cells) foreground += At(p.x, p.y) == 12;
        // Three cells cover x 20 to 43. The equal counts show that painting one cell's background
        // has not wiped glyph pixels of its neighbour.
        EXPECT_EQ(size_t(foreground), GlyphPixels('H', 20, 30).size() + GlyphPixels('i', 28, 30).size() +
                                          GlyphPixels('!', 36, 30).size());
    }
}

TEST_F(TextTest, TextRunningOffTheRightEdgeIsCutAndDoesNotWrap) {
    SetTextBackground(1);
    DrawText(0, 50, std::string(41, '\xDB'), 9);   // the 41st cell would be x 320..327
    std::vector<Pixel> expected;
    // If the 41st cell wrapped, its last row would reach (0, 58), just below the rows expected
    // here, since x = 320 in row 57 is the next byte after that row.
    for (int y = 50; y < 58; ++y)
        for (int x = 0; x < 320; ++x) expected.push_back({x, y});
    EXPECT_EQ(PixelsSet(), expected);
    EXPECT_TRUE(TailUntouched());
}

TEST_F(TextTest, TextAtTheLeftAndTopEdgesIsCut) {
    DrawText(-4, -3, "\xDB", 9);
    std::vector<Pixel> expected;
    // Of the 8 by 8 cell at (-4, -3), columns 4 to 7 and rows 3 to 7 remain, which gives x 0 to 3
    // and y 0 to 4.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) expected.push_back({x, y});
    EXPECT_EQ(PixelsSet(), expected);
}

TEST_F(TextTest, CharacterNearTheBottomLosesItsLowRows) {
    DrawText(0, 196, "\xDB", 9);
    std::vector<Pixel> expected;
    // Rows 196 to 199 fit and the other four are dropped; unclipped, they would go into the bytes
    // after the frame.
    for (int y = 196; y < 200; ++y)
        for (int x = 0; x < 8; ++x) expected.push_back({x, y});
    EXPECT_EQ(PixelsSet(), expected);
    EXPECT_TRUE(TailUntouched());
}

// The edge tests draw this character and expect a solid cell, so they depend on what is shown
// here.
TEST_F(TextTest, FullBlockIsASolidCellInEveryHeight) {
    for (const uint16_t height : {8, 14, 16}) {
        SCOPED_TRACE(height);
        SelectFont(height);
        Fill(0);
        DrawText(100, 100, "\xDB", 5);
        std::vector<Pixel> expected;
        for (int y = 100; y < 100 + height; ++y)
            for (int x = 100; x < 108; ++x) expected.push_back({x, y});
        EXPECT_EQ(PixelsSet(), expected);
        for (const Pixel& p : expected) EXPECT_EQ(At(p.x, p.y), 5);
    }
}

//-----------------------------------------------------------------------------
// DrawTextBox
//-----------------------------------------------------------------------------
struct TextBoxCase {
    int16_t x1, y1, x2, y2;
    uint16_t font;
    const char* text;
    uint8_t colour;
    int16_t captionX, captionY;   // where the caption lands; the shadow is one right and down
};
// The caption is centred in the box counted with its borders, rounding down. "Load" is 32 wide in
// a box of 91: (91 - 32) / 2 = 29, so x = 10 + 29 = 39. Its height is 16 of 31: 15 / 2 = 7, so y =
// 20 + 7 = 27.
const TextBoxCase TextBoxCases[] = {
    {0, 0, 41, 13, 8, "OK", 15, 13, 3},
    {10, 20, 100, 50, 16, "Load", 0, 39, 27},
    {50, 60, 149, 79, 14, "Cancel", 14, 76, 63},
};

TEST_F(TextTest, DrawTextBoxFillsSinksAndCentresAShadowedCaption) {
    for (const TextBoxCase& c : TextBoxCases) {
        SCOPED_TRACE(c.text);
        SelectFont(c.font);
        Fill(0xAA);
        DrawTextBox(c.x1, c.y1, c.x2, c.y2, 1, c.colour, c.text);
        // A copy is needed because the comparison picture is drawn into the same buffer.
        const std::vector<uint8_t> box = buffer;

        // The same picture from its parts at the places worked out by hand.
        Fill(0xAA);
        FillBox(int16_t(c.x1 + 1), int16_t(c.y1 + 1), int16_t(c.x2 - 1), int16_t(c.y2 - 1), 1);
        DrawBevel(int16_t(c.x1 + 1), int16_t(c.y1 + 1), int16_t(c.x2 - 1), int16_t(c.y2 - 1), false);
        // The shadow goes first, so the caption covers it where they overlap. Its colour is the
        // caption's with bit 3 flipped: 15 gives 7, 0 gives 8.
        DrawText(int16_t(c.captionX + 1), int16_t(c.captionY + 1), c.text, uint8_t(c.colour ^ 8));
        DrawText(c.captionX, c.captionY, c.text, c.colour);
        EXPECT_EQ(box, buffer);

        // The outermost ring is left alone; the sunken bevel is dark grey top-left.
        EXPECT_EQ(box[size_t(c.y1 * 320 + c.x1)], 0xAA);
        EXPECT_EQ(box[size_t(c.y2 * 320 + c.x2)], 0xAA);
        EXPECT_EQ(box[size_t((c.y1 + 1) * 320 + c.x1 + 1)], 8);
        EXPECT_EQ(box[size_t((c.y2 - 1) * 320 + c.x2 - 1)], 15);
    }
}

TEST_F(TextTest, DrawTextBoxOfTheOkButtonPutsShadowAndCaptionWhereExpected) {
    DrawTextBox(0, 0, 41, 13, 1, 15, "OK");
    // Box filled from (1, 1) to (40, 12), nothing outside it.
    for (const Pixel& p : PixelsSet()) {
        EXPECT_GE(p.x, 1);
        EXPECT_LE(p.x, 40);
        EXPECT_GE(p.y, 1);
        EXPECT_LE(p.y, 12);
    }
    // The caption's 'O' at (13, 3) in colour 15; its shadow at (14, 4) in colour 7 where
    // the caption does not cover it.
    for (const Pixel& p : GlyphPixels('O', 13, 3)) EXPECT_EQ(At(p.x, p.y), 15) << p;
    int shadow = 0;
    for (const Pixel& p : GlyphPixels('O', 14, 4)) {
        // This pixel is covered by the caption. Column 21 of the shadow falls into the cell of
        // 'K', so that letter can cover it too.
        if (At(p.x, p.y) == 15) continue;
        EXPECT_EQ(At(p.x, p.y), 7) << p;
        ++shadow;
    }
    // Makes sure that some shadow was visible, since the loop would also pass if it had skipped
    // every pixel.
    EXPECT_GT(shadow, 0);
}

}  // namespace
