// formats/wav.cpp -- the WAV reader and writer's header.
#include "formats/wav.h"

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
    for (uint64_t i = 0; i < outFrames; ++i) {
        // Position in input frames, 16 bits of fraction.
        const uint64_t pos = i * format.rate * 65536 / WavMixRate;
        const uint64_t whole = pos >> 16;
        const int32_t frac = int32_t(pos & 0xFFFF);
        const uint64_t next = whole + 1 < inFrames ? whole + 1 : whole;
        for (uint32_t c = 0; c < 2; ++c) {
            const uint32_t channel = format.channels == 2 ? c : 0;
            const int32_t a = SampleAt(data, format, whole, channel);
            const int32_t b = SampleAt(data, format, next, channel);
            const int64_t v = int64_t(a) * (65536 - frac) + int64_t(b) * frac;
            sound.samples[size_t(i) * 2 + c] = int16_t(v >> 16);
        }
    }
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
