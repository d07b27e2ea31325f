// tests/assets/sound_test.cpp -- the sound builder's measurements, and the bundled effects
// measured with them: band-limited, at the loudness of their class, peaks and DC in bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdlib>
#include <numbers>
#include <span>

#include "formats/wav.h"
#include "tests/assets/data_files.h"
#include "tools/assetbuild/soundcheck.h"

namespace {

constexpr double Rate = 48000;

std::vector<double> Sine(double hz, double amplitude, double seconds) {
    std::vector<double> x(size_t(seconds * Rate));
    for (size_t i = 0; i < x.size(); ++i) x[i] = amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / Rate);
    return x;
}

// A saw of `hz`: the plain one (every step left sharp), or summed from its harmonics below
// 20 kHz (nothing folds back).
std::vector<double> Saw(double hz, double seconds, bool bandLimited) {
    std::vector<double> x(size_t(seconds * Rate));
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = double(i) / Rate;
        if (!bandLimited) {
            const double phase = hz * t - std::floor(hz * t);
            x[i] = 0.5 * (2 * phase - 1);
            continue;
        }
        double v = 0;
        for (int k = 1; k * hz < 20000; ++k) v -= std::sin(2 * std::numbers::pi * k * hz * t) / (k * std::numbers::pi);
        x[i] = v;
    }
    return x;
}

TEST(SoundMeasures, LoudnessPeakAndDcOfKnownSignals) {
    // BS.1770's reference: a full-scale 997 Hz sine on one channel is -3.01 LUFS.
    EXPECT_NEAR(LoudestMomentary(Sine(997, 1.0, 1.0)), -3.01, 0.05);
    EXPECT_NEAR(LoudestMomentary(Sine(997, 0.1, 1.0)), -23.01, 0.05);
    // Over 3 s, a 1 s sine counts a third.
    EXPECT_NEAR(LoudestShortTerm(Sine(997, 1.0, 1.0)), -3.01 - 10 * std::log10(3.0), 0.1);
    EXPECT_NEAR(PeakDb(Sine(997, 0.5, 0.1)), -6.02, 0.01);
    EXPECT_EQ(LoudestMomentary(std::vector<double>(4800, 0.0)), -200);
    std::vector<double> offset(4800, 100.0 / 32767);
    EXPECT_NEAR(DcLsb(offset), 100, 1e-9);
}

TEST(SoundMeasures, FalseTonesOfAPlainSawAndNoneOfABandLimitedOne) {
    const std::vector<double> clean = Saw(1900, 0.3, true);
    EXPECT_GT(FalseToneDb(Saw(1900, 0.3, false), clean), -30);
    EXPECT_LT(FalseToneDb(clean, clean), -150);
    // A tone that is not in the clean signal, 50 dB under it.
    std::vector<double> added = clean;
    const std::vector<double> tone = Sine(7777, 0.5 * std::pow(10.0, -50 / 20.0), 0.3);
    for (size_t i = 0; i < added.size(); ++i) added[i] += tone[i];
    EXPECT_NEAR(FalseToneDb(added, clean), -50 + 20 * std::log10(0.5 / 0.32) , 3);
}

// The bundled effects and their classes.
struct Effect {
    const char* file;
    const char* effectClass;
};
const Effect Effects[] = {
    {"SHOT.WAV", "shot"},         {"SHOTDBL.WAV", "shot"},       {"SHOTSPRD.WAV", "shot"},
    {"SHOTRAPD.WAV", "shot"},     {"ENEMYSHT.WAV", "shot"},      {"MISSILE.WAV", "shot"},
    {"PU_JUMP.WAV", "pickup"},    {"PU_LASER.WAV", "pickup"},    {"PU_DBL.WAV", "pickup"},
    {"PU_SPRD.WAV", "pickup"},    {"PU_RAPID.WAV", "pickup"},    {"PU_STOP.WAV", "pickup"},
    {"PU_BOOST.WAV", "pickup"},   {"BLAST.WAV", "explosion"},    {"SHIPX.WAV", "explosion"},
    {"PLAYERX.WAV", "explosion"}, {"THRUST.WAV", "machinery"},   {"AUTOSTOP.WAV", "machinery"},
    {"FASTSTOP.WAV", "machinery"}, {"JUMPUP.WAV", "machinery"},  {"LANDING.WAV", "machinery"},
};

std::vector<double> Samples(const std::string& file) {
    const Bytes bytes = ReadData(file);
    WavSound sound;
    std::string problem;
    EXPECT_TRUE(DecodeWav(std::span<const uint8_t>(bytes.data(), bytes.size()), sound, problem)) << file << problem;
    std::vector<double> x(sound.frames);
    for (size_t i = 0; i < x.size(); ++i) x[i] = double(sound.samples[i * 2]) / 32767;
    return x;
}

TEST(BundledEffects, EachClassWithinTwoUnitsOfLoudnessPeaksBelowMinusOneAndNoDc) {
    std::map<std::string, std::pair<double, double>> range;   // quietest and loudest of each class
    for (const Effect& e : Effects) {
        SCOPED_TRACE(e.file);
        const std::vector<double> x = Samples(e.file);
        ASSERT_FALSE(x.empty());
        const double loudness = LoudestMomentary(x);
        EXPECT_LT(PeakDb(x), -1.0);
        EXPECT_LT(std::abs(DcLsb(x)), 16.0);
        auto [it, fresh] = range.try_emplace(e.effectClass, loudness, loudness);
        it->second.first = std::min(it->second.first, loudness);
        it->second.second = std::max(it->second.second, loudness);
    }
    EXPECT_EQ(range.size(), 4u);
    for (const auto& [name, r] : range) EXPECT_LE(r.second - r.first, 4.0) << name << ": " << r.first << " .. " << r.second;
    // The classes in their order: explosions above shots above pick-ups above machinery.
    EXPECT_GT(range["explosion"].first, range["shot"].second);
    EXPECT_GT(range["shot"].first, range["pickup"].second);
    EXPECT_GT(range["pickup"].first, range["machinery"].second);
}

TEST(BundledEffects, TheThrustLoopRunsSecondsAndItsSeamIsNoStep) {
    const std::vector<double> x = Samples("THRUST.WAV");
    ASSERT_GT(x.size(), size_t(4 * Rate));
    // The largest step from one frame to the next, and the one across the seam.
    double largest = 0;
    for (size_t i = 1; i < x.size(); ++i) largest = std::max(largest, std::abs(x[i] - x[i - 1]));
    EXPECT_LE(std::abs(x.front() - x.back()), largest);
}

}  // namespace
