// tools/assetbuild/assetbuild.h -- the data converter: readable sources in assets/ to the
// game's binary files, and contact-sheet pictures of the results.
//
// One error convention: a fault in a source file is reported as "file:line: message" on
// standard error by Fail(), which ends the tool with exit code 1 and writes no output.
// Output files are written whole or not at all.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int TileSide = 16;
constexpr int TileBytes = TileSide * TileSide;
constexpr int PaletteColours = 256;
constexpr int PaletteBytes = PaletteColours * 3;
constexpr int MaxSheetTiles = 255;     // an allocated sheet is one 16-bit request
constexpr int MaxLevelSide = 241;      // the editor's grid holds 241 x 241 cells
constexpr uint8_t EmptyCell = 255;

using Bytes = std::vector<uint8_t>;

// Ends the tool: "where: message" on standard error, exit code 1.
[[noreturn]] void Fail(const std::string& where, const std::string& message);

// Whole file as bytes; Fail()s when it cannot be read.
Bytes ReadWholeFile(const std::string& path);
// Writes the file through a temporary name, so a failed write leaves no partial file.
void WriteWholeFile(const std::string& path, const Bytes& data);

// A source text split into lines (LF or CR LF), with its name for messages.
struct SourceText {
    std::string path;
    std::vector<std::string> lines;
};
SourceText ReadSource(const std::string& path);
std::string Where(const SourceText& source, size_t lineIndex);

//-----------------------------------------------------------------------------
// Converters (each reads one source and returns the bytes of one data file)
//-----------------------------------------------------------------------------

// Palette text: "first[-last] r g b [r g b ...]" with 6-bit components; a range spreads
// its stops evenly over the colours. Every colour 0..255 defined exactly once.
Bytes BuildPalette(const SourceText& source);

// Tile sheet text: a legend of characters and colours, then tiles as 16 x 16 character
// grids, blocks of several tiles drawn as one grid, and tiles derived by turning or
// mirroring others.
Bytes BuildTileSheet(const SourceText& source);

// Level text: the three names, a legend of cell characters (plain tiles, picks among
// variants, and auto-tiled groups), an origin and the map grid. Writes the level file
// layout with CR LF line ends. sheet is the built tile sheet the level names: every tile
// the map uses must exist in it and not be blank.
Bytes BuildLevel(const SourceText& source, const Bytes& sheet);

// Copies a text file with every line ended by CR LF.
Bytes BuildDosText(const SourceText& source);

// Sound effect text: layers of waveforms, pitch slides, noise and envelopes (see
// sound.cpp), synthesised to a 16-bit mono WAV file at 48,000 frames per second.
Bytes BuildSound(const SourceText& source);

// The layers of a sound text (as the effects', without a class or loop) rendered at
// 48,000 frames per second, full scale 1.0: a drum of the music.
std::vector<double> RenderSoundLayers(const SourceText& source);

// Music text: instruments (tones and drums), patterns of notes a row each, and the song
// that plays them bar by bar, to a music file (formats/music.h). Prints the song's length
// and loop.
Bytes BuildMusic(const SourceText& source);

// Prints the measurements of a WAV file (16-bit, 48,000 per second, its left channel)
// against a clean render of the description: loudness, peak, DC and false tones.
void CheckSound(const SourceText& source, const Bytes& wav);

//-----------------------------------------------------------------------------
// Pictures (contact sheets, kept out of the data)
//-----------------------------------------------------------------------------

// An RGB picture, 8 bits per component, with an optional alpha plane (empty: opaque).
struct Picture {
    int width = 0;
    int height = 0;
    Bytes rgb;
    Bytes alpha;   // width * height coverage values, 0 transparent .. 255 opaque
};

void WritePng(const std::string& path, const Picture& picture);

// Turns the cycling runs of a palette by `steps` cycling steps, as the game's timer does.
void CyclePalette(Bytes& palette, int steps);
