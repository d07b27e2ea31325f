// editor/history.cpp -- steps of changed cells, undone and redone, and the saved state.
//
// Every state of the world the history can reach has a number: the state after each step
// is that step's serial, the state before the oldest step kept is baseSerial. The saved
// state is remembered by its number, so going back to it by undo or redo makes the world
// saved again, and a saved state that was dropped (the oldest steps, or the steps undone
// when a new change came) never comes back.
#include "editor/history.h"

#include <deque>
#include <vector>

#include "editor/world.h"

namespace {
struct Change {
    uint16_t cell;   // row * 241 + column
    uint8_t before, after;
};

struct Step {
    std::vector<Change> changes;   // in the order the cells were first changed
    uint64_t serial;               // the number of the state after the step
};

std::deque<Step> steps;      // oldest first: steps[0..position) applied, the rest undone
size_t position;             // steps applied
bool stepOpen;               // steps[position - 1] takes the next changes
uint64_t baseSerial;         // the number of the state before steps[0]
uint64_t nextSerial = 1;     // the number the next step gets
uint64_t savedSerial;        // the number of the state last loaded or saved
size_t changesHeld;          // changes in all steps
std::vector<int32_t> slotOfCell;   // open step: index of each cell's change, -1 for none

uint64_t SerialBefore(size_t applied) {
    return applied == 0 ? baseSerial : steps[applied - 1].serial;
}

// The number of the world's state; an open step that has so far changed nothing in net
// (cells stamped back) leaves the state before it.
uint64_t CurrentSerial() {
    if (stepOpen) {
        for (const Change& c : steps[position - 1].changes)
            if (c.before != c.after) return SerialBefore(position);
        return SerialBefore(position - 1);
    }
    return SerialBefore(position);
}

void ForgetOpenSlots() {
    if (!stepOpen || slotOfCell.empty()) return;
    for (const Change& c : steps[position - 1].changes) slotOfCell[c.cell] = -1;
}

// The oldest steps go while the changes are over the budget; the open step stays.
void KeepWithinBudget() {
    while (changesHeld * sizeof(Change) > HistoryBudgetBytes && position > 1) {
        changesHeld -= steps.front().changes.size();
        baseSerial = steps.front().serial;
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
    if (step.changes.empty()) {
        steps.pop_back();
        --position;
    }
}

void ChangeCell(int32_t cell, uint8_t value) {
    if (WorldGrid[cell] == value) return;
    if (!stepOpen) {
        DropUndone();
        steps.push_back(Step{{}, nextSerial++});
        ++position;
        stepOpen = true;
        if (slotOfCell.empty()) slotOfCell.assign(size_t(GridSide) * GridSide, -1);
    }
    Step& step = steps[position - 1];
    int32_t& slot = slotOfCell[size_t(cell)];
    if (slot >= 0) {
        step.changes[size_t(slot)].after = value;
    } else {
        slot = int32_t(step.changes.size());
        step.changes.push_back({uint16_t(cell), WorldGrid[cell], value});
        ++changesHeld;
    }
    WorldGrid[cell] = value;
    KeepWithinBudget();
}

bool UndoStep(ChangedCells& changed) {
    CloseStep();
    if (position == 0) return false;
    const Step& step = steps[--position];
    for (auto c = step.changes.rbegin(); c != step.changes.rend(); ++c) WorldGrid[c->cell] = c->before;
    changed = CellsOf(step);
    return true;
}

bool RedoStep(ChangedCells& changed) {
    CloseStep();
    if (position == steps.size()) return false;
    const Step& step = steps[position++];
    for (const Change& c : step.changes) WorldGrid[c.cell] = c.after;
    changed = CellsOf(step);
    return true;
}

void MarkWorldSaved() {
    CloseStep();
    savedSerial = CurrentSerial();
}

bool WorldHasUnsavedChanges() {
    return CurrentSerial() != savedSerial;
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
