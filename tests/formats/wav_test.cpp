// tests/formats/wav_test.cpp -- the WAV reader: what common editors write is taken and
// turned into 48,000 per second stereo; everything else is refused with its reason.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "formats/wav.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Builds WAV files in memory, byte by byte in little-endian order, and hands them to DecodeWav.
// Small helpers nest: samples and a format become chunks, and Wav wraps those in a RIFF file.
// Tables then list files that are taken, with their expected stereo samples, and files that are
// refused, with the exact message. Further tests measure the resampler's tones, try the limits at
// their bounds and compare WavHeader's output with a header written field by field.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Byte by byte: GCC 12 sees a false overflow in a range insert into an empty vector.
void PutId(Bytes& b, const char* id) {
    // Exactly four characters are copied, so "fmt " needs its trailing blank.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(id[i]));
}

// A chunk with its size; an odd one padded.
void PutChunk(Bytes& b, const char* id, const Bytes& body, bool pad = true) {
    PutId(b, id);
    // The size leaves out the pad byte, so a reader has to round an odd size up itself to find the
    // next chunk.
    Put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (pad && body.size() % 2 == 1) b.push_back(0);
}

// Makes the body of a format chunk. A blockAlign of 0 means the matching value is worked out; any
// other value is written as it is, which lets a case give a wrong one.
Bytes Format(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits, uint32_t blockAlign = 0) {
    Bytes f;
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * channels * bits / 8);
    Put16(f, blockAlign ? blockAlign : channels * bits / 8);
    Put16(f, bits);
    if (tag == 0xFFFE) {   // extensible: size, valid bits, channel mask, sub-format GUID
        // 22 is the number of bytes that follow: 2 for valid bits, 4 for the mask and 16 for the
        // GUID, which makes the whole body 40 bytes.
        Put16(f, 22);
        Put16(f, bits);
        // The mask is front left plus front right (1 + 2) for stereo, otherwise front centre (4).
        Put32(f, channels == 2 ? 3 : 4);
        // The GUID's first two bytes carry the format tag, 1 for PCM. The 14 after them are just 0
        // to 13, so the extensible case passes only if the reader goes by the tag.
        Put16(f, 1);
        for (int i = 0; i < 14; ++i) f.push_back(uint8_t(i));
    }
    return f;
}

// An empty format leaves its chunk out, and extra bytes go into a LIST chunk placed before the
// format, so the reader has to step over it.
Bytes Wav(const Bytes& format, const Bytes& data, const Bytes& extra = {}) {
    Bytes body;
    PutId(body, "WAVE");
    if (!extra.empty()) PutChunk(body, "LIST", extra);
    if (!format.empty()) PutChunk(body, "fmt ", format);
    PutChunk(body, "data", data);
    Bytes file;
    PutId(file, "RIFF");
    // The RIFF size counts what follows it, from "WAVE" on, not the eight bytes before.
    Put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

Bytes Samples16(const std::vector<int16_t>& s) {
    Bytes b;
    for (int16_t v : s) Put16(b, uint16_t(v));
    return b;
}

struct TakenCase {
    const char* name;
    Bytes file;
    std::vector<int16_t> expected;   // left, right, left, right...
};

// An 8-bit sample becomes (value - 128) * 256, so 255 gives 32512 and 0 gives -32768. Mono goes to
// both sides. In the 8-bit stereo case three bytes make one frame and the lone third byte is
// dropped. Three frames at 24000 land on output frames 0, 2 and 4, which gives five frames and not
// six. The skipped chunk is three bytes long, so its padding has to be skipped too.
std::vector<TakenCase> TakenCases() {
    return {
        {"16-bit mono at 48000", Wav(Format(1, 1, 48000, 16), Samples16({100, -200, 32767})),
         {100, 100, -200, -200, 32767, 32767}},
        {"16-bit stereo at 48000", Wav(Format(1, 2, 48000, 16), Samples16({1, 2, -3, -4})), {1, 2, -3, -4}},
        {"8-bit mono: 128 is silence", Wav(Format(1, 1, 48000, 8), Bytes{128, 255, 0}),
         {0, 0, 127 * 256, 127 * 256, -32768, -32768}},
        {"8-bit stereo with an odd data chunk padded", Wav(Format(1, 2, 48000, 8), Bytes{128, 129, 130}),
         {0, 256}},
        {"24000 per second: twice the frames, a constant exactly kept", Wav(Format(1, 1, 24000, 16), Samples16({700, 700, 700})),
         {700, 700, 700, 700, 700, 700, 700, 700, 700, 700}},
        {"extensible PCM", Wav(Format(0xFFFE, 2, 48000, 16), Samples16({7, 8})), {7, 8}},
        {"other chunks before the format are skipped", Wav(Format(1, 1, 48000, 16), Samples16({5}), Bytes{1, 2, 3}),
         {5, 5}},
    };
}

struct RefusedCase {
    const char* name;
    Bytes file;
    const char* problem;
};

std::vector<RefusedCase> RefusedCases() {
    Bytes cutFormat = Wav(Format(1, 1, 48000, 16), {});
    // Keeps the 12 bytes of RIFF header, the 8 of the chunk's own header and 10 of the 16 format
    // bytes.
    cutFormat.resize(12 + 8 + 10);
    // At one byte a frame this is two frames more than 30 seconds.
    Bytes tooLong = Wav(Format(1, 1, 8000, 8), Bytes(8000 * 30 + 2, 128));
    return {
        {"no RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "it is not a WAV file"},
        {"empty", Bytes{}, "it is not a WAV file"},
        {"floating point", Wav(Format(3, 1, 48000, 32), Samples16({0, 0})),
         "it is not plain PCM (compressed or floating-point samples)"},
        {"24-bit", Wav(Format(1, 1, 48000, 24), Bytes{0, 0, 0}), "it has 24-bit samples (8 or 16 are taken)"},
        {"three channels", Wav(Format(1, 3, 48000, 16), Samples16({0, 0, 0})),
         "it has 3 channels (mono or stereo are taken)"},
        {"no channels", Wav(Format(1, 0, 48000, 16), Samples16({0})), "it has 0 channels (mono or stereo are taken)"},
        {"rate too low", Wav(Format(1, 1, 4000, 16), Samples16({0})),
         "its rate of 4000 per second is not one of 8000 to 192000"},
        {"block size wrong", Wav(Format(1, 2, 48000, 16, 2), Samples16({0, 0})),
         "its format chunk does not add up (block size)"},
        {"no format", Wav({}, Samples16({0})), "it has no format chunk before its samples"},
        {"no samples", Wav(Format(1, 1, 48000, 16), {}), "it holds no samples"},
        {"format cut short", cutFormat, "its format chunk is cut short"},
        {"longer than 30 seconds", tooLong, "it is longer than 30 seconds"},
    };
}
}  // namespace

TEST(WavReader, TakesWhatCommonEditorsWrite) {
    for (const TakenCase& c : TakenCases()) {
        SCOPED_TRACE(c.name);
        WavSound sound;
        std::string problem;
        ASSERT_TRUE(DecodeWav(c.file, sound, problem)) << problem;
        EXPECT_EQ(sound.samples, c.expected);
        // frames counts left and right pairs, so there are two samples to a frame.
        EXPECT_EQ(sound.frames * 2, sound.samples.size());
    }
}

TEST(WavReader, RefusesTheRestWithTheReason) {
    for (const RefusedCase& c : RefusedCases()) {
        SCOPED_TRACE(c.name);
        WavSound sound;
        std::string problem;
        EXPECT_FALSE(DecodeWav(c.file, sound, problem));
        EXPECT_EQ(problem, c.problem);
        // A refusal must leave no sound behind, so the caller never finds half a decode.
        EXPECT_EQ(sound.frames, 0u);
        EXPECT_TRUE(sound.samples.empty());
    }
}

TEST(WavReader, ResamplesCommonRatesToTheMixRateAndReadsItsOwnHeader) {
    for (uint32_t rate : {8000u, 11025u, 22050u, 32000u, 44100u, 96000u}) {
        SCOPED_TRACE(rate);
        // A constant input shows whether the resampling weights add up to one at every output
        // position, the ends included, since each sample must come out as exactly 1234.
        std::vector<int16_t> input(rate, 1234);   // one second
        WavSound sound;
        std::string problem;
        ASSERT_TRUE(DecodeWav(Wav(Format(1, 1, rate, 16), Samples16(input)), sound, problem)) << problem;
        // The output ends where the last input frame lands, so it can fall short by almost one
        // input frame. At 8000 that is 7999 * 6 + 1 = 47995 frames, 5 short, within the 7 allowed.
        EXPECT_NEAR(double(sound.frames), 48000.0, 48000.0 / rate + 1);
        for (int16_t s : sound.samples) ASSERT_EQ(s, 1234);
    }
    // A data chunk whose size runs past the end (a recorder that never came back to it).
    Bytes header = WavHeader(1000, 1, 48000);
    const Bytes samples = Samples16({9, 10});
    header.insert(header.end(), samples.begin(), samples.end());
    WavSound sound;
    std::string problem;
    ASSERT_TRUE(DecodeWav(header, sound, problem)) << problem;
    EXPECT_EQ(sound.samples, (std::vector<int16_t>{9, 9, 10, 10}));
}

//---------------------------------------------------------------------------------------
// The resampler: a tone comes out as that tone, its images (upsampling) and aliases
// (downsampling) at least 60 dB under it.

namespace {
// The level of `hz` in the left channel of a decoded sound, over its middle half
// (Blackman-Harris window), as an amplitude of full scale.
double LevelAt(const WavSound& sound, double hz) {
    // The middle half keeps out the two ends, where the tone starts and stops.
    const size_t from = sound.frames / 4, n = sound.frames / 2;
    double re = 0, im = 0, w = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = 2 * M_PI * double(i) / double(n - 1);
        // The window's side lobes lie about 92 dB down, so a strong tone does not leak into the
        // measurement of a false one 60 dB under it.
        const double win = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        const double v = sound.samples[(from + i) * 2] / 32768.0 * win;
        // Correlating with both cosine and sine makes the result independent of the tone's phase.
        re += v * std::cos(2 * M_PI * hz * double(i) / 48000);
        im += v * std::sin(2 * M_PI * hz * double(i) / 48000);
        w += win;
    }
    // A sine of amplitude A correlates to A / 2 times the window's sum, so doubling and dividing
    // by w gives A back.
    return 2 * std::sqrt(re * re + im * im) / w;
}
}  // namespace

TEST(WavReader, ResamplesWithImagesAndAliasesSixtyDecibelsDown) {
    struct Case {
        uint32_t rate;
        double tone;         // in the file
        double heard;        // where it should be heard after resampling (0: nowhere)
        std::vector<double> falseTones;   // where images or aliases would fall
    };
    // Raising the rate puts images around multiples of the file's rate: 3000 in a file at 11025
    // gives 11025 - 3000 = 8025 and 11025 + 3000 = 14025. Lowering it folds tones above 24000
    // back: 30000 would land on 48000 - 30000 = 18000, and 50000 on 50000 - 48000 = 2000.
    const Case cases[] = {
        {11025, 3000, 3000, {8025, 14025, 19050}},
        {22050, 5000, 5000, {17050}},
        {8000, 2500, 2500, {5500, 10500, 13500}},
        {44100, 1000, 1000, {4900}},
        {44100, 15000, 15000, {19100}},
        {96000, 30000, 0, {18000}},
        {192000, 50000, 0, {2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " with " + std::to_string(int(c.tone)) + " Hz");
        std::vector<int16_t> input(c.rate);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = int16_t(std::lround(16000 * std::sin(2 * M_PI * c.tone * double(i) / c.rate)));
        WavSound sound;
        std::string problem;
        ASSERT_TRUE(DecodeWav(Wav(Format(1, 1, c.rate, 16), Samples16(input)), sound, problem)) << problem;
        // The amplitude put in, as a part of full scale, so the levels below are decibels relative
        // to the input tone.
        const double reference = 16000 / 32768.0;
        // A tone above 24000 cannot exist in the output, so those rows check just that nothing
        // false is left.
        if (c.heard > 0) {
            EXPECT_NEAR(20 * std::log10(LevelAt(sound, c.heard) / reference), 0, 0.2);
        }
        for (double f : c.falseTones) {
            // -60 dB is a thousandth of the amplitude.
            EXPECT_LT(20 * std::log10(LevelAt(sound, f) / reference), -60) << f << " Hz";
        }
    }
}

//---------------------------------------------------------------------------------------
// The reader's limits at their exact bounds: the last value taken and the first refused.

namespace {
// A format chunk cut to `size` bytes (a short one has its bits field where it would be).
Bytes FormatOf(uint32_t tag, uint32_t size) {
    // Cutting the 40-byte extensible body to 26 keeps the sub-format's tag in bytes 24 and 25, so
    // 26 is the shortest that can still be told to be PCM. A plain one needs all 16, as its bits
    // field fills bytes 14 and 15.
    Bytes f = Format(tag, 1, 48000, 16);
    f.resize(size);
    return f;
}

struct BoundCase {
    const char* name;
    Bytes file;
    const char* problem;   // nullptr: taken
    uint32_t frames;       // frames after loading, when taken
};

// Frame counts follow from where the last input frame lands. Two frames at 8000 give 1 * 6 + 1 =
// 7, and five at 192000 give output at input frames 0 and 4, so 2. Thirty seconds at 8000 give
// 239999 * 6 + 1 = 1439995, which is 5 short of 30 * 48000. The block size must match exactly:
// 16-bit stereo needs 4, and 5 is refused.
std::vector<BoundCase> BoundCases() {
    const Bytes one = Samples16({1});
    return {
        {"a plain format chunk of 16 bytes", Wav(FormatOf(1, 16), one), nullptr, 1},
        {"a plain format chunk of 15 bytes", Wav(FormatOf(1, 15), one), "its format chunk is too short", 0},
        {"a plain format chunk of 14 bytes", Wav(FormatOf(1, 14), one), "its format chunk is too short", 0},
        {"an extensible chunk of 26 bytes", Wav(FormatOf(0xFFFE, 26), one), nullptr, 1},
        {"an extensible chunk of 25 bytes", Wav(FormatOf(0xFFFE, 25), one),
         "its extensible format chunk is too short", 0},
        {"an extensible chunk of 24 bytes", Wav(FormatOf(0xFFFE, 24), one),
         "its extensible format chunk is too short", 0},
        {"8000 per second", Wav(Format(1, 1, 8000, 16), Samples16({1, 1})), nullptr, 7},
        {"7999 per second", Wav(Format(1, 1, 7999, 16), one),
         "its rate of 7999 per second is not one of 8000 to 192000", 0},
        {"192000 per second", Wav(Format(1, 1, 192000, 16), Samples16({1, 1, 1, 1, 1})), nullptr, 2},
        {"192001 per second", Wav(Format(1, 1, 192001, 16), one),
         "its rate of 192001 per second is not one of 8000 to 192000", 0},
        {"a block size one too large", Wav(Format(1, 2, 48000, 16, 5), Samples16({0, 0})),
         "its format chunk does not add up (block size)", 0},
        {"a block size twice too large", Wav(Format(1, 1, 48000, 8, 2), Bytes{128, 128}),
         "its format chunk does not add up (block size)", 0},
        {"a block size too small", Wav(Format(1, 1, 48000, 16, 1), Samples16({0})),
         "its format chunk does not add up (block size)", 0},
        {"exactly 30 seconds at the mix rate", Wav(Format(1, 1, 48000, 8), Bytes(30 * 48000, 128)), nullptr,
         30 * 48000},
        {"30 seconds and one frame at the mix rate", Wav(Format(1, 1, 48000, 8), Bytes(30 * 48000 + 1, 128)),
         "it is longer than 30 seconds", 0},
        {"30 seconds at 8000: the last frame lands 5 short", Wav(Format(1, 1, 8000, 8), Bytes(30 * 8000, 128)),
         nullptr, 30 * 48000 - 5},
        {"30 seconds and one frame at 8000", Wav(Format(1, 1, 8000, 8), Bytes(30 * 8000 + 1, 128)),
         "it is longer than 30 seconds", 0},
    };
}
}  // namespace

TEST(WavReader, TakesItsLimitsAndRefusesOnePast) {
    for (const BoundCase& c : BoundCases()) {
        SCOPED_TRACE(c.name);
        WavSound sound;
        std::string problem;
        const bool taken = DecodeWav(c.file, sound, problem);
        // A null problem marks a file that must be taken; its frame count is compared only then.
        if (c.problem == nullptr) {
            ASSERT_TRUE(taken) << problem;
            EXPECT_EQ(sound.frames, c.frames);
        } else {
            EXPECT_FALSE(taken);
            EXPECT_EQ(problem, c.problem);
        }
    }
}

// The header the headless machine's sound file and the tools write, field by field: a
// player's editor trusts its byte rate and block size to play and seek it.
TEST(WavHeader, WritesEveryFieldOfA16BitPcmHeader) {
    struct HeaderCase {
        uint32_t dataBytes;
        uint16_t channels;
        uint32_t rate;
    };
    // For 800 bytes of stereo at 48000 the fields are a RIFF size of 836, 192000 bytes per second
    // and 4 bytes per frame. A length of 0 shows that a header for no samples is still complete.
    constexpr HeaderCase cases[] = {{800, 2, 48000}, {0, 1, 22050}, {6, 2, 44100}};
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.rate);
        Bytes expected;
        PutId(expected, "RIFF");
        // 36 is the rest of the header after this field: 4 for "WAVE", 8 + 16 for the format chunk
        // and 8 for the data chunk's own header.
        Put32(expected, 36 + c.dataBytes);
        PutId(expected, "WAVE");
        PutId(expected, "fmt ");
        Put32(expected, 16);
        Put16(expected, 1);
        Put16(expected, c.channels);
        Put32(expected, c.rate);
        Put32(expected, c.rate * c.channels * 2);   // bytes per second
        Put16(expected, c.channels * 2u);           // bytes per frame
        Put16(expected, 16);
        PutId(expected, "data");
        Put32(expected, c.dataBytes);
        const Bytes header = WavHeader(c.dataBytes, c.channels, c.rate);
        EXPECT_EQ(header, expected);
        // Ties the constant to the header's real length, 8 + 36 = 44 bytes.
        EXPECT_EQ(header.size(), WavHeaderBytes);
    }
}
