// tools/assetbuild/sound.cpp -- the sound effects' synthesiser: a short text describing
// layers of waveforms with pitch slides, noise and envelopes, to a 16-bit mono WAV file
// at 48,000 frames per second.
//
// Source text, one setting a line, "#" starts a comment:
//   loop                       the sound plays over and over: its end is blended into its start
//   blend SECONDS              how long that blend is (default 0.05)
//   layer                      starts a layer; the lines below set it, the layers are added
//     wave square|saw|triangle|sine|noise
//     duty FRACTION            the square's high part (default 0.5)
//     pitch HZ [HZ]            the pitch at the layer's start and end, slid between them
//                              exponentially (for noise: how often a new random value is taken)
//     notes SECONDS HZ HZ ...  instead of a slide: one note after the other, each SECONDS long
//                              (0 is a rest)
//     vibrato HZ DEPTH         the pitch wavers by DEPTH (a fraction of it) HZ times a second
//     start SECONDS            the layer begins this long after the sound (default 0)
//     attack SECONDS           rises from silence (default 0)
//     hold SECONDS             stays at full volume
//     decay SECONDS            falls to silence, along a curve that fades fast and then slowly
//     volume FRACTION          its loudness, 1 is full scale (default 0.5)
//     lowpass HZ [HZ]          a gentle filter whose cut-off slides from the first to the second
// The sound lasts until its last layer ends.
#include "tools/assetbuild/assetbuild.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "formats/wav.h"
#include "tools/assetbuild/parse.h"

namespace {

enum class Wave { Square, Saw, Triangle, Sine, Noise };

struct Layer {
    Wave wave = Wave::Square;
    double duty = 0.5;
    double pitchStart = 440, pitchEnd = 440;
    double noteLength = 0;
    std::vector<double> notes;
    double vibratoRate = 0, vibratoDepth = 0;
    double start = 0, attack = 0, hold = 0, decay = 0;
    double volume = 0.5;
    double lowpassStart = 0, lowpassEnd = 0;   // 0: no filter
    size_t line = 0;
    double Length() const { return attack + hold + decay; }
};

struct Description {
    bool loop = false;
    double blend = 0.05;
    std::vector<Layer> layers;
};

double Number(const SourceText& source, size_t line, const std::string& word, double lowest, double highest) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !std::isfinite(v))
        Fail(Where(source, line), "\"" + word + "\" is not a number");
    if (v < lowest || v > highest)
        Fail(Where(source, line), word + " lies outside " + std::to_string(lowest) + " .. " + std::to_string(highest));
    return v;
}

Description Parse(const SourceText& source) {
    Description d;
    constexpr double Longest = 10.0;   // seconds
    for (size_t i = 0; i < source.lines.size(); ++i) {
        const std::vector<std::string> w = Words(WithoutComment(source.lines[i]));
        if (w.empty()) continue;
        const std::string& key = w[0];
        auto args = [&](size_t lo, size_t hi) {
            if (w.size() - 1 < lo || w.size() - 1 > hi) Fail(Where(source, i), key + " takes " + std::to_string(lo) +
                                                               (hi != lo ? " or more" : "") + " values");
        };
        auto num = [&](size_t k, double lo, double hi) { return Number(source, i, w[k], lo, hi); };
        if (key == "loop") {
            args(0, 0);
            d.loop = true;
            continue;
        }
        if (key == "blend") {
            args(1, 1);
            d.blend = num(1, 0.001, 1);
            continue;
        }
        if (key == "layer") {
            args(0, 0);
            d.layers.emplace_back();
            d.layers.back().line = i;
            continue;
        }
        if (d.layers.empty()) Fail(Where(source, i), key + " belongs to a layer: a \"layer\" line comes first");
        Layer& l = d.layers.back();
        if (key == "wave") {
            args(1, 1);
            const std::string& v = w[1];
            if (v == "square") l.wave = Wave::Square;
            else if (v == "saw") l.wave = Wave::Saw;
            else if (v == "triangle") l.wave = Wave::Triangle;
            else if (v == "sine") l.wave = Wave::Sine;
            else if (v == "noise") l.wave = Wave::Noise;
            else Fail(Where(source, i), "unknown wave \"" + v + "\" (square, saw, triangle, sine, noise)");
        } else if (key == "duty") {
            args(1, 1);
            l.duty = num(1, 0.01, 0.99);
        } else if (key == "pitch") {
            args(1, 2);
            l.pitchStart = num(1, 1, 24000);
            l.pitchEnd = w.size() > 2 ? num(2, 1, 24000) : l.pitchStart;
        } else if (key == "notes") {
            args(2, 64);
            l.noteLength = num(1, 0.001, Longest);
            l.notes.clear();
            for (size_t k = 2; k < w.size(); ++k) l.notes.push_back(num(k, 0, 24000));
        } else if (key == "vibrato") {
            args(2, 2);
            l.vibratoRate = num(1, 0, 100);
            l.vibratoDepth = num(2, 0, 1);
        } else if (key == "start") {
            args(1, 1);
            l.start = num(1, 0, Longest);
        } else if (key == "attack") {
            args(1, 1);
            l.attack = num(1, 0, Longest);
        } else if (key == "hold") {
            args(1, 1);
            l.hold = num(1, 0, Longest);
        } else if (key == "decay") {
            args(1, 1);
            l.decay = num(1, 0, Longest);
        } else if (key == "volume") {
            args(1, 1);
            l.volume = num(1, 0, 1);
        } else if (key == "lowpass") {
            args(1, 2);
            l.lowpassStart = num(1, 10, 24000);
            l.lowpassEnd = w.size() > 2 ? num(2, 10, 24000) : l.lowpassStart;
        } else {
            Fail(Where(source, i), "unknown setting \"" + key + "\"");
        }
    }
    if (d.layers.empty()) Fail(source.path, "a sound has at least one layer");
    for (const Layer& l : d.layers)
        if (l.Length() <= 0) Fail(Where(source, l.line), "the layer lasts no time: give it attack, hold or decay");
    return d;
}

// Adds one layer into the mix, from frame `from` on.
void Render(const Layer& l, std::vector<double>& mix, uint32_t seed) {
    const double rate = WavMixRate;
    const size_t from = size_t(std::lround(l.start * rate));
    const size_t frames = size_t(std::lround(l.Length() * rate));
    double phase = 0, filtered = 0, held = 0;
    uint32_t noise = seed;
    for (size_t i = 0; i < frames && from + i < mix.size(); ++i) {
        const double t = double(i) / rate;
        const double along = l.Length() > 0 ? t / l.Length() : 0;
        double pitch = l.pitchStart * std::pow(l.pitchEnd / l.pitchStart, along);
        if (!l.notes.empty()) {
            size_t n = size_t(t / l.noteLength);
            if (n >= l.notes.size()) n = l.notes.size() - 1;
            pitch = l.notes[n];
        }
        if (l.vibratoRate > 0)
            pitch *= 1 + l.vibratoDepth * std::sin(2 * std::numbers::pi * l.vibratoRate * t);
        const double before = phase;
        phase += pitch / rate;
        phase -= std::floor(phase);
        double v = 0;
        if (pitch <= 0) {
            // A rest: the wave starts again from the start of its period.
            phase = 0;
            filtered = 0;
            continue;
        }
        switch (l.wave) {
        case Wave::Square:
            // Without its mean, so a narrow pulse does not push the speaker off centre;
            // the longer side then reaches full scale.
            v = ((phase < l.duty ? 1.0 : -1.0) - (2 * l.duty - 1)) / (2 * std::max(l.duty, 1 - l.duty));
            break;
        case Wave::Saw: v = 2 * phase - 1; break;
        case Wave::Triangle: v = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; break;
        case Wave::Sine: v = std::sin(2 * std::numbers::pi * phase); break;
        case Wave::Noise:
            if (phase < before || i == 0) {   // a new value each period
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                held = double(noise) / 2147483648.0 - 1;
            }
            v = held;
            break;
        }
        if (l.lowpassStart > 0) {
            const double cutoff = l.lowpassStart * std::pow(l.lowpassEnd / l.lowpassStart, along);
            const double k = 1 - std::exp(-2 * std::numbers::pi * cutoff / rate);
            filtered += k * (v - filtered);
            v = filtered;
        }
        double envelope = 1;
        if (t < l.attack) {
            envelope = t / l.attack;
        } else if (t >= l.attack + l.hold && l.decay > 0) {
            const double fall = 1 - (t - l.attack - l.hold) / l.decay;
            envelope = fall * fall;
        }
        mix[from + i] += v * envelope * l.volume;
    }
}

}  // namespace

Bytes BuildSound(const SourceText& source) {
    const Description d = Parse(source);
    double length = 0;
    for (const Layer& l : d.layers) length = std::max(length, l.start + l.Length());
    size_t frames = size_t(std::lround(length * WavMixRate));
    const size_t blend = d.loop ? size_t(std::lround(d.blend * WavMixRate)) : 0;
    if (d.loop && blend * 2 > frames) Fail(source.path, "a loop is at least twice as long as its blend");
    std::vector<double> mix(frames, 0.0);
    uint32_t seed = 0x2545F491;
    for (const Layer& l : d.layers) Render(l, mix, seed += 0x9E3779B9);
    if (d.loop) {
        // The last `blend` frames fade out over the first ones as those fade in; the
        // sound then ends where its start goes on.
        frames -= blend;
        for (size_t i = 0; i < blend; ++i) {
            const double in = double(i) / double(blend);
            mix[i] = mix[i] * in + mix[frames + i] * (1 - in);
        }
        mix.resize(frames);
    }
    Bytes out = WavHeader(uint32_t(frames * 2), 1, WavMixRate);
    for (double v : mix) {
        const long s = std::lround(std::clamp(v, -1.0, 1.0) * 32767);
        out.push_back(uint8_t(s & 0xFF));
        out.push_back(uint8_t((s >> 8) & 0xFF));
    }
    return out;
}
