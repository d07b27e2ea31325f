// formats/tilesheet.h -- .TIL tile sheets: raw 16 x 16 tiles of 256 bytes, tile n at byte
// 256 * n, no header and no trailer; a trailing part of a tile is ignored.
//
// The record arithmetic is shared by the game's loader and the editor, which load their
// sheets into stores of a fixed number of tiles and write them back in the same layout.
#pragma once
#include <cstdint>
#include <span>

constexpr int TileBytes = 256;

// Whole tiles in a file of `size` bytes (0 for an empty file or an unknown size below 0).
uint64_t TileCountOfSize(int64_t size);

// The tiles of a file of `fileTiles` that a store of `capacity` tiles takes.
uint32_t TilesThatFit(uint64_t fileTiles, uint32_t capacity);

// Copies the first `count` tiles of a sheet file's bytes into store, which must hold
// count tiles. Bytes that are missing from a short file are left as store held them.
// Returns the number of bytes copied.
uint32_t ReadTileRecords(std::span<const uint8_t> bytes, uint32_t count, uint8_t* store);

// The bytes of a sheet file holding the first `count` tiles of store.
std::span<const uint8_t> TileRecordsOf(const uint8_t* store, uint32_t count);
