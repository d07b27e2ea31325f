// tests/editor/history_test.cpp -- the history of the world's changes: steps, undo and
// redo, the saved state, the budget.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "editor/history.h"
#include "editor/objects.h"
#include "editor/world.h"

namespace {

class History : public testing::Test {
protected:
    void SetUp() override {
        std::memset(WorldGrid, 255, sizeof WorldGrid);
        maxCol = 19;
        maxRow = 14;
        ClearHistory();
    }
    static uint8_t Cell(int c, int r) { return WorldGrid[r * GridSide + c]; }
    static void Set(int c, int r, uint8_t v) { ChangeCell(r * GridSide + c, v); }
};

}  // namespace

// One step takes whatever it changed, however often; undo and redo give each state back.
TEST_F(History, AStepIsEverythingUntilItClosesAndUndoRedoGiveTheStatesBack) {
    Set(1, 1, 7);
    Set(1, 1, 8);   // the same cell again: one change, from 255 to 8
    Set(2, 1, 8);
    CloseStep();
    Set(3, 3, 9);
    CloseStep();
    EXPECT_EQ(UndoSteps(), 2u);
    EXPECT_EQ(HistoryBytes(), 3 * 4u + 2 * 16u) << "4 bytes a change, 16 a step";
    ChangedCells cells{};
    ASSERT_TRUE(UndoStep(cells));
    EXPECT_EQ(Cell(3, 3), 255);
    EXPECT_EQ(cells.firstColumn, 3);
    ASSERT_TRUE(UndoStep(cells));
    EXPECT_EQ(Cell(1, 1), 255);
    EXPECT_EQ(Cell(2, 1), 255);
    EXPECT_EQ(cells.firstColumn, 1);
    EXPECT_EQ(cells.lastColumn, 2);
    EXPECT_FALSE(UndoStep(cells)) << "nothing more";
    EXPECT_FALSE(worldChanged) << "back as loaded";
    ASSERT_TRUE(RedoStep(cells));
    EXPECT_EQ(Cell(1, 1), 8);
    EXPECT_TRUE(worldChanged);
    ASSERT_TRUE(RedoStep(cells));
    EXPECT_EQ(Cell(3, 3), 9);
    EXPECT_FALSE(RedoStep(cells));
}

// The saved state is saved again when undo or redo comes back to it; a change after an
// undo drops what was undone, and with it a saved state there.
TEST_F(History, TheSavedStateIsFoundAgainUntilItIsDropped) {
    ChangedCells cells{};
    Set(0, 0, 1);
    CloseStep();
    MarkWorldSaved();
    EXPECT_FALSE(worldChanged);
    Set(0, 0, 2);
    CloseStep();
    EXPECT_TRUE(worldChanged);
    UndoStep(cells);
    EXPECT_FALSE(worldChanged) << "undone back to the save";
    UndoStep(cells);
    EXPECT_TRUE(worldChanged);
    RedoStep(cells);
    EXPECT_FALSE(worldChanged) << "redone back to the save";
    UndoStep(cells);
    Set(5, 5, 3);   // drops the steps undone: the saved state is gone
    CloseStep();
    EXPECT_EQ(RedoSteps(), 0u);
    EXPECT_TRUE(worldChanged);
    UndoStep(cells);
    EXPECT_TRUE(worldChanged) << "back as loaded, which is not the state saved last";
    MarkWorldSaved();
    EXPECT_FALSE(worldChanged);
    RedoStep(cells);
    EXPECT_TRUE(worldChanged);
}

// Stamping values already there, or cells beyond the level only, is no unsaved change.
TEST_F(History, OnlyRealChangesOfTheLevelAreUnsaved) {
    Set(0, 0, 255);
    CloseStep();
    EXPECT_EQ(UndoSteps(), 0u) << "no change, no step";
    Set(30, 2, 5);   // beyond maxCol 19: not saved
    CloseStep();
    EXPECT_EQ(UndoSteps(), 1u) << "it can still be undone";
    EXPECT_FALSE(worldChanged);
    Set(4, 4, 5);
    Set(4, 4, 255);   // stamped back within the step
    EXPECT_FALSE(worldChanged);
    CloseStep();
    EXPECT_EQ(UndoSteps(), 1u) << "a step of no change in net is no step";
}

// More than a thousand full stamps are kept; beyond the budget the oldest go.
TEST_F(History, TheOldestStepsGoBeyondTheBudget) {
    maxCol = 240;
    maxRow = 240;
    constexpr int StampCells = 16 * 12;
    const size_t fit = HistoryBudgetBytes / (StampCells * 4 + 16);
    ASSERT_GE(fit, 1000u);
    for (size_t k = 0; k < fit + 10; ++k) {
        for (int j = 0; j < 12; ++j)
            for (int i = 0; i < 16; ++i) Set(i, j, uint8_t(k % 2));
        CloseStep();
    }
    EXPECT_LE(HistoryBytes(), HistoryBudgetBytes);
    EXPECT_GE(UndoSteps(), fit - 1);
    EXPECT_LT(UndoSteps(), fit + 10);
    ChangedCells cells{};
    while (UndoStep(cells)) {
    }
    EXPECT_NE(Cell(0, 0), 255) << "the oldest state kept, not the loaded one";
    EXPECT_TRUE(worldChanged) << "the loaded state is gone with the oldest steps";
}

//-----------------------------------------------------------------------------
// The level's edges, the changed box, what dropping undone steps gives back
//-----------------------------------------------------------------------------

// The level's last column and row are saved, the first ones beyond it are not, on both
// axes and at the grid's far corner.
TEST_F(History, TheLastColumnAndRowAreTheLevelAndTheNextOnesBeyondIt) {
    struct EdgeCase {
        int16_t maxCol, maxRow;
        int column, row;
        bool unsaved;
    };
    constexpr EdgeCase cases[] = {
        {19, 14, 19, 0, true},    // the last column
        {19, 14, 0, 14, true},    // the last row
        {19, 14, 19, 14, true},   // the last cell
        {19, 14, 20, 0, false},   // one column beyond
        {19, 14, 0, 15, false},   // one row beyond
        {19, 14, 20, 14, false},
        {19, 14, 19, 15, false},
        {19, 14, 0, 240, false},  // the grid's last row, far beyond
        {240, 240, 240, 240, true},
        {0, 0, 0, 0, true},
        {0, 0, 1, 0, false},
        {0, 0, 0, 1, false},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "level to (" << c.maxCol << ", " << c.maxRow << "), cell (" << c.column
                                        << ", " << c.row << ")");
        maxCol = c.maxCol;
        maxRow = c.maxRow;
        ClearHistory();
        Set(c.column, c.row, 3);
        EXPECT_EQ(worldChanged, c.unsaved) << "while the step is open";
        CloseStep();
        EXPECT_EQ(worldChanged, c.unsaved) << "once it is closed";
        EXPECT_EQ(UndoSteps(), 1u) << "a step to undo either way";
        ChangedCells cells{};
        ASSERT_TRUE(UndoStep(cells));
        EXPECT_FALSE(worldChanged);
        ASSERT_TRUE(RedoStep(cells));
        EXPECT_EQ(worldChanged, c.unsaved) << "redone";
        ASSERT_TRUE(UndoStep(cells));
        ClearHistory();
    }
}

// A step of cells beyond the level between two saved states is no change of the level:
// undoing it, or stamping beyond the level after a save, keeps the world saved.
TEST_F(History, CellsBeyondTheLevelNeverMakeItUnsaved) {
    Set(2, 2, 1);
    CloseStep();
    MarkWorldSaved();
    for (const auto& [column, row] : {std::pair{20, 3}, {3, 15}, {200, 200}, {240, 0}}) {
        Set(column, row, 9);
        EXPECT_FALSE(worldChanged) << column << ", " << row;
    }
    CloseStep();
    EXPECT_FALSE(worldChanged);
    ChangedCells cells{};
    ASSERT_TRUE(UndoStep(cells));
    EXPECT_FALSE(worldChanged) << "undoing the cells beyond";
    ASSERT_TRUE(UndoStep(cells));
    EXPECT_TRUE(worldChanged) << "undoing the level's own change";
    ASSERT_TRUE(RedoStep(cells));
    ASSERT_TRUE(RedoStep(cells));
    EXPECT_FALSE(worldChanged);
    // A step with a level cell among cells beyond it is a change.
    Set(21, 0, 4);
    Set(19, 14, 4);
    Set(22, 0, 4);
    CloseStep();
    EXPECT_TRUE(worldChanged);
}

// The box a step changed is the smallest holding all its cells, whatever order they were
// stamped in: the editor moves the view by it.
TEST_F(History, TheChangedBoxHoldsEveryCellOfTheStep) {
    struct BoxCase {
        const char* name;
        std::vector<std::pair<int, int>> cells;   // column, row, in stamp order
        ChangedCells box;
    };
    const BoxCase cases[] = {
        {"one cell", {{5, 7}}, {5, 5, 7, 7}},
        {"a row, right to left", {{9, 3}, {8, 3}, {7, 3}}, {7, 9, 3, 3}},
        {"a column, bottom up", {{4, 9}, {4, 8}, {4, 2}}, {4, 4, 2, 9}},
        {"the first row stamped last", {{3, 6}, {1, 8}, {6, 5}, {2, 1}}, {1, 6, 1, 8}},
        {"the first row stamped first", {{2, 1}, {3, 6}, {1, 8}, {6, 5}}, {1, 6, 1, 8}},
        {"the grid's corners", {{240, 240}, {0, 0}}, {0, 240, 0, 240}},
        {"row 0 in the middle", {{10, 4}, {11, 0}, {12, 4}}, {10, 12, 0, 4}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearHistory();
        for (const auto& [column, row] : c.cells) Set(column, row, 1);
        CloseStep();
        for (const bool redo : {false, true}) {
            ChangedCells box{};
            ASSERT_TRUE(redo ? RedoStep(box) : UndoStep(box));
            EXPECT_EQ(box.firstColumn, c.box.firstColumn) << (redo ? "redo" : "undo");
            EXPECT_EQ(box.lastColumn, c.box.lastColumn) << (redo ? "redo" : "undo");
            EXPECT_EQ(box.firstRow, c.box.firstRow) << (redo ? "redo" : "undo");
            EXPECT_EQ(box.lastRow, c.box.lastRow) << (redo ? "redo" : "undo");
        }
        for (const auto& [column, row] : c.cells) Set(column, row, 255);
        ClearHistory();
    }
}

// The bytes held are those of the steps kept: dropping undone steps, or cells stamped
// back within a step, gives theirs back, as if they had never been made.
TEST_F(History, DroppedStepsGiveBackTheirBytes) {
    const auto stampRow = [](int row, int cells, uint8_t value) {
        for (int c = 0; c < cells; ++c) Set(c, row, value);
        CloseStep();
    };
    stampRow(0, 10, 1);
    stampRow(1, 5, 1);
    const size_t two = HistoryBytes();
    stampRow(2, 12, 1);
    stampRow(3, 7, 1);
    const size_t four = HistoryBytes();
    EXPECT_GT(four, two);
    ChangedCells cells{};
    ASSERT_TRUE(UndoStep(cells));
    ASSERT_TRUE(UndoStep(cells));
    EXPECT_EQ(HistoryBytes(), four) << "undone steps are kept for redo";
    stampRow(4, 3, 1);   // drops the two undone steps
    EXPECT_EQ(RedoSteps(), 0u);
    const size_t kept = HistoryBytes();
    EXPECT_LT(kept, four);

    std::memset(WorldGrid, 255, sizeof WorldGrid);
    ClearHistory();
    EXPECT_EQ(HistoryBytes(), 0u) << "a load holds nothing";
    stampRow(0, 10, 1);
    stampRow(1, 5, 1);
    EXPECT_EQ(HistoryBytes(), two);
    stampRow(4, 3, 1);
    EXPECT_EQ(kept, HistoryBytes()) << "the same as a history that never had the undone steps";

    // Cells stamped back within a step hold nothing once it closes.
    const auto oneCellStep = [](bool withStampedBack) {
        std::memset(WorldGrid, 255, sizeof WorldGrid);
        ClearHistory();
        if (withStampedBack) {
            for (int c = 0; c < 8; ++c) Set(c, 9, 2);
            for (int c = 0; c < 8; ++c) Set(c, 9, 255);
        }
        Set(0, 10, 2);
        CloseStep();
        return HistoryBytes();
    };
    EXPECT_EQ(oneCellStep(true), oneCellStep(false));
    EXPECT_GT(oneCellStep(false), 0u);
}

// A save in the middle of a drag (Ctrl+S with the button held) saves the state reached;
// the rest of the drag is a change after it, and undoing it comes back to the save.
TEST_F(History, ASaveInTheMiddleOfAStepSavesTheStateReached) {
    Set(1, 1, 5);
    Set(2, 1, 5);
    MarkWorldSaved();   // the step is still being stamped
    EXPECT_FALSE(worldChanged);
    Set(3, 1, 5);       // the same drag goes on
    EXPECT_TRUE(worldChanged) << "a change after the save";
    Set(4, 1, 5);
    CloseStep();
    EXPECT_TRUE(worldChanged);
    ChangedCells cells{};
    ASSERT_TRUE(UndoStep(cells));
    EXPECT_FALSE(worldChanged) << "undone back to what was saved";
    EXPECT_EQ(Cell(2, 1), 5);
    EXPECT_EQ(Cell(3, 1), 255);
    ASSERT_TRUE(UndoStep(cells));
    EXPECT_TRUE(worldChanged);
    EXPECT_EQ(Cell(1, 1), 255);
    // A save in a drag that only goes on beyond the level stays saved.
    ASSERT_TRUE(RedoStep(cells));
    Set(1, 1, 6);
    MarkWorldSaved();
    Set(30, 1, 6);
    EXPECT_FALSE(worldChanged);
    CloseStep();
    EXPECT_FALSE(worldChanged);
}

namespace {
// Bytes of the heap in use, as the C library's allocator counts them; 0 when the allocator
// is not the C library's (a sanitizer's).
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
}  // namespace

// The budget counts what the history really holds: a million one-cell steps keep the heap
// within the budget and the blocks its records lie in (under a tenth more), not 76 bytes a change.
TEST_F(History, TheBudgetBoundsTheMemoryReallyHeld) {
    {
        const size_t before = HeapInUse();
        std::vector<char> probe(1u << 20, 1);
        if (HeapInUse() < before + probe.size()) GTEST_SKIP() << "the heap is not the C library's here";
    }
    maxCol = 240;
    maxRow = 240;
    Set(0, 0, 0);   // the first step allocates the open step's table of cells
    CloseStep();
    const size_t before = HeapInUse();
    const size_t steps = HistoryBudgetBytes / 4 + 1000;
    for (size_t k = 0; k < steps; ++k) {
        Set(0, 0, uint8_t((k + 1) % 2));   // cell (0, 0) holds 0 before: each a change
        CloseStep();
    }
    EXPECT_LE(HistoryBytes(), HistoryBudgetBytes);
    EXPECT_GE(UndoSteps(), HistoryBudgetBytes / (4 + 16) - 1) << "every byte counted is one held";
    const size_t grown = HeapInUse() - before;
    EXPECT_LE(grown, HistoryBudgetBytes + HistoryBudgetBytes / 10) << "bytes held beyond the budget and its blocks";
}

// Steps that change only cells beyond the level keep the state they started from, however
// many there are and whether or not the oldest steps have gone: a save in between is
// found again by undo, the loaded state until it is dropped.
TEST_F(History, StepsBeyondTheLevelKeepTheStateBeforeThem) {
    ChangedCells cells{};
    Set(0, 0, 1);   // a change of the level
    CloseStep();
    MarkWorldSaved();
    for (int k = 0; k < 300; ++k) {
        Set(30, 3, uint8_t(k % 2));   // beyond maxCol 19; 255 before: each a change
        CloseStep();
        ASSERT_FALSE(worldChanged) << k;
    }
    Set(1, 1, 2);
    CloseStep();
    EXPECT_TRUE(worldChanged);
    UndoStep(cells);
    EXPECT_FALSE(worldChanged) << "back to the save over none of the steps beyond the level";
    for (int k = 0; k < 300; ++k) UndoStep(cells);
    EXPECT_FALSE(worldChanged) << "still the saved state";
    UndoStep(cells);
    EXPECT_TRUE(worldChanged) << "before the saved change";
    EXPECT_EQ(Cell(0, 0), 255);

    // The budget drops the oldest steps, the level's change among them: the states after
    // it keep their numbers, so the saved state is still found.
    SetUp();
    Set(0, 0, 1);
    CloseStep();
    MarkWorldSaved();
    const size_t beyond = HistoryBudgetBytes / (4 + 16) + 10;
    for (size_t k = 0; k < beyond; ++k) {
        Set(30, 3, uint8_t(k % 2));
        CloseStep();
    }
    EXPECT_FALSE(worldChanged);
    EXPECT_LT(UndoSteps(), beyond + 1) << "the oldest steps went";
    Set(2, 2, 9);
    CloseStep();
    EXPECT_TRUE(worldChanged);
    UndoStep(cells);
    EXPECT_FALSE(worldChanged);
    while (UndoStep(cells)) {
    }
    EXPECT_FALSE(worldChanged) << "the oldest state kept is the saved one";
    EXPECT_EQ(Cell(0, 0), 1);
}

// A step of the objects sits among the cells' steps: undo and redo put the objects before
// and after it back, in the order the steps were made; it is a change of the level, and
// going back to the saved state makes the world saved again.
TEST_F(History, StepsOfTheObjectsUndoAndRedoAmongTheCells) {
    WorldObjects = LevelData();
    Set(1, 1, 7);
    CloseStep();
    MarkWorldSaved();
    const LevelData before = WorldObjects;
    WorldObjects.ships.push_back(DataShip{-2048, 2048, 192, DataTurret, 0, 5});
    const LevelData withTurret = WorldObjects;
    ChangeObjects(before, WorldObjects, ChangedCells{0, 0, 0, 0});
    EXPECT_TRUE(WorldHasUnsavedChanges());
    Set(2, 2, 9);
    CloseStep();
    EXPECT_EQ(UndoSteps(), 3u);

    ChangedCells cells{};
    ASSERT_TRUE(UndoStep(cells));   // the cell
    EXPECT_EQ(Cell(2, 2), 255);
    EXPECT_EQ(WorldObjects, withTurret);
    ASSERT_TRUE(UndoStep(cells));   // the turret
    EXPECT_EQ(WorldObjects, before);
    EXPECT_EQ(cells.firstColumn, 0);
    EXPECT_FALSE(WorldHasUnsavedChanges()) << "back at the saved state";
    EXPECT_EQ(Cell(1, 1), 7);
    ASSERT_TRUE(RedoStep(cells));
    EXPECT_EQ(WorldObjects, withTurret);
    EXPECT_TRUE(WorldHasUnsavedChanges());

    // A new change after an undo drops the undone steps, those of the objects too.
    ASSERT_TRUE(UndoStep(cells));
    Set(3, 3, 4);
    CloseStep();
    EXPECT_EQ(RedoSteps(), 0u);
    EXPECT_FALSE(RedoStep(cells));
    EXPECT_EQ(WorldObjects, before);

    // A load that left the objects out: unsaved until saved.
    ClearHistory();
    EXPECT_FALSE(WorldHasUnsavedChanges());
    MarkWorldUnsaved();
    EXPECT_TRUE(WorldHasUnsavedChanges());
    MarkWorldSaved();
    EXPECT_FALSE(WorldHasUnsavedChanges());
}

// Objects changed within a step go with its cells and size: one undo gives back all of
// them, one redo takes them again; objects alone make a step too, and changing them back
// within the step is no change of the level.
TEST_F(History, ObjectsWithinAStepGoWithItsCellsAndSize) {
    WorldObjects = LevelData();
    WorldObjects.ships.push_back(DataShip{-2048, 2048, 192, DataIdle, 0, 5});
    WorldObjects.ships.push_back(DataShip{-18 * 4096 - 2048, 2048, 64, DataTurret, 1, 5});
    const LevelData before = WorldObjects;
    LevelData after = before;
    after.ships.pop_back();
    MarkWorldSaved();

    ChangeLevelSize(9, 14);
    ChangeObjectsWithinStep(after);
    EXPECT_EQ(WorldObjects, after);
    CloseStep();
    EXPECT_EQ(UndoSteps(), 1u);
    ChangedCells cells{};
    ASSERT_TRUE(UndoStep(cells));
    EXPECT_EQ(maxCol, 19);
    EXPECT_EQ(WorldObjects, before);
    EXPECT_EQ(cells.lastColumn, 19);
    EXPECT_FALSE(WorldHasUnsavedChanges());
    ASSERT_TRUE(RedoStep(cells));
    EXPECT_EQ(maxCol, 9);
    EXPECT_EQ(WorldObjects, after);
    EXPECT_TRUE(WorldHasUnsavedChanges());

    ClearHistory();
    ChangeObjectsWithinStep(before);   // objects alone
    CloseStep();
    EXPECT_EQ(UndoSteps(), 1u);
    EXPECT_TRUE(WorldHasUnsavedChanges());
    ASSERT_TRUE(UndoStep(cells));
    EXPECT_EQ(WorldObjects, after);
    EXPECT_FALSE(WorldHasUnsavedChanges());

    ClearHistory();
    Set(1, 1, 3);
    ChangeObjectsWithinStep(before);
    ChangeObjectsWithinStep(after);   // back as they were: the cell is the step's one change
    CloseStep();
    EXPECT_EQ(WorldObjects, after);
    ASSERT_TRUE(UndoStep(cells));
    EXPECT_EQ(Cell(1, 1), 255);
    EXPECT_EQ(WorldObjects, after);
    EXPECT_FALSE(WorldHasUnsavedChanges());
    ASSERT_TRUE(RedoStep(cells));
    EXPECT_EQ(WorldObjects, after);
}
