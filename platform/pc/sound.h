// platform/pc/sound.h -- the sound device of our PC: a card that holds loaded sounds and
// plays them on a fixed set of voices, mixed in stereo at 48,000 frames per second,
// exactly 200 frames per 1/240 s tick of the machine's clock.
//
// The window machine plays the mix through the host's audio; without an audio device, or
// when it fails, it plays nothing and says so in one line on standard error. The headless
// machine mixes on its virtual clock and, with VW_AUDIO=FILE, writes the whole mix as a
// 16-bit stereo WAV file, every sound starting at the frame of the program time at which
// it was started: the same run gives the same file.
//
// Every call may be made before the device is started or without one; it then does nothing.
#pragma once
#include <cstdint>
#include <string>

using SoundHandle = int16_t;            // a loaded sound
using LoopHandle = int16_t;             // a looping sound playing
constexpr SoundHandle NoSound = -1;
constexpr LoopHandle NoLoop = -1;
constexpr int SoundSlots = 64;          // sounds the device holds at once

// Starts the device with a master volume of 0..100. With on false the device stays
// silent: nothing is opened on the window machine, and the headless machine's file holds
// silence.
void StartSoundDevice(uint8_t volumePercent, bool on);

// Takes a WAV file's bytes into the device (resampled to 48,000 per second). NoSound and
// the reason, for a message naming the file, when the file is not a WAV file the device
// takes or the device is full.
SoundHandle LoadSound(const uint8_t* bytes, uint32_t size, std::string& problem);

// Plays a loaded sound once. volume 0..255; pan -127 (left only) .. 0 (both) .. 127 (right only).
void PlaySound(SoundHandle sound, uint8_t volume, int8_t pan);

// Plays a loaded sound over and over until StopLoop.
LoopHandle StartLoop(SoundHandle sound, uint8_t volume, int8_t pan);
void StopLoop(LoopHandle loop);

// Mutes and unmutes the whole device; the sounds go on in silence.
void SetSoundMuted(bool muted);
bool SoundMuted();
