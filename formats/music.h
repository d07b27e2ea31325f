// formats/music.h -- music files (.MUS) and the sequencer that plays them.
//
// A music file is a song made by tools/assetbuild from a text in assets/music/: its
// instruments (tones as band-limited single-cycle tables, one per octave, or drums as
// short samples), each with an envelope, a volume and a place between the speakers, and
// its notes as events on rows of a fixed number of frames. The sequencer plays it on its
// own channels into 16-bit stereo at 48,000 frames per second, looping from its loop row
// when it has one. Everything is integer arithmetic, so a song gives the same samples on
// every machine.
//
// The file, little-endian:
//   "VWMUSIC" 26, version 1 (u8), 0 (u8, 3 bytes)           12 bytes
//   framesPerRow u32, rows u32, loopRow u32 (NoLoopRow: played once)
//   instruments u16, events u32
//   each instrument: kind u8 (0 tone, 1 drum), 0 u8, volume u16 (0..32768),
//     gainLeft u16, gainRight u16 (0..32768), attack u32, decay u32 (frames),
//     sustain u16 (0..32768), release u32 (frames), vibratoStep u32 (of a 32-bit turn a
//     frame), vibratoDepth u16 (of 65536 of the pitch), vibratoDelay u32 (frames);
//     a tone: MusicTables tables of MusicTableSize samples (i16);
//     a drum: frames u32, then its samples (i16)
//   each event, in row order: row u32, channel u8, instrument u8, velocity u8 (0: the
//     channel's note ends), table u8 (a tone's octave), step u32 (a tone: of a 32-bit
//     turn of its table a frame; a drum: frames of its sample a frame, 16.16)
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr int MusicChannels = 12;              // notes sounding at once
constexpr int MusicTables = 8;                 // a tone's tables: one an octave
constexpr uint32_t MusicTableSize = 2048;      // samples of one cycle
constexpr uint32_t NoLoopRow = 0xFFFFFFFFu;
constexpr uint32_t MusicLongestDrum = 5 * 48000;
constexpr uint32_t MusicMostEvents = 1u << 20;
constexpr int MusicMostInstruments = 64;

struct MusicInstrument {
    uint8_t kind = 0;            // 0 tone, 1 drum
    uint16_t volume = 0;         // 0..32768
    uint16_t gainLeft = 0, gainRight = 0;
    uint32_t attack = 0, decay = 0, release = 0;   // frames
    uint16_t sustain = 0;        // 0..32768
    uint32_t vibratoStep = 0;
    uint16_t vibratoDepth = 0;
    uint32_t vibratoDelay = 0;
    std::vector<int16_t> samples;   // a tone's tables one after the other, or a drum's sample
};

struct MusicEvent {
    uint32_t row;
    uint8_t channel, instrument, velocity, table;
    uint32_t step;
};

struct MusicSong {
    uint32_t framesPerRow = 0, rows = 0, loopRow = NoLoopRow;
    std::vector<MusicInstrument> instruments;
    std::vector<MusicEvent> events;
    size_t loopEvent = 0;   // the first event at or after the loop row
};

// Reads a music file; false with a short reason when it is not one or does not add up
// (song is then empty).
bool DecodeMusic(std::span<const uint8_t> bytes, MusicSong& song, std::string& problem);

// One channel of the sequencer.
struct MusicVoice {
    const MusicInstrument* instrument = nullptr;   // nullptr while silent
    uint64_t phase = 0;          // a tone: of a 32-bit turn (kept below 2^32); a drum: frames, 48.16
    uint32_t step = 0;
    uint8_t table = 0;
    int32_t velocity = 0;        // 0..127
    int32_t level = 0;           // the envelope, 0..1 << 24
    uint8_t stage = 0;           // attack, decay, sustain, release
    int32_t rate = 0;            // the envelope's change a frame in this stage
    uint32_t age = 0;            // frames since the note began (for the vibrato's delay)
    uint32_t vibratoPhase = 0;
};

// A song being played.
struct MusicPlayer {
    const MusicSong* song = nullptr;   // nullptr: silent
    uint32_t row = 0;
    uint32_t frameInRow = 0;
    size_t nextEvent = 0;
    bool ended = false;                // a song without a loop played to its end
    MusicVoice voices[MusicChannels];
};

// Starts a song from its first row, every channel silent.
void MusicStart(MusicPlayer& player, const MusicSong* song);

// Adds the next `frames` frames of the song into sum (2 values a frame), at gain
// 0..32768.
void MusicRender(MusicPlayer& player, int32_t* sum, uint32_t frames, int32_t gain);

// The song has played to its end and every note has died away (never for a loop).
bool MusicFinished(const MusicPlayer& player);
