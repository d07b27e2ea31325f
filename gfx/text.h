// gfx/text.h -- bitmap text in the ROM fonts (8 pixels wide; 8, 14 or 16 high), drawn
// through PutPixel and so clipped to the screen.
#pragma once
#include <cstdint>
#include <string_view>

extern uint8_t fontHeight;          // 8, 14 or 16; 0 before the first SelectFont
extern const uint8_t* fontTable;    // glyph c is fontHeight bytes from fontTable + c * fontHeight
extern uint8_t textBackground;      // colour for a glyph's 0 bits; 0 = transparent

void SelectFont(uint16_t height);
void SetTextBackground(uint8_t colour);
void DrawText(int16_t x, int16_t y, std::string_view text, uint8_t colour);
void DrawTextBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t fill, uint8_t colour,
                 std::string_view text);
