// formats/wav.cpp -- the WAV reader and writer's header.
#include "formats/wav.h"

#include <cmath>

namespace {

uint32_t Read16(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}

uint32_t Read32(std::span<const uint8_t> b, size_t at) {
    return Read16(b, at) | Read16(b, at + 2) << 16;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

bool IdIs(std::span<const uint8_t> b, size_t at, const char* id) {
    for (int i = 0; i < 4; ++i)
        if (b[at + size_t(i)] != uint8_t(id[i])) return false;
    return true;
}

// What the "fmt " chunk says.
struct WavFormat {
    uint32_t channels, rate, bits;
};

bool ReadFormat(std::span<const uint8_t> chunk, WavFormat& format, std::string& problem) {
    if (chunk.size() < 16) {
        problem = "its format chunk is too short";
        return false;
    }
    uint32_t tag = Read16(chunk, 0);
    if (tag == 0xFFFE) {   // WAVE_FORMAT_EXTENSIBLE: the real tag opens the sub-format
        if (chunk.size() < 26) {
            problem = "its extensible format chunk is too short";
            return false;
        }
        tag = Read16(chunk, 24);
    }
    format.channels = Read16(chunk, 2);
    format.rate = Read32(chunk, 4);
    const uint32_t blockAlign = Read16(chunk, 12);
    format.bits = Read16(chunk, 14);
    if (tag != 1) {
        problem = "it is not plain PCM (compressed or floating-point samples)";
        return false;
    }
    if (format.bits != 8 && format.bits != 16) {
        problem = "it has " + std::to_string(format.bits) + "-bit samples (8 or 16 are taken)";
        return false;
    }
    if (format.channels != 1 && format.channels != 2) {
        problem = "it has " + std::to_string(format.channels) + " channels (mono or stereo are taken)";
        return false;
    }
    if (format.rate < WavLowestRate || format.rate > WavHighestRate) {
        problem = "its rate of " + std::to_string(format.rate) + " per second is not one of 8000 to 192000";
        return false;
    }
    if (blockAlign != format.channels * format.bits / 8) {
        problem = "its format chunk does not add up (block size)";
        return false;
    }
    return true;
}

// One input sample as 16 bits.
int32_t SampleAt(std::span<const uint8_t> data, const WavFormat& f, uint64_t frame, uint32_t channel) {
    const uint32_t bytes = f.bits / 8;
    const size_t at = size_t((frame * f.channels + channel) * bytes);
    if (bytes == 1) return (int32_t(data[at]) - 128) * 256;
    return int32_t(int16_t(uint16_t(Read16(data, at))));
}

//-----------------------------------------------------------------------------
// Resampling
//-----------------------------------------------------------------------------
// A windowed-sinc resampler: each output frame is the sum of the input frames within 32
// samples of its place (at the lower of the two rates), weighted by a low-pass kernel
// that passes up to 42 % of that rate and stops from 50 % on by 80 dB (Kaiser window, beta
// 7.86), so the images of an upsampled sound and the aliases of a downsampled one are
// at least 80 dB down. The kernel is a table of 512 steps a sample, made with nothing but
// the four basic operations and the square root (exact in IEEE arithmetic), so that it is
// the same on every machine; the sums are integers.
constexpr int KernelHalfWidth = 32;          // samples at the lower rate, each side
constexpr int KernelSteps = 512;             // table entries a sample
constexpr double KernelCutoff = 0.46;        // cycles a sample at the lower rate
constexpr double KernelBeta = 7.86;

// sin(pi * y) by its series, after bringing y to -0.5 .. 0.5.
double SinPi(double y) {
    double whole = double(int64_t(y >= 0 ? y + 0.5 : y - 0.5));
    double r = y - whole;
    const bool odd = int64_t(whole) % 2 != 0;
    constexpr double pi = 3.14159265358979323846;
    const double x = r * pi, x2 = x * x;
    double term = x, sum = x;
    for (int k = 1; k < 12; ++k) {
        term *= -x2 / double((2 * k) * (2 * k + 1));
        sum += term;
    }
    return odd ? -sum : sum;
}

double BesselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 60; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// The kernel from 0 to KernelHalfWidth samples, in 2^30ths.
const std::vector<int32_t>& Kernel() {
    static const std::vector<int32_t> table = [] {
        std::vector<int32_t> t(size_t(KernelHalfWidth * KernelSteps + 2), 0);
        const double i0Beta = BesselI0(KernelBeta);
        for (int i = 0; i <= KernelHalfWidth * KernelSteps; ++i) {
            const double x = double(i) / KernelSteps;
            const double arg = 2 * KernelCutoff * x;
            constexpr double pi = 3.14159265358979323846;
            const double sinc = i == 0 ? 1.0 : SinPi(arg) / (pi * arg);
            const double r = x / KernelHalfWidth;
            const double window = BesselI0(KernelBeta * std::sqrt(1 - r * r)) / i0Beta;
            t[size_t(i)] = int32_t(2 * KernelCutoff * sinc * window * double(1 << 30) + (sinc >= 0 ? 0.5 : -0.5));
        }
        return t;
    }();
    return table;
}

// Resamples one channel of `inFrames` frames at `rate` to `outFrames` at the mix rate.
void Resample(std::span<const uint8_t> data, const WavFormat& f, uint64_t inFrames, uint32_t channel,
              uint64_t outFrames, WavSound& sound, uint32_t outChannel) {
    const std::vector<int32_t>& kernel = Kernel();
    // Distances in input samples are measured in 1/denominator of a kernel step.
    const int64_t wider = f.rate > WavMixRate ? f.rate : WavMixRate;
    const int64_t reach = int64_t(KernelHalfWidth) * wider / WavMixRate;   // input samples each side
    for (uint64_t i = 0; i < outFrames; ++i) {
        const uint64_t at = i * f.rate;   // the place in input frames, times WavMixRate
        const int64_t n = int64_t(at / WavMixRate);
        const int64_t r = int64_t(at % WavMixRate);
        int64_t sum = 0, weight = 0;
        for (int64_t j = n - reach; j <= n + reach + 1; ++j) {
            if (j < 0 || j >= int64_t(inFrames)) continue;
            // |j - (n + r / WavMixRate)| at the lower rate, in kernel steps: num / wider.
            int64_t num = ((j - n) * int64_t(WavMixRate) - r) * KernelSteps;
            if (num < 0) num = -num;
            const int64_t index = num / wider;
            if (index >= int64_t(KernelHalfWidth) * KernelSteps) continue;
            const int64_t rest = num % wider;
            const int64_t a = kernel[size_t(index)], b = kernel[size_t(index + 1)];
            const int64_t c = a + (b - a) * rest / wider;
            sum += c * SampleAt(data, f, uint64_t(j), channel);
            weight += c;
        }
        // Divided by the weights used, so a constant stays exactly that, ends included.
        int64_t v = weight > 0 ? (sum >= 0 ? (sum + weight / 2) / weight : (sum - weight / 2) / weight) : 0;
        if (v > 32767) v = 32767;
        if (v < -32768) v = -32768;
        sound.samples[size_t(i) * 2 + outChannel] = int16_t(v);
    }
}

}  // namespace

bool DecodeWav(std::span<const uint8_t> bytes, WavSound& sound, std::string& problem) {
    sound = {};
    if (bytes.size() < 12 || !IdIs(bytes, 0, "RIFF") || !IdIs(bytes, 8, "WAVE")) {
        problem = "it is not a WAV file";
        return false;
    }
    WavFormat format{};
    bool formatSeen = false;
    std::span<const uint8_t> data;
    bool dataSeen = false;
    size_t at = 12;
    while (at + 8 <= bytes.size() && !dataSeen) {
        const uint64_t size = Read32(bytes, at + 4);
        const size_t body = at + 8;
        // A data chunk whose size runs past the end (a recorder that never went back to
        // write it) holds what is there.
        const size_t available = bytes.size() - body;
        const size_t taken = size > available ? available : size_t(size);
        if (IdIs(bytes, at, "fmt ")) {
            if (size > available) {
                problem = "its format chunk is cut short";
                return false;
            }
            if (!ReadFormat(bytes.subspan(body, taken), format, problem)) return false;
            formatSeen = true;
        } else if (IdIs(bytes, at, "data")) {
            data = bytes.subspan(body, taken);
            dataSeen = true;
        }
        if (size > available) break;
        at = body + taken + (taken & 1);   // chunks are padded to an even size
    }
    if (!formatSeen) {
        problem = "it has no format chunk before its samples";
        return false;
    }
    if (!dataSeen) {
        problem = "it has no samples (no data chunk)";
        return false;
    }
    const uint64_t inFrames = data.size() / (format.channels * format.bits / 8);
    if (inFrames == 0) {
        problem = "it holds no samples";
        return false;
    }
    // The last output frame falls on or before the last input frame.
    const uint64_t outFrames = (inFrames - 1) * WavMixRate / format.rate + 1;
    if (outFrames > WavLongestFrames) {
        problem = "it is longer than 30 seconds";
        return false;
    }
    sound.frames = uint32_t(outFrames);
    sound.samples.resize(size_t(outFrames) * 2);
    if (format.rate == WavMixRate) {
        for (uint64_t i = 0; i < outFrames; ++i)
            for (uint32_t c = 0; c < 2; ++c)
                sound.samples[size_t(i) * 2 + c] = int16_t(SampleAt(data, format, i, format.channels == 2 ? c : 0));
        return true;
    }
    for (uint32_t c = 0; c < format.channels; ++c) Resample(data, format, inFrames, c, outFrames, sound, c);
    if (format.channels == 1)
        for (uint64_t i = 0; i < outFrames; ++i) sound.samples[size_t(i) * 2 + 1] = sound.samples[size_t(i) * 2];
    return true;
}

std::vector<uint8_t> WavHeader(uint32_t dataBytes, uint16_t channels, uint32_t rate) {
    std::vector<uint8_t> h;
    h.reserve(WavHeaderBytes);
    for (char c : std::string("RIFF")) h.push_back(uint8_t(c));
    Put32(h, 36 + dataBytes);
    for (char c : std::string("WAVEfmt ")) h.push_back(uint8_t(c));
    Put32(h, 16);
    Put16(h, 1);
    Put16(h, channels);
    Put32(h, rate);
    Put32(h, rate * channels * 2);
    Put16(h, uint32_t(channels) * 2);
    Put16(h, 16);
    for (char c : std::string("data")) h.push_back(uint8_t(c));
    Put32(h, dataBytes);
    return h;
}
