// game/view/view.h -- the turned view: map renderer, projection, head-up display, help.
#pragma once
#include <cstdint>
#include <string>

extern int32_t viewScale;   // 16.16: 65536 - the player's height

// Paints the tile map around the player's ship, turned and scaled by z (RenderMap).
void RenderMap(int32_t z);

// Once per frame: viewScale, and for every live object its onScreen bit, screenX,
// screenY, and its sprite's scale and halfSize (particles keep their halfSize).
void ProjectObjects();
// halfSize of a non-particle drawn turned by `turn` (player's heading - its heading) at
// the given display scale: ((m div 5792) + 1) * scale >> 16, m the larger of
// |sin(turn + 45 deg)| and |cos(turn + 45 deg)| from the sine table.
int16_t HalfSizeFor(uint8_t turn, int32_t scale);

// Builds one frame in drawTarget and copies it to the screen.
void DrawFrame();
// The frame-rate text of the head-up display for a frame of frameTicks ticks:
// 240 / frameTicks rounded (halves upward) in a field of two, then " FPS"; "60 FPS" when
// frameTicks taken as signed 16-bit is below 1.
std::string FrameRateText(uint16_t frameTicks);

// The two help pages; returns when Esc is down on the second page, or at once when the
// user asks the program to end.
void ShowHelpScreens();
// The text in colour 15 over its shadow in colour 7 one pixel right and down.
void DrawShadowText(int16_t x, int16_t y, const char* text);
// Tile `tile` of MapTileSheet over the top 320 x 192 pixels of drawTarget.
void TileBackground(uint8_t tile);
