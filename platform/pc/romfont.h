// platform/pc/romfont.h -- the VGA ROM fonts (INT 10h, AX = 1130h): code page 437 in 8 x 8,
// 8 x 14 and 8 x 16. Glyph c is `height` bytes from table + c * height, one byte per row
// from the top, most significant bit leftmost.
#pragma once
#include <cstdint>

// height 8, 14 or 16; any other height gives the 8 x 16 table.
const uint8_t* RomFont(int height);
uint32_t RomFontRequests();   // number of RomFont calls, for tests
