// tests/editor/history_bench.cpp -- one step of the history of changes with many steps held
// already: a one-cell stamp closed as a step, inside the level and beyond it (cells that are
// not saved). The time of a step must not grow with the steps held (the argument).
#include <benchmark/benchmark.h>

#include <cstring>

#include "editor/history.h"
#include "editor/world.h"

namespace {
// A 20 x 15 level with `held` one-cell steps in its history, all at the cell given.
void Prepare(int32_t cell, int64_t held) {
    std::memset(WorldGrid, 255, sizeof WorldGrid);
    maxCol = 19;
    maxRow = 14;
    ClearHistory();
    for (int64_t k = 0; k < held; ++k) {
        ChangeCell(cell, uint8_t(k % 2));
        CloseStep();
    }
}

void StepsAt(benchmark::State& state, int32_t cell) {
    Prepare(cell, state.range(0));
    uint8_t value = 0;
    for (auto _ : state) {
        value = uint8_t(value == 7 ? 8 : 7);
        ChangeCell(cell, value);
        CloseStep();
        benchmark::DoNotOptimize(worldChanged);
    }
    state.counters["steps_held"] = double(UndoSteps());
}

void BM_StepInsideTheLevel(benchmark::State& state) {
    StepsAt(state, 3 * GridSide + 4);
}
void BM_StepBeyondTheLevel(benchmark::State& state) {
    StepsAt(state, 3 * GridSide + 30);   // column 30, beyond column 19
}
BENCHMARK(BM_StepInsideTheLevel)->Arg(1000)->Arg(120000);
BENCHMARK(BM_StepBeyondTheLevel)->Arg(1000)->Arg(120000);
}  // namespace

BENCHMARK_MAIN();
