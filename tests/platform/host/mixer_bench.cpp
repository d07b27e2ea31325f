// tests/platform/host/mixer_bench.cpp -- the mixer with every voice busy, and with the music
// and pitched voices: one tick of 200 frames per iteration. "core_share" is the part of one core the mix takes in real time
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

// The music's sequencer on all its channels (a tone held on each, with vibrato) beside
// every voice busy at another pitch than its sound's.
void BM_MixTickMusicAndPitchedVoices(benchmark::State& state) {
    MixerReset();
    WavSound sound;
    sound.frames = 48000;
    sound.samples.resize(size_t(sound.frames) * 2);
    for (size_t i = 0; i < sound.samples.size(); ++i) sound.samples[i] = int16_t((i * 7919) % 40000 - 20000);
    MixerPlay varied;
    varied.pitch = PitchOne * 103 / 100;
    for (int v = 0; v < MixVoices; ++v) MixerStart(&sound, GainOne / 4, GainOne / 4, true, varied);
    static MusicSong song;
    song = MusicSong{};
    song.framesPerRow = 6000;
    song.rows = 1000;
    song.loopRow = 0;
    MusicInstrument tone;
    tone.volume = 8192;
    tone.gainLeft = tone.gainRight = 23170;
    tone.sustain = 32768;
    tone.release = 100;
    tone.vibratoStep = 500000;
    tone.vibratoDepth = 600;
    for (int t = 0; t < MusicTables; ++t)
        for (uint32_t i = 0; i < MusicTableSize; ++i) tone.samples.push_back(int16_t((i * 16) - 16384));
    song.instruments.push_back(tone);
    for (int c = 0; c < MusicChannels; ++c) song.events.push_back(MusicEvent{0, uint8_t(c), 0, 100, 3, 40000000u + uint32_t(c) * 3000000u});
    MixerPlayMusic(&song);
    MixerSetMusicGain(GainOne / 2);
    int16_t out[FramesPerTick * 2];
    for (auto _ : state) {
        MixerMix(out, FramesPerTick);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FramesPerTick);
    state.counters["core_share"] = benchmark::Counter(double(state.iterations()) / 240.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixTickMusicAndPitchedVoices);
}  // namespace

BENCHMARK_MAIN();
