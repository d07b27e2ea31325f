// tests/editor/tools_bench.cpp -- the flood fill of the largest level the editor holds:
// all 241 x 241 cells, one step of the history. A frame is 16.7 ms at 60 per second.
#include <benchmark/benchmark.h>

#include <cstring>

#include "editor/history.h"
#include "editor/tools.h"
#include "editor/world.h"

namespace {

void WholeGridLevel(uint8_t fill) {
    std::memset(WorldGrid, fill, sizeof WorldGrid);
    maxCol = GridSide - 1;
    maxRow = GridSide - 1;
    worldLoaded = true;
}

// Each iteration fills every cell with the brush's value, alternately 3 and 4, so every
// cell changes every time; the history starts afresh between iterations (not timed).
void BM_FloodFillWholeGrid(benchmark::State& state) {
    WholeGridLevel(255);
    brushWidth = brushHeight = 1;
    uint8_t value = 3;
    for (auto _ : state) {
        state.PauseTiming();
        ClearHistory();
        Brush[0] = value;
        state.ResumeTiming();
        benchmark::DoNotOptimize(FloodFill(120, 120));
        value = value == 3 ? 4 : 3;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * GridSide * GridSide);
}
BENCHMARK(BM_FloodFillWholeGrid)->Unit(benchmark::kMillisecond);

// The same with a 16 x 12 brush, the pattern's arithmetic on every cell.
void BM_FloodFillWholeGridPattern(benchmark::State& state) {
    WholeGridLevel(255);
    brushWidth = WindowColumns;
    brushHeight = WindowRows;
    uint8_t base = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearHistory();
        for (int k = 0; k < WindowColumns * WindowRows; ++k) Brush[k] = uint8_t((base + k) % 200);
        std::memset(WorldGrid, 255, sizeof WorldGrid);
        state.ResumeTiming();
        benchmark::DoNotOptimize(FloodFill(7, 9));
        base = uint8_t(base + 1);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * GridSide * GridSide);
}
BENCHMARK(BM_FloodFillWholeGridPattern)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
