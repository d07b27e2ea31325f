// editor/history.h -- the world's changes, for undo and redo, and whether the world
// differs from its file.
//
// A step is what one click stamp, one whole left-drag, one fill, one rectangle or one
// resize changed: every grid cell whose value it changed (and a resize's size and the
// objects it dropped), with the value before and after (a cell stamped again and again in
// a drag counts once). Cells written with the value they held are no change. Undo takes the last step back, redo
// puts it back; a new change after undoing drops the steps undone. The oldest steps go
// when the history would hold more than HistoryBudgetBytes: 4 bytes a change (a resize's
// size is two) and 16 a step (a full 16 x 12 stamp a step: over 5,000 steps; one cell a
// step: over 200,000). A step's cost does not grow with the number of steps held.
//
// The world is saved in the state of the last load or save; undoing or redoing back to
// that state makes it saved again. Only the level's own cells (0..maxCol, 0..maxRow)
// count: cells beyond it are not saved, so changing them is no unsaved change (it is a
// step to undo all the same). worldChanged (editor/world.h) follows this after every call.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t HistoryBudgetBytes = 4u << 20;

// The cells a step changed, as columns and rows of the grid (inclusive).
struct ChangedCells {
    int16_t firstColumn, lastColumn, firstRow, lastRow;
};

// A new history: nothing to undo or redo, and the world as it is now is saved (a load).
void ClearHistory();

// Ends the step being recorded; the next change opens a new one.
void CloseStep();

// Sets grid cell `cell` (row * 241 + column) to value within the open step (opening one
// when none is open): a change when the value differs from what the cell holds.
void ChangeCell(int32_t cell, uint8_t value);

// Sets the level's size (maxCol, maxRow of editor/world.h) within the open step (opening
// one when none is open): a change of the level when it differs from the size the step
// started with. Undo and redo give the size back with the step's cells.
void ChangeLevelSize(int16_t columns, int16_t rows);

struct LevelData;

// Sets the world's objects (WorldObjects) to `after` within the open step (opening one when
// none is open): undo gives them back with the step's cells and size. A change of the
// level when they differ.
void ChangeObjectsWithinStep(const LevelData& after);

// A step of its own that changed the world's objects (editor/objects.h) from `before` to
// `after`, shown at `where`; undo puts `before` back, redo `after`. It is a change of the
// level.
void ChangeObjects(const LevelData& before, const LevelData& after, const ChangedCells& where);

// The world as it is now is not what its file holds (a load that left something out).
void MarkWorldUnsaved();

// Takes the last step back / puts the next undone step back, with the cells it changed
// (for a step that changed the level's size, with the cells between the two sizes).
// false when there is none.
bool UndoStep(ChangedCells& changed);
bool RedoStep(ChangedCells& changed);

// The world as it is now is what its file holds (a save).
void MarkWorldSaved();

// The level differs from the state of the last load or save: worldChanged.
bool WorldHasUnsavedChanges();

// Steps that can be undone and redone, and the bytes the history holds (its changes and
// step records; the blocks they lie in add under a tenth); for tests.
size_t UndoSteps();
size_t RedoSteps();
size_t HistoryBytes();
