// tests/formats/music_test.cpp -- the music file's reader: what it takes and what it refuses,
// and the sequencer's notes, envelopes and loop on a small song built here.
#include <gtest/gtest.h>

#include <cstdlib>

#include "formats/music.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

struct Note {
    uint32_t row;
    uint8_t channel, instrument, velocity, table;
    uint32_t step;
};

// A song of one tone (a square table, or a drum of drumFrames frames of a ramp when drum
// is set) and these notes.
Bytes SmallSong(const std::vector<Note>& notes, uint32_t rows = 8, uint32_t loopRow = NoLoopRow, bool drum = false,
                uint32_t drumFrames = 100) {
    Bytes b = {'V', 'W', 'M', 'U', 'S', 'I', 'C', 26, 1, 0, 0, 0};
    Put32(b, 480);   // 10 ms a row
    Put32(b, rows);
    Put32(b, loopRow);
    Put16(b, 1);
    Put32(b, uint32_t(notes.size()));
    b.push_back(drum ? 1 : 0);
    b.push_back(0);
    Put16(b, 32768);                 // volume
    Put16(b, 32768);                 // left
    Put16(b, 16384);                 // right
    Put32(b, 48);                    // attack 1 ms
    Put32(b, 0);                     // decay
    Put16(b, 32768);                 // sustain full
    Put32(b, 96);                    // release 2 ms
    Put32(b, 0);
    Put16(b, 0);
    Put32(b, 0);
    if (drum) {
        Put32(b, drumFrames);
        for (uint32_t i = 0; i < drumFrames; ++i) Put16(b, drumFrames == 100 ? 8000 : uint16_t(i % 30000));
    } else {
        for (int t = 0; t < MusicTables; ++t)
            for (uint32_t i = 0; i < MusicTableSize; ++i) Put16(b, uint16_t(i < MusicTableSize / 2 ? 10000 : -10000));
    }
    for (const Note& n : notes) {
        Put32(b, n.row);
        b.push_back(n.channel);
        b.push_back(n.instrument);
        b.push_back(n.velocity);
        b.push_back(n.table);
        Put32(b, n.step);
    }
    return b;
}

bool Decode(const Bytes& b, MusicSong& song, std::string& problem) {
    return DecodeMusic(std::span<const uint8_t>(b.data(), b.size()), song, problem);
}

constexpr uint32_t Hz1000 = 89478485;   // 1,000 Hz: of a 32-bit turn a frame at 48,000

TEST(MusicFile, TakesASongAndRefusesWhatDoesNotAddUp) {
    MusicSong song;
    std::string problem;
    ASSERT_TRUE(Decode(SmallSong({{0, 0, 0, 100, 3, Hz1000}, {4, 0, 0, 0, 0, 0}}), song, problem)) << problem;
    EXPECT_EQ(song.rows, 8u);
    EXPECT_EQ(song.events.size(), 2u);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* problem;
    };
    Bytes badMagic = SmallSong({});
    badMagic[2] = 'X';
    Bytes badVersion = SmallSong({});
    badVersion[8] = 2;
    Bytes cut = SmallSong({{0, 0, 0, 100, 3, Hz1000}});
    cut.resize(cut.size() - 3);
    const Case cases[] = {
        {"empty", {}, "it is not a music file"},
        {"another magic", badMagic, "it is not a music file"},
        {"another version", badVersion, "it is a music file of another version"},
        {"cut short", cut, "it is cut short"},
        {"notes out of order", SmallSong({{4, 0, 0, 100, 3, Hz1000}, {2, 0, 0, 100, 3, Hz1000}}),
         "its notes are not in order within the song"},
        {"a note past the end", SmallSong({{8, 0, 0, 100, 3, Hz1000}}), "its notes are not in order within the song"},
        {"channel 13", SmallSong({{0, 12, 0, 100, 3, Hz1000}}), "a note does not add up"},
        {"no such instrument", SmallSong({{0, 0, 1, 100, 3, Hz1000}}), "a note does not add up"},
        {"table 8", SmallSong({{0, 0, 0, 100, 8, Hz1000}}), "a note does not add up"},
        {"velocity 128", SmallSong({{0, 0, 0, 128, 0, Hz1000}}), "a note does not add up"},
        {"too high", SmallSong({{0, 0, 0, 100, 0, 1u << 30}}), "a note is too high"},
        {"loop past the end", SmallSong({}, 8, 8), "its loop row lies past its end"},
        {"no rows", SmallSong({}, 0), "it has no rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Decode(c.bytes, song, problem));
        EXPECT_EQ(problem, c.problem);
        EXPECT_TRUE(song.events.empty() && song.instruments.empty());
    }
}

TEST(MusicFile, ANoteRisesSoundsPannedEndsAndTheSongLoops) {
    MusicSong song;
    std::string problem;
    // A note from row 1 to row 4 of 8, looping from row 2.
    ASSERT_TRUE(Decode(SmallSong({{1, 0, 0, 127, 3, Hz1000}, {4, 0, 0, 0, 0, 0}}, 8, 2), song, problem)) << problem;
    EXPECT_EQ(song.loopEvent, 1u);
    MusicPlayer player;
    MusicStart(player, &song);
    std::vector<int32_t> x(size_t(480 * 20) * 2, 0);
    MusicRender(player, x.data(), 480 * 20, 32768);
    // Silent on row 0, then the square at 10000 * 127/128 on the left and half that on the
    // right once the attack is over.
    for (size_t i = 0; i < 480; ++i) ASSERT_EQ(x[i * 2], 0) << i;
    EXPECT_NE(x[480 * 2 + 2], 0);
    EXPECT_LT(std::abs(x[480 * 2 + 2]), 1000);   // rising
    const int32_t full = 10000 * 127 / 128;
    EXPECT_NEAR(std::abs(x[(480 + 100) * 2]), full, 2);
    EXPECT_NEAR(std::abs(x[(480 + 100) * 2 + 1]), full / 2, 2);
    // Released at row 4 over 2 ms: silent from then on until the song ends...
    for (size_t i = 480 * 4 + 100; i < 480 * 8; ++i) ASSERT_EQ(x[i * 2], 0) << i;
    // ... and the loop goes back to row 2, which has no note of its own: the note of row
    // 1 is not played again, so rows 8 to 20 stay silent.
    for (size_t i = 480 * 8; i < 480 * 20; ++i) ASSERT_EQ(x[i * 2], 0) << i;
    EXPECT_FALSE(MusicFinished(player));
}

TEST(MusicFile, ADrumPlaysItsSampleOnceAndTheSongEnds) {
    MusicSong song;
    std::string problem;
    ASSERT_TRUE(Decode(SmallSong({{0, 0, 0, 127, 0, 1u << 16}}, 2, NoLoopRow, true), song, problem)) << problem;
    MusicPlayer player;
    MusicStart(player, &song);
    std::vector<int32_t> x(size_t(2000) * 2, 0);
    MusicRender(player, x.data(), 2000, 32768);
    EXPECT_NEAR(x[50 * 2], 8000 * 127 / 128, 2);
    for (size_t i = 100; i < 2000; ++i) ASSERT_EQ(x[i * 2], 0) << i;
    EXPECT_TRUE(MusicFinished(player));
    // A long drum (more frames than 16 bits count) plays to its end once.
    ASSERT_TRUE(Decode(SmallSong({{0, 0, 0, 127, 0, 1u << 16}}, 300, NoLoopRow, true, 100000), song, problem)) << problem;
    MusicStart(player, &song);
    std::vector<int32_t> y(size_t(120000) * 2, 0);
    MusicRender(player, y.data(), 120000, 32768);
    EXPECT_NEAR(y[size_t(70000) * 2], 70000 % 30000 * 127 / 128, 2);
    EXPECT_NEAR(y[size_t(99990) * 2], 99990 % 30000 * 127 / 128, 2);
    for (size_t i = 100000; i < 120000; ++i) ASSERT_EQ(y[i * 2], 0) << i;
}

}  // namespace
