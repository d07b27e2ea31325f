// gfx/palette.h -- 256 colours of three 6-bit components, the .PAL file format (raw RGB
// triples, colour 0 first) and the DAC.
#pragma once
#include <cstdint>
#include <span>

constexpr int PaletteBytes = 768;
using Palette = uint8_t[PaletteBytes];

// Sends count colours (low 8 bits; 0 means 256) starting at colour first.
void SetPalette(uint8_t first, uint16_t count, const uint8_t* colours);
// Copies the whole records of a palette file's bytes (at most 256) into buffer, record k
// into entry k; entries beyond them keep their values. Returns the number of entries read.
uint16_t ReadPaletteRecords(std::span<const uint8_t> bytes, uint8_t* buffer);
// Reads the file's whole records (at most 256) into buffer; reports nothing.
void LoadPalette(const char* fileName, uint8_t* buffer);
// As LoadPalette, but tells whether the file was opened and read to its end without an
// error. Entries not read keep their values either way.
bool ReadPaletteFile(const char* fileName, uint8_t* buffer);
// Writes the first count entries (at most the 256 a Palette holds) as a new file;
// reports nothing. Returns whether the file was written whole; when it was not, the old
// file is kept and DosError() tells why.
bool SavePalette(const char* fileName, const uint8_t* buffer, uint16_t count);
