// tests/view/tilesheet_test.cpp -- the .TIL loader: tile counts, placement, the caller's
// store and its capacity, and the messages that end the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "game/view/tilesheet.h"
#include "platform/pc/runtime.h"
#include "tests/support/run_program.h"

namespace {

// Tiles 0..count-1, tile n filled with n + 1, then `extra` bytes of 0xAB.
std::string SheetBytes(int count, int extra = 0) {
    std::string bytes;
    // With n + 1 no tile is all zero and neighbours differ. Counts must stay at 255 or below,
    // since tile 255 would wrap to 0.
    for (int n = 0; n < count; ++n)
        bytes += std::string(256, char(n + 1));
    return bytes + std::string(size_t(extra), char(0xAB));
}

// Runs in a fresh directory of its own, which becomes the current directory.
class TileSheetFiles : public testing::Test {
protected:
    void SetUp() override {
        dir = MakeTempDir("tiles");
        ASSERT_FALSE(dir.empty());
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        // Leaves the directory before removing it, since some systems refuse to delete a current
        // directory.
        std::filesystem::current_path(previous);
        RemoveTree(dir);
    }

    // What LoadTileSheet writes on standard output before it ends the program, which must
    // end with exit code 0.
    std::string OutputOfFailedLoad(const char* name) {
        const std::string out = dir + "/out.txt";
        // The load runs in a child process, so sending stdout to a file there leaves this
        // process's own stdout alone. The empty pattern accepts any stderr text. Should the loader
        // return, the child exits with 1 and an extra line in the file.
        EXPECT_EXIT(
            {
                if (!std::freopen(out.c_str(), "w", stdout))
                    std::abort();
                uint8_t* sheet = nullptr;
                LoadTileSheet(name, sheet);
                std::fputs("LoadTileSheet returned\n", stdout);
                std::fflush(stdout);
                std::_Exit(1);
            },
            testing::ExitedWithCode(0), "");
        return ReadFile(out);
    }

    std::string dir;
    std::filesystem::path previous;
};

}  // namespace

TEST_F(TileSheetFiles, WholeTilesOnlyAndTileNAt256N) {
    struct Case { int tiles, extra; };
    // Bytes after the last whole tile are dropped: 3 tiles and 255 bytes still count as 3. 255
    // tiles is the largest sheet that can be allocated.
    const Case cases[] = {{10, 0}, {10, 40}, {1, 0}, {3, 255}, {255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tiles << " tiles + " << c.extra);
        WriteFile("SHEET.TIL", SheetBytes(c.tiles, c.extra));
        uint8_t* sheet = nullptr;
        EXPECT_EQ(LoadTileSheet("SHEET.TIL", sheet), c.tiles);
        ASSERT_NE(sheet, nullptr);
        for (int n = 0; n < c.tiles; ++n) {
            const uint8_t* tile = TileOf(sheet, n);
            ASSERT_EQ(tile - sheet, 256 * n);
            ASSERT_EQ(tile[0], n + 1);
            ASSERT_EQ(tile[255], n + 1);
        }
        // The null pointer passed in made the loader allocate, so the sheet is released here, with
        // the size of its whole tiles: 2560 bytes for the 2600-byte file.
        Release(sheet, uint32_t(c.tiles) * 256);
    }
}

TEST_F(TileSheetFiles, NamesMatchWithoutRegardToCase) {
    WriteFile("vk_pups.til", SheetBytes(7));
    uint8_t* sheet = nullptr;
    EXPECT_EQ(LoadTileSheet("VK_PUps.TIL", sheet), 7);
    Release(sheet, 7 * 256);
}

TEST_F(TileSheetFiles, MapStoreIsFilledInPlaceAndCounted) {
    struct Case { int tiles, extra, loaded; };
    // The store holds 81 tiles, and a longer file is cut to that instead of being refused. A file
    // without one whole tile is accepted too and loads 0.
    const Case cases[] = {{10, 40, 10}, {81, 0, 81}, {82, 0, 81}, {200, 17, 81}, {0, 100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tiles << " tiles + " << c.extra);
        std::fill(std::begin(MapTileSheet), std::end(MapTileSheet), uint8_t(0xEE));
        // A count that no case expects, so the loader must write the new one even when it is 0.
        MapTileCount = 999;
        WriteFile("VK_BACK.TIL", SheetBytes(c.tiles, c.extra));
        uint8_t* store = MapTileSheet;
        SetMemoryLimit(1);   // loading into the store must not allocate
        EXPECT_EQ(LoadTileSheet("VK_BACK.TIL", store, MapSheetTiles), c.loaded);
        // Set back before the ASSERT below, which can leave the test early.
        SetMemoryLimit(0);
        EXPECT_EQ(store, MapTileSheet);
        EXPECT_EQ(MapTileCount, c.loaded);
        // Slots past the loaded tiles must still hold the 0xEE fill; no loaded tile has that
        // value.
        for (int n = 0; n < MapSheetTiles; ++n)
            ASSERT_EQ(MapTileSheet[256 * n + 100], n < c.loaded ? n + 1 : 0xEE) << "tile " << n;
    }
}

TEST_F(TileSheetFiles, MessagesThatEndTheProgram) {
    struct Case { const char* name; int64_t bytes; const char* output; };
    // Size -1 means that no file is made. Sizes round down to whole tiles: 255 bytes ask for 0,
    // and 300 * 256 + 9 for 76800. 256 tiles is one above the limit, so 65536 bytes are already
    // refused.
    const Case cases[] = {
        {"VK_WEAP.TIL", -1, "Cannot find file: VK_WEAP.TIL\n"},
        {"VK_PUps.TIL", 0, "Out of memory error loading VK_PUps.TIL\nTryed to allocate 0 bytes\n"},
        {"SHORT.TIL", 255, "Out of memory error loading SHORT.TIL\nTryed to allocate 0 bytes\n"},
        {"BIG.TIL", 256 * 256, "Out of memory error loading BIG.TIL\nTryed to allocate 65536 bytes\n"},
        {"BIGGER.TIL", 300 * 256 + 9, "Out of memory error loading BIGGER.TIL\nTryed to allocate 76800 bytes\n"},
        // n * 256 beyond 32 bits is written as it is, not wrapped to 256.
        {"HUGE.TIL", (int64_t(1) << 32) + 256,
         "Out of memory error loading HUGE.TIL\nTryed to allocate 4294967552 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes >= 0) {
            WriteFile(c.name, "");
            std::filesystem::resize_file(c.name, uintmax_t(c.bytes));   // sparse: no disk is used
        }
        EXPECT_EQ(OutputOfFailedLoad(c.name), c.output);
        std::filesystem::remove(c.name);
    }
}

// The loader's decisions over the file size alone: what an allocated sheet and a caller's
// store take, and the refusals in the order the messages come.
TEST(PlanTileSheet, TilesTakenAndRefusals) {
    struct Case {
        int64_t size;
        bool allocated;
        uint16_t capacity, needed;
        SheetProblem problem;
        uint16_t tiles;
        // The file's whole tiles times 256, not cut to the capacity: 200 tiles for a store of 81
        // give 81 tiles but 51200 bytes.
        uint64_t bytes;
    };
    // A size of 6 * 256 + 255 makes 6 tiles, fewer than the 7 needed, and the plan still reports
    // those 6. A sheet too large to allocate reports 0 tiles but keeps its bytes.
    const Case cases[] = {
        {2600, true, 255, 0, SheetProblem::None, 10, 2560},
        {255, true, 255, 0, SheetProblem::NothingToAllocate, 0, 0},
        {0, true, 255, 7, SheetProblem::NothingToAllocate, 0, 0},   // empty before too few
        {-1, true, 255, 0, SheetProblem::NothingToAllocate, 0, 0},
        {65280, true, 255, 0, SheetProblem::None, 255, 65280},
        {65536, true, 255, 0, SheetProblem::TooLargeToAllocate, 0, 65536},
        {int64_t(1) << 40, true, 255, 0, SheetProblem::TooLargeToAllocate, 0, uint64_t(1) << 40},
        {6 * 256 + 255, true, 255, 7, SheetProblem::TooFewTiles, 6, 1536},
        {7 * 256, true, 255, 7, SheetProblem::None, 7, 1792},
        {200 * 256, false, 81, 0, SheetProblem::None, 81, 51200},
        {0, false, 81, 0, SheetProblem::None, 0, 0},
        {int64_t(1) << 40, false, 81, 0, SheetProblem::None, 81, uint64_t(1) << 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << (c.allocated ? " allocated" : " store") << " needs " << c.needed);
        const SheetPlan plan = PlanTileSheet(c.size, c.allocated, c.capacity, c.needed);
        EXPECT_EQ(plan.problem, c.problem);
        EXPECT_EQ(plan.tiles, c.tiles);
        EXPECT_EQ(plan.bytes, c.bytes);
    }
}
