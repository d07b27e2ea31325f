// platform/host/mixer.h -- the sound device's mixer: a fixed set of voices over loaded sounds,
// mixed into 16-bit stereo at 48,000 frames per second (200 frames per 1/240 s tick).
// Only the platform and its tests include this; the programs use platform/sound.h.
//
// A voice plays one sound once, or over and over (a loop, faded in and out over 5 ms),
// with a gain for each side.
// When every voice is busy a new sound takes the voice of the quietest sound that is not
// a loop, the oldest of equally quiet ones. The master volume scales the sum, which is
// then clipped softly: below the knee it passes unchanged, above it bends toward full
// scale and never reaches or wraps past it. Everything is integer arithmetic, so the same
// calls give the same samples on every machine.
#pragma once
#include <cstdint>

#include "formats/wav.h"

constexpr uint32_t MixRate = WavMixRate;
constexpr uint32_t FramesPerTick = 200;       // 48,000 / 240
constexpr int MixVoices = 16;
constexpr int32_t SoftClipKnee = 24576;       // sums up to this pass unchanged
constexpr int32_t GainOne = 32768;            // a gain of 1.0
constexpr uint32_t LoopFadeFrames = 240;      // 5 ms: a loop fades in at its start and out at its stop

// Clears every voice; the master volume goes back to 100 and unmuted.
void MixerReset();

// Starts a sound on a voice; gains are 0..GainOne for each side. Returns the voice, or -1
// when the sound is empty. The sound must stay alive while the voice plays it.
int MixerStart(const WavSound* sound, int32_t gainLeft, int32_t gainRight, bool loop);

// Stops the voice (a loop, say) if it still plays what it was started with: serial is
// MixerSerial of the voice at its start. A loop fades out over LoopFadeFrames first, as it
// faded in at its start, so that neither clicks; one stopped while still fading in fades
// out from the level it reached, over as many frames as it had faded in.
void MixerStop(int voice, uint32_t serial);
uint32_t MixerSerial(int voice);

// 0..100; a muted mixer gives silence, with its voices going on.
void MixerSetMaster(int percent);
void MixerSetMuted(bool muted);

// Mixes the next `frames` frames into out (2 samples a frame).
void MixerMix(int16_t* out, uint32_t frames);

// Voices playing now.
int MixerBusyVoices();

// The soft clip of one summed sample.
int16_t SoftClip(int32_t sum);

//-----------------------------------------------------------------------------
// The device's end (platform/pc/sound.cpp)
//-----------------------------------------------------------------------------
// Mixes the headless file to the program's time and closes it; closes the audio device.
void SoundShutdown();
