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
//
// Keys: Up and Down scroll the list as its arrows do (which also repeat while held), Page
// Up and Page Down by a page, Home and End to its ends, and so does the wheel; Enter is
// OK and Escape Cancel. Typing a name (letters, digits, '-' and '_', up to 8, with an
// optional extension after '.') shows it in the name field, Backspace takes back its last
// character, and OK then answers that name (letters in upper case, ".LEV" added when no
// extension was typed; "" when nothing is left); picking from the list again ends the
// typing.
std::string FileDialog(std::string_view title, std::string_view pattern);

// The dialog opens with the name chosen last chosen in its list, found by name (without
// regard to letter case) so that a list that changed or a typed answer still gives that
// file; where the list does not hold it, the entry of the same index as last time, or
// entry 0. The name chosen last is OK's answer, typed or picked; after Cancel the entry
// left chosen in the list.
//
// Makes name the one the next opening chooses (Save offers the world's own file).
void ChooseInFileDialog(std::string_view name);

// The last answer of FileDialog was a typed name, not one picked from the list.
extern bool dialogNameTyped;

// The name a typed text answers: upper case as typed, with ".LEV" when it has no
// extension; "" for an empty text.
std::string TypedFileName(std::string_view typed);

// Whether ch may follow the typed text in an 8.3 name (8 name characters, '.', 3 more).
bool TypedNameTakes(std::string_view typed, char ch);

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
