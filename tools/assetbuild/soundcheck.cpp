// tools/assetbuild/soundcheck.cpp -- loudness, peak, DC and false-tone measurements.
#include "tools/assetbuild/soundcheck.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

// Reduces sound signals to single figures: loudness, peak, mean offset, unwanted spectral energy,
// and how a stem stands within its mix. Loudness filters a padded copy of the signal and slides a
// window over running sums of its squares; the false-tone measure compares windowed spectra of two
// signals frame by frame. Nothing is kept between calls. Filter coefficients and window lengths
// all assume this rate, so signals must arrive at it.
constexpr double Rate = 48000;

// The K-weighting of BS.1770 at 48,000 per second: a high shelf, then a high pass.
std::vector<double> KWeighted(const std::vector<double>& x) {
    struct Biquad {
        double b0, b1, b2, a1, a2;
    };
    constexpr Biquad stages[2] = {
        {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585},
        {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621},
    };
    std::vector<double> y = x;
    for (const Biquad& s : stages) {
        // Each stage starts from rest and filters y in place, so the second stage works on the
        // first one's output. x1 has to take v before v is overwritten with the result.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : y) {
            const double out = s.b0 * v + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    return y;
}

double LoudestWindow(const std::vector<double>& signal, double seconds) {
    const size_t window = size_t(seconds * Rate);
    const size_t hop = size_t(0.01 * Rate);
    std::vector<double> padded = signal;
    // The zeros also make k at least one window long, so an empty signal still gets a window and
    // comes out as -200. They are added before filtering, so the filters' decay after the last
    // sample is measured too.
    padded.resize(signal.size() + window, 0.0);
    const std::vector<double> k = KWeighted(padded);
    // Running sums of squares.
    std::vector<double> sums(k.size() + 1, 0.0);
    for (size_t i = 0; i < k.size(); ++i) sums[i + 1] = sums[i] + k[i] * k[i];
    double loudest = 0;
    // sums[i] is the total of the first i squares, so one subtraction gives a window's energy. For
    // 0.4 s the window is 19,200 samples and the hop 480: samples 0 to 19,199, then 480 to 19,679.
    for (size_t end = window; end <= k.size(); end += hop)
        loudest = std::max(loudest, (sums[end] - sums[end - window]) / double(window));
    return loudest > 0 ? -0.691 + 10 * std::log10(loudest) : -200;
}

// Radix-2 transform in place, without scaling. The length must be a power of two.
void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // j is i with its bits reversed, counted up from the top bit: for n = 8, i = 1 gives j = 4 and
    // i = 3 gives j = 6. Testing i < j swaps each pair once; a second swap would undo the first.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * std::numbers::pi / double(len);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> t(1, 0);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * t;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                t *= w;
            }
        }
    }
}

// Energy per bin of the spectrum of 2,048 frames from `at` (past the end: silence).
std::vector<double> Spectrum(const std::vector<double>& x, size_t at, const std::vector<double>& window) {
    const size_t n = window.size();
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) a[i] = at + i < x.size() ? x[at + i] * window[i] : 0.0;
    Fft(a);
    std::vector<double> e(n / 2 + 1);
    // The input is real, so the bins above n / 2 mirror those below and are left out.
    for (size_t i = 0; i <= n / 2; ++i) e[i] = std::norm(a[i]);
    return e;
}

}  // namespace

double LoudestMomentary(const std::vector<double>& signal) {
    return LoudestWindow(signal, 0.4);
}

double LoudestShortTerm(const std::vector<double>& signal) {
    return LoudestWindow(signal, 3.0);
}

double PeakDb(const std::vector<double>& signal) {
    double peak = 0;
    for (double v : signal) peak = std::max(peak, std::abs(v));
    return peak > 0 ? 20 * std::log10(peak) : -200;
}

double DcLsb(const std::vector<double>& signal) {
    if (signal.empty()) return 0;
    double sum = 0;
    for (double v : signal) sum += v;
    return sum / double(signal.size()) * 32767;
}

double FalseToneDb(const std::vector<double>& made, const std::vector<double>& clean) {
    constexpr size_t N = 2048, Hop = 512;
    std::vector<double> window(N);
    for (size_t i = 0; i < N; ++i) {
        const double t = 2 * std::numbers::pi * double(i) / double(N - 1);
        window[i] = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    }
    const size_t length = std::max(made.size(), clean.size());
    struct Frame {
        double strongest;   // the strongest bin of clean
        double excess;      // the largest excess of made over clean
    };
    std::vector<Frame> frames;
    for (size_t at = 0; at < length; at += Hop) {
        const std::vector<double> m = Spectrum(made, at, window);
        const std::vector<double> c = Spectrum(clean, at, window);
        Frame f{0, 0};
        for (size_t b = 0; b < m.size(); ++b) {
            f.strongest = std::max(f.strongest, c[b]);
            // Energies are subtracted, not decibels. A bin with 3 in made and 1 in clean has an
            // excess of 2; against a strongest bin of 1,000 that is about -27 dB.
            if (m[b] > 2 * c[b]) f.excess = std::max(f.excess, m[b] - c[b]);
        }
        frames.push_back(f);
    }
    // The loudest frame must be known before any frame can be judged, hence the second pass.
    double loudest = 0;
    for (const Frame& f : frames) loudest = std::max(loudest, f.strongest);
    double worst = -200;
    for (const Frame& f : frames) {
        if (f.strongest <= 0 || f.strongest < loudest * 1e-4 || f.excess <= 0) continue;
        worst = std::max(worst, 10 * std::log10(f.excess / f.strongest));
    }
    return worst;
}

double EnergyShare(const StereoMix& mix, const StereoMix& stem) {
    double total = 0, part = 0;
    for (double v : mix.samples) total += v * v;
    for (double v : stem.samples) part += v * v;
    return total > 0 ? part / total : 0;
}

std::vector<size_t> Onsets(const StereoMix& stem) {
    constexpr size_t Block = 120;   // 2.5 ms
    std::vector<size_t> at;
    double before = 0;
    // -50 dB is 1e-5 in energy, times the 240 samples of a stereo block: 0.0024.
    const double floor = std::pow(10.0, -50 / 10.0) * Block * 2;
    for (size_t b = 0; (b + 1) * Block <= stem.Frames(); ++b) {
        double e = 0;
        for (size_t i = b * Block * 2; i < (b + 1) * Block * 2; ++i) e += stem.samples[i] * stem.samples[i];
        if (e > floor && e >= 4 * before) at.push_back(b * Block);
        before = e;
    }
    // A rise that goes on over a few blocks is one onset.
    std::vector<size_t> merged;
    // The distance is measured from the last onset kept, not the last one seen: after 360, an
    // onset at 480 is dropped and one at 960 is kept.
    for (size_t a : at)
        if (merged.empty() || a > merged.back() + 4 * Block) merged.push_back(a);
    return merged;
}

double MarginAt(const StereoMix& mix, const StereoMix& stem, size_t at) {
    const size_t end = std::min(mix.Frames(), std::min(stem.Frames(), at + 2400));
    double own = 0, rest = 0;
    for (size_t i = at * 2; i < end * 2; ++i) {
        own += stem.samples[i] * stem.samples[i];
        const double r = mix.samples[i] - stem.samples[i];
        rest += r * r;
    }
    // The rest is tested first, so a stretch where both are silent gives 200, not -200.
    if (rest <= 0) return 200;
    if (own <= 0) return -200;
    return 10 * std::log10(own / rest);
}
