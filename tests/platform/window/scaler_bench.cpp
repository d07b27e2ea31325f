// tests/platform/window/scaler_bench.cpp -- the processor path's scaler: one whole frame into the
// window's pixels at the sizes a window takes, per scaling mode.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/pc/video.h"
#include "platform/window/scaler.h"

namespace {
void BM_ScaleFrame(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const ScaleMode mode = ScaleMode(state.range(2));
    std::vector<uint8_t> frame(ScreenBytes);
    for (int i = 0; i < ScreenBytes; ++i) frame[size_t(i)] = uint8_t(i * 7 + i / 320);
    std::vector<uint32_t> colours(256);
    for (uint32_t i = 0; i < 256; ++i) colours[i] = i * 0x010203u;
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    ScaleLayout layout;
    MakeScaleLayout(width, height, mode, layout);
    for (auto _ : state) {
        int first = 0, end = 0;
        ScaleFrameRows(frame.data(), colours.data(), layout, out.data(), width, 0, ScreenHeight, first, end);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // At 60 frames a second, the share of one core the scaler takes.
    state.counters["core_pct_at_60fps"] =
        benchmark::Counter(double(state.iterations()) / 6000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ScaleFrame)
    ->ArgNames({"w", "h", "mode"})
    ->Args({960, 720, int(ScaleMode::Aspect)})
    ->Args({960, 720, int(ScaleMode::Nearest)})
    ->Args({960, 720, int(ScaleMode::Integer)})
    ->Args({1920, 1080, int(ScaleMode::Aspect)})
    ->Args({1920, 1080, int(ScaleMode::Integer)});
}  // namespace

BENCHMARK_MAIN();
