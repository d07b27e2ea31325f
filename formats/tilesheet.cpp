// formats/tilesheet.cpp -- .TIL record arithmetic.
#include "formats/tilesheet.h"

#include <algorithm>
#include <cstring>

// Does the sheet arithmetic in whole records: 700 bytes count as 2 tiles, the last 188 ignored.
uint64_t TileCountOfSize(int64_t size) {
    return size > 0 ? uint64_t(size) / TileBytes : 0;
}

uint32_t TilesThatFit(uint64_t fileTiles, uint32_t capacity) {
    // Compared in 64 bits, so a huge count is capped before it is narrowed.
    return uint32_t(std::min<uint64_t>(fileTiles, capacity));
}

uint32_t ReadTileRecords(std::span<const uint8_t> bytes, uint32_t count, uint8_t* store) {
    const uint64_t wanted = uint64_t(count) * TileBytes;
    const uint32_t copied = uint32_t(std::min<uint64_t>(wanted, bytes.size()));
    // An empty span may hold a null pointer, which memcpy must not get.
    if (copied > 0)
        std::memcpy(store, bytes.data(), copied);
    return copied;
}

std::span<const uint8_t> TileRecordsOf(const uint8_t* store, uint32_t count) {
    return {store, size_t(count) * TileBytes};
}
