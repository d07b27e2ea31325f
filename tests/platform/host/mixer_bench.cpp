// tests/platform/host/mixer_bench.cpp -- the mixer with every voice busy: one tick of 200 frames
// per iteration. "core_share" is the part of one core the mix takes in real time
// (the time of one tick's mix over the tick's 1/240 s).
#include <benchmark/benchmark.h>

#include "platform/host/mixer.h"

namespace {
void BM_MixTickAllVoicesBusy(benchmark::State& state) {
    MixerReset();
    WavSound sound;
    sound.frames = 48000;
    sound.samples.resize(size_t(sound.frames) * 2);
    for (size_t i = 0; i < sound.samples.size(); ++i) sound.samples[i] = int16_t((i * 7919) % 40000 - 20000);
    // Loud enough together that the soft clip works on most samples.
    for (int v = 0; v < MixVoices; ++v) MixerStart(&sound, GainOne - v * 100, GainOne / 2 + v * 100, true);
    int16_t out[FramesPerTick * 2];
    for (auto _ : state) {
        MixerMix(out, FramesPerTick);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FramesPerTick);
    state.counters["core_share"] = benchmark::Counter(double(state.iterations()) / 240.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["busy_voices"] = double(MixerBusyVoices());
}
BENCHMARK(BM_MixTickAllVoicesBusy);
}  // namespace

BENCHMARK_MAIN();
