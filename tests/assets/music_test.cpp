// tests/assets/music_test.cpp -- the bundled music played by the sequencer: the themes run
// at least 90 seconds before they loop and loop without a seam, the jingle and the sting
// play once and end, and a song gives the same samples every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

#include "formats/music.h"
#include "tests/assets/data_files.h"

namespace {

constexpr uint32_t Rate = 48000;

MusicSong Song(const std::string& file) {
    const Bytes bytes = ReadData(file);
    MusicSong song;
    std::string problem;
    EXPECT_TRUE(DecodeMusic(std::span<const uint8_t>(bytes.data(), bytes.size()), song, problem)) << file << ": " << problem;
    return song;
}

std::vector<int32_t> Play(const MusicSong& song, uint32_t frames) {
    std::vector<int32_t> out(size_t(frames) * 2, 0);
    MusicPlayer player;
    MusicStart(player, &song);
    // In blocks of a tick, as the mixer asks.
    for (uint32_t at = 0; at < frames; at += 200) MusicRender(player, out.data() + size_t(at) * 2, std::min(200u, frames - at), 32768);
    return out;
}

// The largest step from one frame to the next over frames [from, to) of either side.
int32_t LargestStep(const std::vector<int32_t>& x, size_t from, size_t to) {
    int32_t largest = 0;
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i)
        for (size_t c = 0; c < 2; ++c) largest = std::max(largest, std::abs(x[i * 2 + c] - x[(i - 1) * 2 + c]));
    return largest;
}

double Rms(const std::vector<int32_t>& x, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from * 2; i < to * 2; ++i) sum += double(x[i]) * x[i];
    return to > from ? std::sqrt(sum / double((to - from) * 2)) : 0;
}

TEST(BundledMusic, TheThemesRunNinetySecondsAndLoopWithoutASeam) {
    for (const char* file : {"THEME1.MUS", "THEME2.MUS"}) {
        SCOPED_TRACE(file);
        const MusicSong song = Song(file);
        ASSERT_NE(song.loopRow, NoLoopRow);
        const uint64_t loopFrames = uint64_t(song.rows - song.loopRow) * song.framesPerRow;
        const uint64_t toLoop = uint64_t(song.rows) * song.framesPerRow;
        EXPECT_GE(loopFrames, 90u * Rate);
        const std::vector<int32_t> x = Play(song, uint32_t(toLoop + 4 * Rate));
        // Across the loop point no step larger than the song's own, and no gap: the
        // quarter second after it as full as the quarter second before it, near enough.
        const int32_t own = LargestStep(x, 0, size_t(toLoop));
        EXPECT_GT(own, 0);
        EXPECT_LE(LargestStep(x, size_t(toLoop) - 2400, size_t(toLoop) + 2400), own);
        const double before = Rms(x, size_t(toLoop) - 12000, size_t(toLoop));
        const double after = Rms(x, size_t(toLoop), size_t(toLoop) + 12000);
        EXPECT_GT(after, before * 0.25);
        EXPECT_GT(before, 0);
        // The loop is the song going on: the same samples as the song written out twice.
        MusicSong twice = song;
        twice.loopRow = NoLoopRow;
        twice.rows = song.rows * 2 - song.loopRow;
        for (const MusicEvent& e : song.events) {
            if (e.row < song.loopRow) continue;
            MusicEvent again = e;
            again.row = e.row - song.loopRow + song.rows;
            twice.events.push_back(again);
        }
        const std::vector<int32_t> y = Play(twice, uint32_t(toLoop + 4 * Rate));
        EXPECT_TRUE(x == y) << "the loop is not the song going on";
        // Never near the clip: the sequencer's own sum leaves room for the effects.
        int32_t peak = 0;
        for (int32_t v : x) peak = std::max(peak, std::abs(v));
        EXPECT_LT(peak, 32767);
    }
}

TEST(BundledMusic, TheJingleAndTheStingPlayOnceAndEnd) {
    for (const char* file : {"LEVELUP.MUS", "SHIPLOST.MUS"}) {
        SCOPED_TRACE(file);
        const MusicSong song = Song(file);
        EXPECT_EQ(song.loopRow, NoLoopRow);
        const uint64_t length = uint64_t(song.rows) * song.framesPerRow;
        EXPECT_GE(length, 2u * Rate);
        EXPECT_LE(length, 8u * Rate);
        MusicPlayer player;
        MusicStart(player, &song);
        std::vector<int32_t> block(400, 0);
        uint32_t frames = 0;
        while (!MusicFinished(player) && frames < 20 * Rate) {
            MusicRender(player, block.data(), 200, 32768);
            frames += 200;
        }
        EXPECT_TRUE(MusicFinished(player));
        EXPECT_GE(frames, length);
        // Finished, it adds nothing.
        std::fill(block.begin(), block.end(), 0);
        MusicRender(player, block.data(), 200, 32768);
        EXPECT_EQ(*std::max_element(block.begin(), block.end()), 0);
    }
}

TEST(BundledMusic, ASongGivesTheSameSamplesEveryTimeAndItsGainScalesThem) {
    const MusicSong song = Song("THEME1.MUS");
    const std::vector<int32_t> a = Play(song, 10 * Rate), b = Play(song, 10 * Rate);
    EXPECT_TRUE(a == b);
    std::vector<int32_t> half(size_t(10 * Rate) * 2, 0), silent(size_t(Rate) * 2, 0);
    MusicPlayer player;
    MusicStart(player, &song);
    MusicRender(player, half.data(), 10 * Rate, 16384);
    for (size_t i = 0; i < a.size(); i += 997) EXPECT_NEAR(half[i], a[i] / 2, 8) << i;
    MusicStart(player, &song);
    MusicRender(player, silent.data(), Rate, 0);
    EXPECT_EQ(*std::max_element(silent.begin(), silent.end()), 0);
    EXPECT_EQ(*std::min_element(silent.begin(), silent.end()), 0);
}

}  // namespace
