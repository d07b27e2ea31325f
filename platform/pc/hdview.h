// platform/pc/hdview.h -- the HD view: a layer at k times the 320 x 200 frame's resolution
// (k = 2..6) that the machine shows beneath the frame.
//
// A program that draws it (the game's view) renders, for each frame it copies to the
// screen, the parts of the picture that can be sampled finer (the turned map and sprites)
// into the layer, the same parts at 1x into the layer's base frame, and marks in the mask
// (non-zero) where it drew what stays pixel art over them (text, the head-up display).
// The machine then shows, for every pixel of video memory, the layer's k x k pixels where
// video memory equals the base and the mask is 0, and the frame's own pixel, magnified,
// everywhere else (the mouse cursor included). So the layer's pixel (k x, k y) being the
// base's pixel (x, y), the HD picture's pixel (k x, k y) is always what the 320 x 200
// frame shows.
// A frame copied without the layer (help pages, the editor) is shown as it is.
//
// Nothing here changes video memory, the DAC, the clock or a record.
#pragma once
#include <cstdint>

// k for the frame being drawn: 0 while the HD view is off, else 2..6.
int HdViewFactor();

// The layer (320k x 200k bytes, rows 320k apart) and its base (320 x 200) for the frame
// being drawn, at the factor HdViewFactor gave.
uint8_t* HdViewLayer();
uint8_t* HdViewBase();
uint8_t* HdViewMask();   // 320 x 200, cleared to 0 by HdViewFactor

// The frame about to be copied to the screen has its layer and base drawn.
void HdViewDrawn();

// The setting of the key mapping file ("off", "hd" or "hd:K"), used where VW_VIEW does
// not say; false for a value it does not know (nothing changes then).
bool HdViewSetDefault(const char* setting);
