// gfx/text.cpp -- bitmap text in the ROM fonts, drawn pixel by pixel through PutPixel so
// that it is clipped to the screen and never wraps to another row.
#include "gfx/text.h"

#include "gfx/screen.h"
#include "platform/pc/romfont.h"

uint8_t fontHeight;
const uint8_t* fontTable;
uint8_t textBackground;

// The ROM has fonts 8, 14 and 16 pixels high. Any other height leaves the current font
// as it is.
void SelectFont(uint16_t height) {
    if (height == fontHeight) return;
    if (height != 8 && height != 14 && height != 16) return;
    fontHeight = uint8_t(height);
    fontTable = RomFont(height);
}

void SetTextBackground(uint8_t colour) { textBackground = colour; }

void DrawText(int16_t x, int16_t y, std::string_view text, uint8_t colour) {
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* glyph = fontTable + size_t(uint8_t(text[i])) * fontHeight;
        const int cellX = x + 8 * int(i);
        for (int j = 0; j < fontHeight; ++j) {
            const uint8_t bits = glyph[j];
            for (int b = 0; b < 8; ++b) {
                // Positions past 16 bits wrap negative, which PutPixel drops.
                const int16_t px = int16_t(cellX + b);
                const int16_t py = int16_t(y + j);
                if (bits & (0x80 >> b))
                    PutPixel(px, py, colour);
                else if (textBackground != 0)
                    PutPixel(px, py, textBackground);
            }
        }
    }
}

// The caption is centred in the box inside its outermost ring, with a shadow one pixel
// right and down in the colour with bit 3 flipped (white 15 gives grey 7).
void DrawTextBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t fill, uint8_t colour,
                 std::string_view text) {
    x1 = int16_t(x1 + 1);
    y1 = int16_t(y1 + 1);
    x2 = int16_t(x2 - 1);
    y2 = int16_t(y2 - 1);
    FillBox(x1, y1, x2, y2, fill);
    DrawBevel(x1, y1, x2, y2, false);
    // 16-bit arithmetic with the halving done as an unsigned shift.
    const uint16_t w = uint16_t(8 * text.size());
    const int16_t tx = int16_t((uint16_t(x2 - x1 + 1) >> 1) + x1 - (w >> 1));
    const int16_t ty = int16_t((uint16_t(y2 - y1 + 1) >> 1) + y1 - (fontHeight >> 1));
    DrawText(int16_t(tx + 1), int16_t(ty + 1), text, uint8_t(colour ^ 8));
    DrawText(tx, ty, text, colour);
}
