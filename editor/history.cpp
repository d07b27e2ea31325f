// editor/history.cpp -- steps of changed cells, undone and redone, and the saved state.
//
// Every state of the level the history can reach has a number: the state after each step
// that changed the level is that step's serial, the state before the oldest step kept is
// baseSerial. The saved
// state is remembered by its number, so going back to it by undo or redo makes the world
// saved again, and a saved state that was dropped (the oldest steps, or the steps undone
// when a new change came) never comes back.
#include "editor/history.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "editor/world.h"

bool worldChanged;

namespace {
struct Change {
    uint16_t cell;   // row * 241 + column
    uint8_t before, after;
};

struct Step {
    std::vector<Change> changes;   // in the order the cells were first changed
    uint64_t serial;               // the number of the state after the step
    bool changesLevel;             // closed: a cell of the level (one that is saved) changed
    bool resizes;                  // the step set the level's size
    int16_t colsBefore, rowsBefore, colsAfter, rowsAfter;   // maxCol, maxRow before and after it
};

std::deque<Step> steps;      // oldest first: steps[0..position) applied, the rest undone
size_t position;             // steps applied
bool stepOpen;               // steps[position - 1] takes the next changes
uint64_t baseSerial;         // the number of the state before steps[0]
uint64_t nextSerial = 1;     // the number the next step gets
uint64_t savedSerial;        // the number of the state last loaded or saved
size_t changesHeld;          // changes in all steps
std::vector<int32_t> slotOfCell;   // open step: index of each cell's change, -1 for none
size_t openLevelChanges;     // open step: its changes of level cells that are changes in net

// A cell of the level, 0..maxCol and 0..maxRow: one that is saved.
bool InLevel(uint16_t cell) {
    return cell % GridSide <= maxCol && cell / GridSide <= maxRow;
}

bool Resized(const Step& step) {
    return step.resizes && (step.colsBefore != step.colsAfter || step.rowsBefore != step.rowsAfter);
}

bool ChangesLevel(const Step& step) {
    if (Resized(step)) return true;
    for (const Change& c : step.changes)
        if (c.before != c.after && InLevel(c.cell)) return true;
    return false;
}

// The number of the state after the first `applied` steps. A step that changed no cell
// of the level (only cells beyond it, which are not saved, or none in net) leaves the
// number of the state before it.
uint64_t SerialAfter(size_t applied) {
    for (size_t i = applied; i > 0; --i) {
        const Step& step = steps[i - 1];
        const bool open = stepOpen && i == position;
        if (open ? openLevelChanges > 0 || Resized(step) : step.changesLevel) return step.serial;
    }
    return baseSerial;
}

uint64_t CurrentSerial() {
    return SerialAfter(position);
}

// worldChanged follows the state.
void Follow() {
    worldChanged = CurrentSerial() != savedSerial;
}

void ForgetOpenSlots() {
    if (!stepOpen || slotOfCell.empty()) return;
    for (const Change& c : steps[position - 1].changes) slotOfCell[c.cell] = -1;
}

// The oldest steps go while the changes are over the budget; the open step stays.
void KeepWithinBudget() {
    while (changesHeld * sizeof(Change) > HistoryBudgetBytes && position > 1) {
        changesHeld -= steps.front().changes.size();
        if (steps.front().changesLevel) baseSerial = steps.front().serial;
        steps.pop_front();
        --position;
    }
}

void DropUndone() {
    while (steps.size() > position) {
        changesHeld -= steps.back().changes.size();
        steps.pop_back();
    }
}

ChangedCells CellsOf(const Step& step) {
    ChangedCells cells{GridSide, -1, GridSide, -1};
    for (const Change& c : step.changes) {
        const int16_t column = int16_t(c.cell % GridSide), row = int16_t(c.cell / GridSide);
        if (column < cells.firstColumn) cells.firstColumn = column;
        if (column > cells.lastColumn) cells.lastColumn = column;
        if (row < cells.firstRow) cells.firstRow = row;
        if (row > cells.lastRow) cells.lastRow = row;
    }
    if (Resized(step)) {
        // The cells in one size and not the other.
        const int16_t cols = std::max(step.colsBefore, step.colsAfter), rows = std::max(step.rowsBefore, step.rowsAfter);
        const int16_t firstColumn = step.colsBefore == step.colsAfter ? 0 : int16_t(std::min(step.colsBefore, step.colsAfter) + 1);
        const int16_t firstRow = step.rowsBefore == step.rowsAfter ? 0 : int16_t(std::min(step.rowsBefore, step.rowsAfter) + 1);
        const bool both = step.colsBefore != step.colsAfter && step.rowsBefore != step.rowsAfter;
        cells.firstColumn = std::min(cells.firstColumn, both ? int16_t(0) : firstColumn);
        cells.firstRow = std::min(cells.firstRow, both ? int16_t(0) : firstRow);
        cells.lastColumn = std::max(cells.lastColumn, cols);
        cells.lastRow = std::max(cells.lastRow, rows);
    }
    return cells;
}
}  // namespace

void ClearHistory() {
    ForgetOpenSlots();
    stepOpen = false;
    steps.clear();
    position = 0;
    changesHeld = 0;
    baseSerial = nextSerial++;
    savedSerial = baseSerial;
    Follow();
}

void CloseStep() {
    if (!stepOpen) return;
    ForgetOpenSlots();
    stepOpen = false;
    // Cells stamped back to what they held are no change; a step of none is no step.
    Step& step = steps[position - 1];
    std::vector<Change> kept;
    for (const Change& c : step.changes)
        if (c.before != c.after) kept.push_back(c);
    changesHeld -= step.changes.size() - kept.size();
    step.changes = std::move(kept);
    step.changesLevel = ChangesLevel(step);
    if (step.changes.empty() && !Resized(step)) {
        steps.pop_back();
        --position;
    }
    Follow();
}

namespace {
// Opens a step for the next changes, unless one is open.
void OpenStep() {
    if (stepOpen) return;
    DropUndone();
    steps.push_back(Step{{}, nextSerial++, false, false, maxCol, maxRow, maxCol, maxRow});
    ++position;
    stepOpen = true;
    openLevelChanges = 0;
    if (slotOfCell.empty()) slotOfCell.assign(size_t(GridSide) * GridSide, -1);
}
}  // namespace

void ChangeLevelSize(int16_t columns, int16_t rows) {
    if (columns == maxCol && rows == maxRow) return;
    OpenStep();
    Step& step = steps[position - 1];
    step.resizes = true;
    step.colsAfter = columns;
    step.rowsAfter = rows;
    maxCol = columns;
    maxRow = rows;
    Follow();
}

void ChangeCell(int32_t cell, uint8_t value) {
    if (WorldGrid[cell] == value) return;
    OpenStep();
    Step& step = steps[position - 1];
    int32_t& slot = slotOfCell[size_t(cell)];
    const bool inLevel = InLevel(uint16_t(cell));
    if (slot >= 0) {
        Change& change = step.changes[size_t(slot)];
        if (inLevel && change.before != change.after) --openLevelChanges;
        if (inLevel && change.before != value) ++openLevelChanges;
        change.after = value;
    } else {
        slot = int32_t(step.changes.size());
        step.changes.push_back({uint16_t(cell), WorldGrid[cell], value});
        ++changesHeld;
        if (inLevel) ++openLevelChanges;
    }
    WorldGrid[cell] = value;
    KeepWithinBudget();
    Follow();
}

bool UndoStep(ChangedCells& changed) {
    CloseStep();
    if (position == 0) return false;
    const Step& step = steps[--position];
    for (auto c = step.changes.rbegin(); c != step.changes.rend(); ++c) WorldGrid[c->cell] = c->before;
    if (step.resizes) {
        maxCol = step.colsBefore;
        maxRow = step.rowsBefore;
    }
    changed = CellsOf(step);
    Follow();
    return true;
}

bool RedoStep(ChangedCells& changed) {
    CloseStep();
    if (position == steps.size()) return false;
    const Step& step = steps[position++];
    for (const Change& c : step.changes) WorldGrid[c.cell] = c.after;
    if (step.resizes) {
        maxCol = step.colsAfter;
        maxRow = step.rowsAfter;
    }
    changed = CellsOf(step);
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
    return changesHeld * sizeof(Change);
}
