// platform/host/mixer.h -- the sound device's mixer: a fixed set of voices over loaded sounds,
// and the music's sequencer, mixed into 16-bit stereo at 48,000 frames per second (200
// frames per 1/240 s tick). Only the platform and its tests include this; the programs use
// platform/pc/sound.h.
//
// A voice plays one sound once, or over and over (a loop, faded in and out over 5 ms),
// with a gain for each side, at its own rate (a pitch, 16.16: 65536 plays the sound as it
// is, other rates through a four-point interpolation), from any frame of it.
// When every voice is busy a new sound takes the voice of the quietest sound that is not
// a loop, the oldest of equally quiet ones; when every voice is a loop, the oldest loop
// gives way. A sound may be limited to a number of voices: a new instance beyond them
// takes the voice of that sound's oldest. A voice taken from a sound still playing lets
// that sound fade out over 2 ms beside the new one, so nothing clicks; so does a loop stopped
// (from the level it reached, if it was still fading in). The master volume moves to a new
// value, and to silence when muted, over 5 ms. It scales the sum of the voices and the
// music, which is then clipped softly: below the knee it passes unchanged, above it bends
// toward full scale and never reaches or wraps past it. Everything is integer arithmetic,
// so the same calls give the same samples on every machine.
#pragma once
#include <cstdint>

#include "formats/music.h"
#include "formats/wav.h"

constexpr uint32_t MixRate = WavMixRate;
constexpr uint32_t FramesPerTick = 200;       // 48,000 / 240
constexpr int MixVoices = 16;
constexpr int32_t SoftClipKnee = 24576;       // sums up to this pass unchanged
constexpr int32_t GainOne = 32768;            // a gain of 1.0
constexpr uint32_t LoopFadeFrames = 240;      // 5 ms: a loop fades in at its start and out at its stop
constexpr uint32_t TakenFadeFrames = 96;      // 2 ms: a sound whose voice is taken fades out
constexpr uint32_t MasterRampFrames = 240;    // 5 ms: the master volume's way to a new value
constexpr uint32_t MusicFadeFrames = 960;     // 20 ms: a song that gives way to another fades out
constexpr uint32_t PitchOne = 65536;          // a voice's rate as its sound is

// How a sound is started beyond its gains.
struct MixerPlay {
    uint32_t pitch = PitchOne;     // frames of the sound a frame of the mix, 16.16
    int voicesOfSound = 0;         // the most voices this sound plays on at once (0: any)
    uint32_t startFrame = 0;       // the frame of the sound it starts at (a loop's: any)
};

// Clears every voice and the music; the master volume is set to masterPercent at once,
// unmuted.
void MixerReset(int masterPercent = 100);

// Starts a sound on a voice; gains are 0..GainOne for each side. Returns the voice, or -1
// when the sound is empty. The sound must stay alive while the voice plays it.
int MixerStart(const WavSound* sound, int32_t gainLeft, int32_t gainRight, bool loop, const MixerPlay& how = {});

// Stops the voice (a loop, say) if it still plays what it was started with: serial is
// MixerSerial of the voice at its start. A loop fades out over LoopFadeFrames first, as it
// faded in at its start, so that neither clicks; one stopped while still fading in fades
// out from the level it reached, over as many frames as it had faded in; a second stop
// changes nothing. A one-shot stopped fades out over TakenFadeFrames.
void MixerStop(int voice, uint32_t serial);
uint32_t MixerSerial(int voice);

// 0..100, reached over MasterRampFrames (at once before the first frame is mixed); a
// muted mixer fades to silence the same way, with its voices going on.
void MixerSetMaster(int percent);
void MixerSetMuted(bool muted);

// The music: a song from its start (nullptr for none), the one playing before fading out
// over MusicFadeFrames; its gain 0..GainOne (before the master volume). The song must stay
// alive while it plays.
void MixerPlayMusic(const MusicSong* song);
void MixerSetMusicGain(int32_t gain);
// The song playing has ended (or there is none).
bool MixerMusicFinished();

// Mixes the next `frames` frames into out (2 samples a frame).
void MixerMix(int16_t* out, uint32_t frames);

// Voices playing now (those fading out after their voice was taken not counted).
int MixerBusyVoices();

// The pan law for a pan of -127 (left) .. 0 (middle) .. 127 (right): gains of GainOne for
// each side with constant power (the middle 3 dB down on both), the far side at the ends
// 8 dB under the near one.
void PanGains(int8_t pan, int32_t& left, int32_t& right);

// The soft clip of one summed sample.
int16_t SoftClip(int32_t sum);

//-----------------------------------------------------------------------------
// The device's end (platform/pc/sound.cpp)
//-----------------------------------------------------------------------------
// Mixes the headless file to the program's time and closes it; closes the audio device.
void SoundShutdown();
