// tools/assetbuild/sound.cpp -- the sound effects' synthesiser: a short text describing
// layers of waveforms with pitch slides, noise and envelopes, to a 16-bit mono WAV file
// at 48,000 frames per second.
//
// The waves are band-limited (rendered at 8 times the rate with smoothed steps, then
// filtered down), the DC is filtered out, and every sound is set to the loudness of its
// class. What the file holds is measured and printed: its loudness, peak, DC offset and
// false tones (against a cleaner render at 32 times the rate); the build fails where a
// peak reaches -1 dBFS, the DC reaches 16 LSB or false tones come within 40 dB.
//
// Source text, one setting a line, "#" starts a comment:
//   class shot|pickup|explosion|machinery
//                              which loudness the sound is set to (required)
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
#include <cstdio>
#include <iterator>
#include <numbers>
#include <span>

#include "formats/wav.h"
#include "tools/assetbuild/parse.h"
#include "tools/assetbuild/soundcheck.h"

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
    std::string className;   // shot, pickup, explosion or machinery
    bool loop = false;
    double blend = 0.05;
    std::vector<Layer> layers;
};

// The loudness each class of effect is set to (the loudest 400 ms, in LUFS).
struct ClassTarget {
    const char* name;
    double loudness;
};
constexpr ClassTarget ClassTargets[] = {
    {"shot", -17.0},
    {"pickup", -19.0},
    {"explosion", -15.0},
    {"machinery", -21.0},
};
static_assert(std::size(ClassTargets) == 4, "one row per class");

constexpr double LoudestPeakDb = -1.0;     // no sample reaches this
constexpr double LargestDcLsb = 16.0;      // the mean stays within this
constexpr double LeastFalseToneDb = 40.0;  // false tones at least this far below the signal

Description Parse(const SourceText& source, bool needsClass = true) {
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
        if (key == "class") {
            args(1, 1);
            bool known = false;
            for (const ClassTarget& c : ClassTargets) known = known || w[1] == c.name;
            if (!known) Fail(Where(source, i), "unknown class \"" + w[1] + "\" (shot, pickup, explosion, machinery)");
            d.className = w[1];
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
    if (needsClass && d.className.empty()) Fail(source.path, "a sound names its class (shot, pickup, explosion or machinery)");
    for (const Layer& l : d.layers)
        if (l.Length() <= 0) Fail(Where(source, l.line), "the layer lasts no time: give it attack, hold or decay");
    return d;
}

//-----------------------------------------------------------------------------
// Rendering
//-----------------------------------------------------------------------------
// The layers are rendered at `Oversample` times the file's rate, with every step of a
// square, saw or noise wave smoothed by a band-limited step (polyBLEP), and brought down
// to the file's rate by a long low-pass filter, so that almost nothing folds back below
// 20 kHz. The false tones are measured against a render at `CheckOversample` times the
// rate, brought down in two stages.
constexpr int Oversample = 8;
constexpr int CheckOversample = 32;

// The correction of a step of 2 at phase 0 (from -1 to +1) for a wave at phase t that
// moves dt a frame: nonzero only within a frame of the step.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        const double x = t / dt;
        return x + x - x * x - 1;
    }
    if (t > 1 - dt) {
        const double x = (t - 1) / dt;
        return x * x + x + x + 1;
    }
    return 0;
}

double Wrapped(double phase) {
    return phase - std::floor(phase);
}

// One noise value from the generator's state, -1 .. 1.
double NextNoise(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return double(state) / 2147483648.0 - 1;
}

// Adds one layer into the mix, which runs at `rate` frames per second.
void Render(const Layer& l, std::vector<double>& mix, uint32_t seed, double rate) {
    const size_t from = size_t(std::lround(l.start * rate));
    const size_t frames = size_t(std::lround(l.Length() * rate));
    const double gateStep = 1 / (0.001 * rate);   // a rest closes and opens over 1 ms
    double phase = 0, filtered = 0;
    double gate = !l.notes.empty() && l.notes[0] <= 0 ? 0 : 1;
    double lastPitch = l.pitchStart;   // the note a rest closes over
    uint32_t noise = seed;
    double previous = NextNoise(noise), current = NextNoise(noise), next = NextNoise(noise);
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
        if (pitch <= 0) {
            // A rest: the wave closes, then starts again from the start of its period.
            gate = std::max(0.0, gate - gateStep);
            if (gate == 0) {
                phase = 0;
                filtered = 0;
                continue;
            }
            pitch = lastPitch;
        } else {
            gate = std::min(1.0, gate + gateStep);
            lastPitch = pitch;
        }
        const double dt = pitch / rate;
        const double before = phase;
        phase = Wrapped(phase + dt);
        double v = 0;
        switch (l.wave) {
        case Wave::Square: {
            // Without its mean, so a narrow pulse does not push the speaker off centre;
            // the longer side then reaches full scale.
            const double naive = phase < l.duty ? 1.0 : -1.0;
            const double smooth = naive + PolyBlep(phase, dt) - PolyBlep(Wrapped(phase - l.duty + 1), dt);
            v = (smooth - (2 * l.duty - 1)) / (2 * std::max(l.duty, 1 - l.duty));
            break;
        }
        case Wave::Saw: v = 2 * phase - 1 - PolyBlep(phase, dt); break;
        case Wave::Triangle: v = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; break;
        case Wave::Sine: v = std::sin(2 * std::numbers::pi * phase); break;
        case Wave::Noise:
            if (phase < before) {   // a new value each period
                previous = current;
                current = next;
                next = NextNoise(noise);
            }
            v = current;
            if (phase < dt) v += (current - previous) / 2 * PolyBlep(phase, dt);
            else if (phase > 1 - dt) v += (next - current) / 2 * PolyBlep(phase, dt);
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
        mix[from + i] += v * envelope * gate * l.volume;
    }
}

// The modified Bessel function I0, for the Kaiser window.
double BesselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// A linear-phase low-pass filter of `taps` (odd) coefficients, cut-off a fraction of the
// rate, Kaiser window for about 100 dB of stop band.
std::vector<double> LowPass(int taps, double cutoff) {
    constexpr double Beta = 10.06;
    std::vector<double> h(static_cast<size_t>(taps));
    const int middle = taps / 2;
    double sum = 0;
    for (int k = 0; k < taps; ++k) {
        const double n = k - middle;
        const double sinc = n == 0 ? 2 * cutoff : std::sin(2 * std::numbers::pi * cutoff * n) / (std::numbers::pi * n);
        const double r = n / middle;
        h[size_t(k)] = sinc * BesselI0(Beta * std::sqrt(std::max(0.0, 1 - r * r))) / BesselI0(Beta);
        sum += h[size_t(k)];
    }
    for (double& c : h) c /= sum;
    return h;
}

// Every factor-th frame of x low-passed by h, centred (no delay).
std::vector<double> Decimate(const std::vector<double>& x, int factor, const std::vector<double>& h) {
    const long middle = long(h.size() / 2);
    std::vector<double> y((x.size() + size_t(factor) - 1) / size_t(factor));
    for (size_t i = 0; i < y.size(); ++i) {
        const long centre = long(i) * factor;
        double sum = 0;
        const long lo = std::max(0L, centre - middle), hi = std::min(long(x.size()) - 1, centre + middle);
        for (long j = lo; j <= hi; ++j) sum += h[size_t(j - centre + middle)] * x[size_t(j)];
        y[i] = sum;
    }
    return y;
}

// The description rendered at the file's rate through `oversample` (8 or 32).
std::vector<double> Synthesise(const Description& d, size_t frames, int oversample) {
    const double rate = double(WavMixRate) * oversample;
    std::vector<double> mix(frames * size_t(oversample), 0.0);
    uint32_t seed = 0x2545F491;
    for (const Layer& l : d.layers) Render(l, mix, seed += 0x9E3779B9, rate);
    // 384,000 to 48,000: pass to 20 kHz, stop from 24 kHz.
    static const std::vector<double> last = LowPass(641, 22000.0 / (WavMixRate * Oversample));
    if (oversample == CheckOversample) {
        // 1,536,000 to 384,000 first: flat to 24 kHz, stop from 270 kHz.
        static const std::vector<double> first = LowPass(65, 192000.0 / (WavMixRate * CheckOversample));
        mix = Decimate(mix, CheckOversample / Oversample, first);
    }
    return Decimate(mix, Oversample, last);
}

// A second-order high pass (Butterworth, 15 Hz) that takes the DC out; a loop is filtered
// as a circle (twice round, the second time kept), so its seam stays smooth.
void HighPass(std::vector<double>& x, bool circular) {
    const double w = 2 * std::numbers::pi * 15.0 / WavMixRate;
    const double alpha = std::sin(w) / (2 * std::numbers::sqrt2 / 2);
    const double a0 = 1 + alpha;
    const double b0 = (1 + std::cos(w)) / 2 / a0, b1 = -(1 + std::cos(w)) / a0, b2 = b0;
    const double a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int pass = circular ? 0 : 1; pass < 2; ++pass) {
        for (double& v : x) {
            const double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            if (pass == 1) v = out;
        }
    }
}

// A render finished as a file holds it: a loop's end blended into its start (the last
// `blend` frames fade out over the first ones as those fade in, keeping the power
// constant, so the sound ends where its start goes on), then the DC filtered out.
void Finish(const Description& d, std::vector<double>& mix) {
    if (d.loop) {
        const size_t blend = size_t(std::lround(d.blend * WavMixRate));
        const size_t frames = mix.size() - blend;
        for (size_t i = 0; i < blend; ++i) {
            const double in = std::sin(std::numbers::pi / 2 * double(i) / double(blend));
            const double out = std::cos(std::numbers::pi / 2 * double(i) / double(blend));
            mix[i] = mix[i] * in + mix[frames + i] * out;
        }
        mix.resize(frames);
    }
    HighPass(mix, d.loop);
}

}  // namespace

Bytes BuildSound(const SourceText& source) {
    const Description d = Parse(source);
    double length = 0;
    for (const Layer& l : d.layers) length = std::max(length, l.start + l.Length());
    // A sound that ends gets a short tail, where the filters settle.
    const double tail = d.loop ? 0 : 0.1;
    size_t frames = size_t(std::lround((length + tail) * WavMixRate));
    const size_t blend = d.loop ? size_t(std::lround(d.blend * WavMixRate)) : 0;
    if (d.loop && blend * 2 > frames) Fail(source.path, "a loop is at least twice as long as its blend");
    std::vector<double> mix = Synthesise(d, frames, Oversample);
    const double falseTones = FalseToneDb(mix, Synthesise(d, frames, CheckOversample));
    Finish(d, mix);
    frames = mix.size();
    // Set to the loudness of its class.
    double target = 0;
    for (const ClassTarget& c : ClassTargets)
        if (d.className == c.name) target = c.loudness;
    const double before = LoudestMomentary(mix);
    if (before <= -200) Fail(source.path, "the sound is silent");
    const double gain = std::pow(10.0, (target - before) / 20);
    std::vector<double> made(mix.size());
    Bytes out = WavHeader(uint32_t(frames * 2), 1, WavMixRate);
    for (size_t i = 0; i < mix.size(); ++i) {
        const long s = std::lround(std::clamp(mix[i] * gain, -1.0, 1.0) * 32767);
        made[i] = double(s) / 32767;
        out.push_back(uint8_t(s & 0xFF));
        out.push_back(uint8_t((s >> 8) & 0xFF));
    }
    // What the file holds, measured and checked.
    const double loudness = LoudestMomentary(made), shortTerm = LoudestShortTerm(made);
    const double peak = PeakDb(made), dc = DcLsb(made);
    char report[320];
    std::snprintf(report, sizeof report,
                  "%s: %s, loudness %.1f LUFS (class %.1f), short-term %.1f LUFS, peak %.1f dBFS, DC %.1f LSB, "
                  "false tones %.0f dB",
                  source.path.c_str(), d.className.c_str(), loudness, target, shortTerm, peak, dc, falseTones);
    std::printf("%s\n", report);
    if (peak >= LoudestPeakDb)
        Fail(source.path, "at its class's loudness the sound peaks at " + std::to_string(peak) + " dBFS (below -1 is wanted)");
    if (std::abs(dc) >= LargestDcLsb) Fail(source.path, "the sound's DC offset is " + std::to_string(dc) + " LSB");
    if (falseTones > -LeastFalseToneDb)
        Fail(source.path, "false tones only " + std::to_string(-falseTones) + " dB below the signal");
    return out;
}

void CheckSound(const SourceText& source, const Bytes& wav) {
    const Description d = Parse(source);
    WavSound sound;
    std::string problem;
    if (!DecodeWav(std::span<const uint8_t>(wav.data(), wav.size()), sound, problem)) Fail(source.path, problem);
    std::vector<double> made(sound.frames);
    for (size_t i = 0; i < made.size(); ++i) made[i] = double(sound.samples[i * 2]) / 32767;
    // The clean render finished as the builder finishes a sound, at the file's level.
    const size_t blend = d.loop ? size_t(std::lround(d.blend * WavMixRate)) : 0;
    std::vector<double> clean = Synthesise(d, made.size() + blend, CheckOversample);
    Finish(d, clean);
    double both = 0, own = 0;
    for (size_t i = 0; i < made.size(); ++i) {
        both += made[i] * clean[i];
        own += clean[i] * clean[i];
    }
    if (own > 0)
        for (double& v : clean) v *= both / own;
    std::printf("%s: loudness %.1f LUFS, short-term %.1f LUFS, peak %.1f dBFS, DC %.1f LSB, false tones %.0f dB\n",
                source.path.c_str(), LoudestMomentary(made), LoudestShortTerm(made), PeakDb(made), DcLsb(made),
                FalseToneDb(made, clean));
}

std::vector<double> RenderSoundLayers(const SourceText& source) {
    const Description d = Parse(source, false);
    if (d.loop) Fail(source.path, "a drum does not loop");
    double length = 0;
    for (const Layer& l : d.layers) length = std::max(length, l.start + l.Length());
    std::vector<double> mix = Synthesise(d, size_t(std::lround((length + 0.02) * WavMixRate)), Oversample);
    HighPass(mix, false);
    return mix;
}
