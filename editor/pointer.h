// editor/pointer.h -- what the main screen shows of the pointer: the outline of the cells a
// stamp would change, and the level cell under the pointer in the window's title.
//
// The outline is exclusive-ored into the map window (colour BrushPreviewColour), so drawing
// it again takes it away and it never disturbs the rubber band; a redraw of the window
// wipes it, and the next look at the pointer draws it anew. It shows while the pointer is
// over the map window in map mode with a brush, on the main screen only (not while a
// dialog or a box is open). "[Editor] BrushPreview=Off" in VEKTRO.INI turns it off; then
// nothing of it is ever drawn.
#pragma once
#include <string>

constexpr unsigned char BrushPreviewColour = 15;   // exclusive-ored into the outline's pixels

// The brush outline is drawn (the setting; on unless VEKTRO.INI turns it off).
extern bool brushPreviewOn;

// Reads "[Editor] BrushPreview" from VEKTRO.INI: "Off", "No", "False" or "0" (any letter
// case) turn the outline off; no file, no key or anything else leaves it on.
void LoadPointerSettings();

// The main screen's look at the pointer after each pass of its loop: the outline moved to
// where a stamp would land (or taken away), and the title brought up to date.
void FollowPointer();

// Takes the outline away if it is drawn (before something else is drawn over the window).
void HideBrushPreview();

// The title's part for the pointer: " — 12, 7: tile 34" (level column and row, then
// "tile N", "tile N, not in the sheet" for a value the sheet has no tile for, "empty",
// or "outside the level" for grid cells beyond the level, which are not saved), while the
// pointer is over the map window in map mode on the main screen; "" otherwise.
std::string PointerTitleText();
