// gfx/screen.h -- mode 13h: the drawing target and the primitives shared by the game and
// the editor.
//
// Pixel (x, y) of a frame is byte y * rowWidth + x. Coordinates are 16-bit signed,
// colours 8-bit palette indices. Only PutPixel (and DrawText) clip; every other primitive
// expects its caller to stay inside the frame and asserts it in debug builds.
#pragma once
#include <cstdint>

extern uint8_t* screenBase;    // video memory; set before the program starts, never changed
extern uint8_t* drawTarget;    // the frame every primitive draws into
extern uint16_t rowWidth;      // bytes from one row of drawTarget to the next (320)
extern uint16_t videoMode;     // 3, 0x13, or 0x93 after SetNegativeSync

void SetGraphicsMode();
void SetTextMode();
void SetNegativeSync();

void ClearTarget(uint8_t colour);
void PutPixel(int16_t x, int16_t y, uint8_t colour);
void XorPixel(int16_t x, int16_t y, uint8_t colour);
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
using PlotRoutine = void (*)(int16_t x, int16_t y, uint8_t colour);
void DrawBoxWith(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour, PlotRoutine plot);
void DrawBevel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool raised);
void PutTile(int16_t x, int16_t y, const uint8_t* bitmap);
void PutTileTransparent(int16_t x, int16_t y, const uint8_t* bitmap);
void CopyToScreen();
