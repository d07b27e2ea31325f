// tests/view/frame_bench.cpp -- the per-frame work of the view besides the map: the rotated
// sprite blit at the game's scales, projection of a full object table, and a whole
// DrawFrame on a busy screen.
#include <benchmark/benchmark.h>

#include <array>

#include "game/shell/mainloop.h"
#include "tests/view/view_fixture.h"

namespace {

std::array<uint8_t, 256> bitmap;   // a sprite with a transparent border

void SetUpBitmap() {
    for (int n = 0; n < 256; ++n)
        bitmap[size_t(n)] = (n % 16 == 0 || n < 16) ? 0 : uint8_t(n);
}

// One sprite turned by every angle in turn, at display scale 1 (halfSize 9..12) and at the
// largest scale of the game (halfSize up to 18).
void BM_DrawRotatedSprite(benchmark::State& state) {
    BuildSineTable();
    SetUpBitmap();
    viewtest::Frame frame;
    const int32_t scale = int32_t(state.range(0));
    Angle a = 0;
    for (auto _ : state) {
        const SpriteRef sprite{bitmap.data(), HalfSizeFor(a, scale), scale};
        DrawRotatedSprite(160, 100, a, sprite);
        a = uint8_t(a + 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DrawRotatedSprite)->Arg(65536)->Arg(98304);

// All 201 slots in use around the player.
void FillTable() {
    viewtest::ResetObjects();
    viewtest::UseBlankMap();
    SetUpBitmap();
    for (int slot = 0; slot < ObjectSlots; ++slot) {
        viewtest::PlaceObject(slot, (slot % 15 - 7) * 4096, (slot / 15 - 7) * 3072,
                              Angle(slot * 37));
        viewtest::Sprites[slot].bitmap = bitmap.data();
    }
}

void BM_ProjectObjects(benchmark::State& state) {
    FillTable();
    for (auto _ : state) {
        ProjectObjects();
        ObjectTable[0].heading = uint8_t(ObjectTable[0].heading + 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ProjectObjects);

// A frame of the head-up display and 200 sprites (the map renders nothing here).
void BM_DrawFrame(benchmark::State& state) {
    FillTable();
    viewtest::Frame frame;
    FrameTicks = 4;
    for (auto _ : state) {
        ProjectObjects();
        DrawFrame();
        ObjectTable[0].heading = uint8_t(ObjectTable[0].heading + 1);
    }
}
BENCHMARK(BM_DrawFrame);

}  // namespace

BENCHMARK_MAIN();
