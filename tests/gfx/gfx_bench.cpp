// tests/gfx/gfx_bench.cpp -- the per-frame work of the game's renderer: clearing the back
// buffer, tiles into it, and the frame copy to the screen.
#include <benchmark/benchmark.h>

#include <vector>

#include "gfx/screen.h"
#include "platform/pc/video.h"

namespace {

std::vector<uint8_t> backBuffer(64400, 0);   // the game's back buffer
uint8_t tile[256];                           // a tile with a transparent border

void UseBackBuffer() {
    drawTarget = backBuffer.data();
    rowWidth = 320;
    for (int i = 0; i < 256; ++i) tile[i] = (i % 16 == 0 || i < 16) ? 0 : uint8_t(i);
}

void BM_ClearTarget(benchmark::State& state) {
    UseBackBuffer();
    uint8_t colour = 0;
    for (auto _ : state) {
        ClearTarget(colour++);
        benchmark::DoNotOptimize(backBuffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(BM_ClearTarget);

// A screenful of tiles: 20 x 12 of them, as the map renderer puts down.
void BM_PutTile(benchmark::State& state) {
    UseBackBuffer();
    for (auto _ : state) {
        for (int16_t y = 0; y < 192; y += 16)
            for (int16_t x = 0; x < 320; x += 16) PutTile(x, y, tile);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 240);
}
BENCHMARK(BM_PutTile);

void BM_PutTileTransparent(benchmark::State& state) {
    UseBackBuffer();
    for (auto _ : state) {
        for (int16_t y = 0; y < 192; y += 16)
            for (int16_t x = 0; x < 320; x += 16) PutTileTransparent(x, y, tile);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 240);
}
BENCHMARK(BM_PutTileTransparent);

void BM_CopyToScreen(benchmark::State& state) {
    SetGraphicsMode();
    UseBackBuffer();
    for (auto _ : state) {
        CopyToScreen();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
    SetTextMode();
}
BENCHMARK(BM_CopyToScreen);

}  // namespace

BENCHMARK_MAIN();
