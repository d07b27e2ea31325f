// formats/wav.h -- WAV sound files: the reader the game's sound effects are loaded with,
// and the header the tools and the headless machine's sound file are written with.
//
// The reader takes what common editors write: a RIFF "WAVE" file with a "fmt " chunk of
// PCM (format 1, or WAVE_FORMAT_EXTENSIBLE with the PCM sub-format), 8-bit unsigned or
// 16-bit signed samples, mono or stereo, at 8,000 to 192,000 frames per second, and a
// "data" chunk; other chunks are skipped. The sound is turned into 16-bit stereo at the
// mixer's 48,000 frames per second (a windowed-sinc resampler whose images and aliases
// lie at least 80 dB down; integer arithmetic over a kernel made the same way on every
// machine, so the same file always gives the same samples). Anything else is refused with
// the reason.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr uint32_t WavMixRate = 48000;            // frames per second after loading
constexpr uint32_t WavLowestRate = 8000;
constexpr uint32_t WavHighestRate = 192000;
constexpr uint32_t WavLongestFrames = 30 * WavMixRate;   // 30 seconds after resampling
constexpr uint32_t WavHeaderBytes = 44;           // the header WavHeader writes

// A decoded sound: interleaved left/right 16-bit samples at WavMixRate.
struct WavSound {
    std::vector<int16_t> samples;   // 2 per frame
    uint32_t frames = 0;
};

// Decodes a WAV file's bytes. false with a short reason (for a message that names the
// file) when the file is not one the reader takes; sound is then empty.
bool DecodeWav(std::span<const uint8_t> bytes, WavSound& sound, std::string& problem);

// The 44-byte header of a 16-bit PCM file of `dataBytes` bytes of samples.
std::vector<uint8_t> WavHeader(uint32_t dataBytes, uint16_t channels, uint32_t rate);
