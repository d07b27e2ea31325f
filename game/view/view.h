// game/view/view.h -- the turned view: map renderer, projection, head-up display, help.
#pragma once
#include <cstdint>

extern int32_t viewScale;   // 16.16: 65536 - the player's height

void RenderMap(int32_t z);
void ProjectObjects();
void DrawFrame();

void ShowHelpScreens();
void DrawShadowText(int16_t x, int16_t y, const char* text);
void TileBackground(uint8_t tile);
