// editor/filedialog.h -- the modal file dialog that picks an existing file of the current
// directory, and the screen blocks it saves the covered screen area in.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Lists the regular files of the current directory that match pattern (the first 200 by
// name, sorted by character codes; with more the title reads, say, "Load World 200 of
// 317"), lets the user pick one with the mouse and returns it as
// the directory search gave it (at most 12 characters), or "" after Cancel, after OK with
// no file, or when a close request ended the dialog. The screen under the dialog and the
// buttons beneath it are given back as they were.
std::string FileDialog(std::string_view title, std::string_view pattern);

// A rectangle of pixels copied from drawTarget, in one allocation of width * height + 4
// bytes: this 4-byte head, then width * height palette indexes, row after row.
struct ScreenBlock {
    uint16_t width;     // pixels per row
    uint16_t height;    // rows
};
static_assert(sizeof(ScreenBlock) == 4, "the head of a screen block is two 16-bit sizes");

// The first pixel of a block.
uint8_t* ScreenBlockPixels(ScreenBlock* block);

// Allocates and zero-fills a block of width x height pixels.
ScreenBlock* NewScreenBlock(uint16_t width, uint16_t height);
// Gives the block back (nullptr is ignored).
void FreeScreenBlock(ScreenBlock* block);
// Copies the block-sized rectangle with its top-left corner at (x, y) out of drawTarget /
// back into it. The rectangle must lie inside the 320 x 200 frame.
void GetScreenBlock(ScreenBlock* block, int16_t x, int16_t y);
void PutScreenBlock(ScreenBlock* block, int16_t x, int16_t y);
