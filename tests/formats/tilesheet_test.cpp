// tests/formats/tilesheet_test.cpp -- .TIL record arithmetic.
#include <gtest/gtest.h>

#include <vector>

#include "formats/tilesheet.h"

// Checks the arithmetic that turns file sizes into whole 256-byte tiles and the copying of records
// to and from a tile store. Leftover bytes make no tile, and a negative size gives none.
TEST(TileSheetRecords, WholeTilesOfAFile) {
    const std::pair<int64_t, uint64_t> cases[] = {
        {0, 0}, {-1, 0}, {255, 0}, {256, 1}, {2560, 10}, {2600, 10}, {65280, 255}, {65536, 256},
    };
    for (const auto& [size, tiles] : cases)
        EXPECT_EQ(TileCountOfSize(size), tiles) << size;
    EXPECT_EQ(TilesThatFit(200, 81), 81u);
    EXPECT_EQ(TilesThatFit(10, 81), 10u);
    // A count of 2^40 would become 0 if it were cut to 32 bits before the comparison.
    EXPECT_EQ(TilesThatFit(uint64_t(1) << 40, 255), 255u);
}

TEST(TileSheetRecords, ReadAndWriteBack) {
    std::vector<uint8_t> file(3 * TileBytes + 40);
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = uint8_t(i * 7);
    // Room for a fourth tile, filled with a marker, shows any write past the three asked for.
    std::vector<uint8_t> store(4 * TileBytes, 0xEE);
    EXPECT_EQ(ReadTileRecords(file, 3, store.data()), 3u * TileBytes);
    const std::span<const uint8_t> back = TileRecordsOf(store.data(), 3);
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.end()),
              std::vector<uint8_t>(file.begin(), file.begin() + 3 * TileBytes));
    EXPECT_EQ(store[3 * TileBytes], 0xEE) << "nothing beyond the tiles read";

    // A short file: what is there is copied, the rest of the store keeps its bytes.
    std::vector<uint8_t> shortStore(2 * TileBytes, 0xEE);
    // Two tiles need 512 bytes but 300 are there, so the copy stops inside the second tile.
    EXPECT_EQ(ReadTileRecords(std::span<const uint8_t>(file).first(300), 2, shortStore.data()), 300u);
    EXPECT_EQ(shortStore[299], file[299]);
    EXPECT_EQ(shortStore[300], 0xEE);
}
