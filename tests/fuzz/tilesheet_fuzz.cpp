// tests/fuzz/tilesheet_fuzz.cpp -- a tile sheet file of any bytes, as the game's loader takes
// it: into an allocated sheet and into a caller's store. The first input byte picks the
// store's capacity and the least number of tiles asked for; the rest is the file. What is
// taken is every whole tile that fits, byte for byte, and a refusal has its reason.
#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/tilesheet.h"
#include "game/view/tilesheet.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void CheckSheet(std::span<const uint8_t> file, bool allocated, uint16_t capacity, uint16_t needed) {
    const SheetPlan plan = PlanTileSheet(int64_t(file.size()), allocated, capacity, needed);
    const uint64_t whole = file.size() / TileBytes;
    FUZZ_CHECK(plan.bytes == whole * TileBytes);
    if (allocated && whole == 0) {
        FUZZ_CHECK(plan.problem == SheetProblem::NothingToAllocate);
        return;
    }
    if (allocated && whole > 255) {
        FUZZ_CHECK(plan.problem == SheetProblem::TooLargeToAllocate);
        return;
    }
    const uint64_t taken = allocated ? whole : std::min<uint64_t>(whole, capacity);
    FUZZ_CHECK(plan.tiles == taken);
    if (taken < needed) {
        FUZZ_CHECK(plan.problem == SheetProblem::TooFewTiles);
        return;
    }
    FUZZ_CHECK(plan.problem == SheetProblem::None);

    // The store holds exactly the tiles taken, with a guard after it that must stay.
    std::vector<uint8_t> store(size_t(plan.tiles) * TileBytes + 16, 0xEE);
    const uint32_t copied = ReadTileRecords(file, plan.tiles, store.data());
    FUZZ_CHECK(copied == uint32_t(plan.tiles) * TileBytes);
    FUZZ_CHECK(std::memcmp(store.data(), file.data(), copied) == 0);
    FUZZ_CHECK(std::all_of(store.end() - 16, store.end(), [](uint8_t b) { return b == 0xEE; }));

    // Written back, the tiles are the first whole tiles of the file.
    const std::span<const uint8_t> written = TileRecordsOf(store.data(), plan.tiles);
    FUZZ_CHECK(written.size() == copied);
    FUZZ_CHECK(TileCountOfSize(int64_t(written.size())) == plan.tiles);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint16_t capacity = uint16_t(data[0] & 0x7F) + 1;            // 1..128 tiles
    const uint16_t needed = (data[0] & 0x80) ? uint16_t(data[0] & 0x3F) : 0;
    const std::span<const uint8_t> file = FuzzBytes(data + 1, size - 1);
    CheckSheet(file, true, 255, needed);
    CheckSheet(file, false, capacity, needed);
    CheckSheet(file, false, MapSheetTiles, 0);
    return 0;
}
