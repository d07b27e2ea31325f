// game/view/view.h -- the turned view: map renderer, projection, head-up display, help.
#pragma once
#include <cstdint>
#include <string>

extern int32_t viewScale;   // 16.16: 65536 - the player's height

// Paints the tile map around the player's ship, turned and scaled by z (RenderMap), with
// the best path this processor has.
void RenderMap(int32_t z);

// The ways of drawing the map: the stepping loops (the reference, on every processor) and
// the vector paths. All give the same pixels.
enum class MapPath : uint8_t { Scalar, Avx2, Avx512 };
bool MapPathAvailable(MapPath path);   // the processor has what the path needs
MapPath BestMapPath();                 // the fastest available, chosen once
const char* MapPathName(MapPath path); // "scalar", "avx2", "avx512"
// RenderMap with the given path (which must be available).
void RenderMapWith(MapPath path, int32_t z);
// The same view at k times the resolution (k = 1..6) into target, 320k x 200k pixels
// with rows 320k bytes apart: pixel (k x, k y) is the frame's pixel (x, y), the pixels
// between them sampled at k times finer steps.
void RenderMapAt(MapPath path, int32_t z, int k, uint8_t* target);

// DrawRotatedSprite at k times the resolution into target (rows `pitch` bytes apart): the
// sprite centred on the frame's pixel (x, y) covers the k x k pixels of each of the
// square's pixels, sampled at k times finer steps; pixel (k x', k y') is what
// DrawRotatedSprite writes at (x', y').
void DrawRotatedSpriteAt(int k, uint8_t* target, int pitch, int16_t x, int16_t y, uint8_t a,
                         int16_t halfSize, int32_t scale, const uint8_t* bitmap);
// The same with the given path (the scalar loops are the reference; AVX-512 where the
// processor has it; AVX2 draws as the scalar loops).
void DrawRotatedSpriteAtWith(MapPath path, int k, uint8_t* target, int pitch, int16_t x, int16_t y, uint8_t a,
                             int16_t halfSize, int32_t scale, const uint8_t* bitmap);

// Once per frame: viewScale, and for every live object its onScreen bit, screenX,
// screenY, and its sprite's scale and halfSize (particles keep their halfSize).
void ProjectObjects();
// halfSize of a non-particle drawn turned by `turn` (player's heading - its heading) at
// the given display scale: ((m div 5792) + 1) * scale >> 16, m the larger of
// |sin(turn + 45 deg)| and |cos(turn + 45 deg)| from the sine table.
int16_t HalfSizeFor(uint8_t turn, int32_t scale);

// Builds one frame in drawTarget and copies it to the screen.
void DrawFrame();
// Forgets the pictures of the map kept from earlier frames (a new level's map).
void ForgetMapPictures();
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
