// editor/history.cpp -- steps of changed cells, undone and redone, and the saved state.
//
// Every state of the level the history can reach has a number: the state after each step
// that changed the level is that step's serial, the state before the oldest step kept is
// baseSerial. Each step keeps the number of the state after it, so finding the current
// state never looks further than one step, however many steps there are. The saved
// state is remembered by its number, so going back to it by undo or redo makes the world
// saved again, and a saved state that was dropped (the oldest steps, or the steps undone
// when a new change came) never comes back.
//
// The changes of all steps lie in one queue, oldest first, and each step is a count of
// them: a step costs its changes and one small record, with no allocation of its own, and
// HistoryBytes() counts both. A step of the world's objects (editor/objects.h) keeps the
// objects before and after it in a queue of its own, in the same order; a step may change
// cells and objects both (a resize that drops the objects beyond the new size).
//
// A step that sets the level's size keeps it as two more changes, of cells beyond the
// grid's last (ColumnsCell and RowsCell: maxCol and maxRow before and after, which fit a
// byte as the grid's sizes do); undo and redo set the size as they set a cell.
#include "editor/history.h"

#include <algorithm>
#include <cassert>
#include <deque>
#include <vector>

#include "editor/objects.h"
#include "editor/world.h"

bool worldChanged;

namespace {
struct Change {
    uint16_t cell;   // row * 241 + column
    uint8_t before, after;
};
static_assert(sizeof(Change) == 4, "a change is a cell and two values");

// The level's size as two cells beyond the grid's last.
constexpr uint16_t ColumnsCell = 0xFFFE, RowsCell = 0xFFFF;
static_assert(GridSide * GridSide <= ColumnsCell, "the size's cells lie beyond the grid");
static_assert(GridSide - 1 <= 255, "a size fits a change's byte");
constexpr size_t SlotCells = size_t(RowsCell) + 1;   // every cell a change can name

bool SizeCell(uint16_t cell) {
    return cell >= ColumnsCell;
}

// Sets a cell, or the size, to one of a change's values.
void Apply(uint16_t cell, uint8_t value) {
    if (cell == ColumnsCell)
        maxCol = value;
    else if (cell == RowsCell)
        maxRow = value;
    else
        WorldGrid[cell] = value;
}

struct Step {
    uint64_t stateSerial;   // the number of the state after the step
    uint32_t changes;       // its changes, in the queue after those of the steps before it
    bool objects = false;   // it changed the objects too: the next of objectSteps
};

// The world's objects before and after a step of the objects, and where it shows.
struct ObjectsStep {
    LevelData before, after;
    ChangedCells where;
};
std::deque<ObjectsStep> objectSteps;   // those of every step of the objects kept, oldest first
size_t appliedObjects;                 // of the applied steps: objectSteps[0..appliedObjects)

std::deque<Change> changes;  // the changes of every step kept, oldest step first
std::deque<Step> steps;      // oldest first: steps[0..position) applied, the rest undone
size_t position;             // steps applied
size_t appliedChanges;       // the changes of the applied steps: changes[0..appliedChanges)
bool stepOpen;               // steps[position - 1] takes the next changes
uint64_t openSerial;         // open step: its serial, the state's number once it changes the level
uint64_t baseSerial;         // the number of the state before steps[0]
uint64_t nextSerial = 1;     // the number the next step gets
uint64_t savedSerial;        // the number of the state last loaded or saved
std::vector<int32_t> slotOfCell;   // open step: index of each cell's change within the step, -1 for none
size_t openLevelChanges;     // open step: its changes of level cells that are changes in net

// A cell of the level, 0..maxCol and 0..maxRow: one that is saved.
bool InLevel(uint16_t cell) {
    return cell % GridSide <= maxCol && cell / GridSide <= maxRow;
}

// The number of the state after the first `applied` steps.
uint64_t SerialAfter(size_t applied) {
    return applied == 0 ? baseSerial : steps[applied - 1].stateSerial;
}

uint64_t CurrentSerial() {
    return SerialAfter(position);
}

// worldChanged follows the state.
void Follow() {
    worldChanged = CurrentSerial() != savedSerial;
}

// The index of the last applied step's first change: its changes end where the applied
// ones end.
size_t FirstChangeOfLastApplied() {
    return appliedChanges - steps[position - 1].changes;
}

void ForgetOpenSlots() {
    if (!stepOpen || slotOfCell.empty()) return;
    for (size_t i = FirstChangeOfLastApplied(); i < appliedChanges; ++i) slotOfCell[changes[i].cell] = -1;
}

// The bytes of changes and step records held.
size_t BytesHeld() {
    size_t objectBytes = 0;
    for (const ObjectsStep& o : objectSteps)
        objectBytes += sizeof(ObjectsStep) + (o.before.ships.size() + o.after.ships.size()) * sizeof(DataShip) +
                       (o.before.powerUps.size() + o.after.powerUps.size()) * sizeof(DataPowerUp);
    return changes.size() * sizeof(Change) + steps.size() * sizeof(Step) + objectBytes;
}

// The oldest steps go while the history is over the budget; the open step stays.
void KeepWithinBudget() {
    while (BytesHeld() > HistoryBudgetBytes && position > 1) {
        const Step& oldest = steps.front();
        baseSerial = oldest.stateSerial;
        changes.erase(changes.begin(), changes.begin() + oldest.changes);
        appliedChanges -= oldest.changes;
        if (oldest.objects) {
            objectSteps.pop_front();
            --appliedObjects;
        }
        steps.pop_front();
        --position;
    }
}

void DropUndone() {
    steps.resize(position);
    changes.resize(appliedChanges);
    objectSteps.resize(appliedObjects);
}

ChangedCells CellsOf(size_t first, size_t end) {
    ChangedCells cells{GridSide, -1, GridSide, -1};
    int16_t colsBefore = maxCol, colsAfter = maxCol, rowsBefore = maxRow, rowsAfter = maxRow;
    for (size_t i = first; i < end; ++i) {
        const Change& c = changes[i];
        if (c.cell == ColumnsCell) {
            colsBefore = c.before;
            colsAfter = c.after;
        }
        if (c.cell == RowsCell) {
            rowsBefore = c.before;
            rowsAfter = c.after;
        }
        if (SizeCell(c.cell)) continue;
        const int16_t column = int16_t(c.cell % GridSide), row = int16_t(c.cell / GridSide);
        if (column < cells.firstColumn) cells.firstColumn = column;
        if (column > cells.lastColumn) cells.lastColumn = column;
        if (row < cells.firstRow) cells.firstRow = row;
        if (row > cells.lastRow) cells.lastRow = row;
    }
    if (colsBefore != colsAfter || rowsBefore != rowsAfter) {
        // A new size: the cells in one size and not the other.
        const bool both = colsBefore != colsAfter && rowsBefore != rowsAfter;
        const int16_t firstColumn = both || colsBefore == colsAfter ? 0 : int16_t(std::min(colsBefore, colsAfter) + 1);
        const int16_t firstRow = both || rowsBefore == rowsAfter ? 0 : int16_t(std::min(rowsBefore, rowsAfter) + 1);
        cells.firstColumn = std::min(cells.firstColumn, firstColumn);
        cells.firstRow = std::min(cells.firstRow, firstRow);
        cells.lastColumn = std::max(cells.lastColumn, std::max(colsBefore, colsAfter));
        cells.lastRow = std::max(cells.lastRow, std::max(rowsBefore, rowsAfter));
    }
    return cells;
}

// The cells of both (an empty one, first past last, adds nothing).
ChangedCells Together(const ChangedCells& a, const ChangedCells& b) {
    if (a.firstColumn > a.lastColumn) return b;
    if (b.firstColumn > b.lastColumn) return a;
    return {std::min(a.firstColumn, b.firstColumn), std::max(a.lastColumn, b.lastColumn),
            std::min(a.firstRow, b.firstRow), std::max(a.lastRow, b.lastRow)};
}
}  // namespace

void ClearHistory() {
    ForgetOpenSlots();
    stepOpen = false;
    steps.clear();
    changes.clear();
    objectSteps.clear();
    position = 0;
    appliedChanges = 0;
    appliedObjects = 0;
    baseSerial = nextSerial++;
    savedSerial = baseSerial;
    Follow();
}

void CloseStep() {
    if (!stepOpen) return;
    ForgetOpenSlots();
    stepOpen = false;
    // Cells stamped back to what they held are no change; a step of none is no step.
    const size_t first = FirstChangeOfLastApplied();
    size_t kept = first;
    for (size_t i = first; i < appliedChanges; ++i)
        if (changes[i].before != changes[i].after) changes[kept++] = changes[i];
    changes.resize(kept);
    appliedChanges = kept;
    Step& step = steps[position - 1];
    step.changes = uint32_t(kept - first);
    if (step.changes == 0 && !step.objects) {
        steps.pop_back();
        --position;
    }
    Follow();
}

namespace {
// Records that `cell` (a grid cell or a size cell) goes from `now` to `value` in the open
// step, opening one when none is open; `counts` when it is a change of the level (a cell
// of the level, or the size).
void OpenStep() {
    if (stepOpen) return;
    DropUndone();
    openSerial = nextSerial++;
    steps.push_back(Step{SerialAfter(position), 0});
    ++position;
    stepOpen = true;
    openLevelChanges = 0;
    if (slotOfCell.empty()) slotOfCell.assign(SlotCells, -1);
}

// The state after the open step: its own number once it changes the level in net (a cell
// of the level, the size or the objects), else the number of the state before it.
void FollowOpenStep() {
    Step& open = steps[position - 1];
    open.stateSerial = openLevelChanges > 0 || open.objects ? openSerial : SerialAfter(position - 1);
}

void Record(uint16_t cell, uint8_t now, uint8_t value, bool counts) {
    OpenStep();
    int32_t& slot = slotOfCell[size_t(cell)];
    const bool inLevel = counts;
    if (slot >= 0) {
        Change& change = changes[FirstChangeOfLastApplied() + size_t(slot)];
        if (inLevel && change.before != change.after) --openLevelChanges;
        if (inLevel && change.before != value) ++openLevelChanges;
        change.after = value;
    } else {
        slot = int32_t(steps[position - 1].changes);
        changes.push_back({cell, now, value});
        ++appliedChanges;
        ++steps[position - 1].changes;
        if (inLevel) ++openLevelChanges;
    }
    FollowOpenStep();
}
}  // namespace

void ChangeCell(int32_t cell, uint8_t value) {
    if (WorldGrid[cell] == value) return;
    Record(uint16_t(cell), WorldGrid[cell], value, InLevel(uint16_t(cell)));
    WorldGrid[cell] = value;
    KeepWithinBudget();
    Follow();
}

void ChangeLevelSize(int16_t columns, int16_t rows) {
    assert(columns >= 0 && columns < GridSide && rows >= 0 && rows < GridSide && "a size the grid holds");
    if (columns != maxCol) Record(ColumnsCell, uint8_t(maxCol), uint8_t(columns), true);
    if (rows != maxRow) Record(RowsCell, uint8_t(maxRow), uint8_t(rows), true);
    maxCol = columns;
    maxRow = rows;
    KeepWithinBudget();
    Follow();
}

void ChangeObjects(const LevelData& before, const LevelData& after, const ChangedCells& where) {
    CloseStep();
    DropUndone();
    steps.push_back(Step{nextSerial++, 0, true});
    objectSteps.push_back(ObjectsStep{before, after, where});
    ++position;
    ++appliedObjects;
    KeepWithinBudget();
    Follow();
}

void ChangeObjectsWithinStep(const LevelData& after) {
    if (WorldObjects == after) return;
    OpenStep();
    Step& open = steps[position - 1];
    if (open.objects) {
        objectSteps.back().after = after;
    } else {
        open.objects = true;
        objectSteps.push_back(ObjectsStep{WorldObjects, after, ChangedCells{GridSide, -1, GridSide, -1}});
        ++appliedObjects;
    }
    WorldObjects = after;
    FollowOpenStep();
    KeepWithinBudget();
    Follow();
}

void MarkWorldUnsaved() {
    CloseStep();
    savedSerial = 0;   // no state has the number 0
    Follow();
}

bool UndoStep(ChangedCells& changed) {
    CloseStep();
    if (position == 0) return false;
    const size_t first = FirstChangeOfLastApplied();
    for (size_t i = appliedChanges; i > first; --i) Apply(changes[i - 1].cell, changes[i - 1].before);
    changed = CellsOf(first, appliedChanges);
    if (steps[position - 1].objects) {
        const ObjectsStep& o = objectSteps[--appliedObjects];
        WorldObjects = o.before;
        changed = Together(changed, o.where);
    }
    appliedChanges = first;
    --position;
    Follow();
    return true;
}

bool RedoStep(ChangedCells& changed) {
    CloseStep();
    if (position == steps.size()) return false;
    const size_t first = appliedChanges, end = first + steps[position].changes;
    for (size_t i = first; i < end; ++i) Apply(changes[i].cell, changes[i].after);
    changed = CellsOf(first, end);
    if (steps[position].objects) {
        const ObjectsStep& o = objectSteps[appliedObjects++];
        WorldObjects = o.after;
        changed = Together(changed, o.where);
    }
    appliedChanges = end;
    ++position;
    Follow();
    return true;
}

void MarkWorldSaved() {
    CloseStep();
    savedSerial = CurrentSerial();
    Follow();
}

bool WorldHasUnsavedChanges() {
    return worldChanged;
}

size_t UndoSteps() {
    return position;
}

size_t RedoSteps() {
    return steps.size() - position;
}

size_t HistoryBytes() {
    return BytesHeld();
}
