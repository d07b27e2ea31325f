// tests/fuzz/leveldata_fuzz.cpp -- the level data reader over any bytes. A file that is
// read gives objects within the table's limit, with every value in its range, and writes
// back to a text that reads to the same data and writes back to itself. A file that is
// refused names a line of the file and gives no objects.
#include <algorithm>
#include <string>

#include "formats/leveldata.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::span<const uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool InRange(int32_t units) {
    return units >= -MaxDataCell * DataCellUnits && units <= MaxDataCell * DataCellUnits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LevelData level;
    DataFault fault;
    if (!ReadLevelData(FuzzBytes(data, size), level, fault)) {
        const size_t lines = size_t(std::count(data, data + size, uint8_t('\n'))) +
                             size_t(std::count(data, data + size, uint8_t('\r'))) + 1;
        FUZZ_CHECK(fault.line >= 1 && size_t(fault.line) <= lines);
        FUZZ_CHECK(!fault.what.empty());
        FUZZ_CHECK(level == LevelData());
        return 0;
    }
    FUZZ_CHECK(DataObjectCount(level) <= MaxDataObjects);
    FUZZ_CHECK(InRange(level.startX) && InRange(level.startY));
    FUZZ_CHECK(!level.goalShips || !level.ships.empty());
    for (const DataShip& ship : level.ships) {
        FUZZ_CHECK(InRange(ship.posX) && InRange(ship.posY));
        FUZZ_CHECK(ship.behaviour >= DataIdle && ship.behaviour <= DataOrbitFirstShip);
        FUZZ_CHECK(ship.sprite < DataShipSprites);
    }
    for (const DataPowerUp& powerUp : level.powerUps) {
        FUZZ_CHECK(InRange(powerUp.posX) && InRange(powerUp.posY));
        FUZZ_CHECK(powerUp.kind == RandomPowerUp || (powerUp.kind >= 0 && powerUp.kind <= 6));
    }
    const std::string text = LevelDataTextOf(level);
    LevelData again;
    FUZZ_CHECK(ReadLevelData(BytesOf(text), again, fault));
    FUZZ_CHECK(again == level);
    FUZZ_CHECK(LevelDataTextOf(again) == text);
    return 0;
}
