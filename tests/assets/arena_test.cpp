// tests/assets/arena_test.cpp -- level 2, the Arena, as built: a level in the writers'
// layout whose third line names its own data file, and a data file the game takes: the
// start inside the walls, turrets outside the two gates, ships inside, and the goal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/leveldata.h"
#include "formats/levelfile.h"
#include "tests/assets/data_files.h"

namespace {
// The cell of the map under a world position.
uint8_t CellUnder(const LevelText& level, int32_t posX, int32_t posY) {
    const int column = -posX / DataCellUnits, row = posY / DataCellUnits;
    return level.cells[size_t(row * (level.maxCol + 1) + column)];
}
constexpr uint8_t Floor = 3, Wall = 12, Gate = 29;
}  // namespace

TEST(Arena, TheLevelNamesItsOwnDataFileWhichPlacesTheStartShipsAndTurrets) {
    const Bytes bytes = ReadData("VEKTRO02.LEV");
    LevelText level;
    ASSERT_EQ(ReadLevelText(bytes, {241, 241, 241 * 241}, level), LevelProblem::None);
    EXPECT_EQ(level.dataName, "VEKTRO02.DAT");
    EXPECT_EQ(LevelTextOf(level), std::string(bytes.begin(), bytes.end())) << "the writers' layout";

    const Bytes dataBytes = ReadData("VEKTRO02.DAT");
    LevelData data;
    DataFault fault;
    ASSERT_TRUE(ReadLevelData(dataBytes, data, fault)) << fault.line << ": " << fault.what;
    EXPECT_EQ(LevelDataTextOf(data), std::string(dataBytes.begin(), dataBytes.end())) << "as the editor writes it";
    EXPECT_TRUE(data.goalShips);
    ASSERT_TRUE(data.hasStart);
    EXPECT_EQ(CellUnder(level, data.startX, data.startY), Floor);
    int turrets = 0, inside = 0;
    for (const DataShip& ship : data.ships) {
        const uint8_t under = CellUnder(level, ship.posX, ship.posY);
        if (ship.behaviour == DataTurret) {
            ++turrets;
            // Just outside a gate: the cell towards the arena is a gate.
            const int32_t towards = -ship.posX / DataCellUnits < 7 ? ship.posX - DataCellUnits : ship.posX + DataCellUnits;
            EXPECT_EQ(CellUnder(level, towards, ship.posY), Gate);
            EXPECT_EQ(under, 255);
        } else {
            ++inside;
            EXPECT_EQ(under, Floor);
        }
    }
    EXPECT_EQ(turrets, 2);
    EXPECT_GE(inside, 3);
    for (const DataPowerUp& p : data.powerUps) EXPECT_EQ(CellUnder(level, p.posX, p.posY), Floor);
    // The walls close the arena but for the gates.
    int walls = 0, gates = 0;
    for (uint8_t v : level.cells) {
        walls += v == Wall;
        gates += v == Gate;
    }
    EXPECT_EQ(gates, 4);
    EXPECT_EQ(walls, 2 * 12 + 2 * 10 - 4 - 4);
}
