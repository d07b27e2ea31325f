// platform/pc/sound.h -- the sound device of our PC: a card that holds loaded sounds and
// plays them on a fixed set of voices, with a sequencer that plays music files on
// synthesised instruments, mixed in stereo at 48,000 frames per second, exactly 200 frames
// per 1/240 s tick of the machine's clock.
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
using MusicHandle = int16_t;            // a loaded song
constexpr SoundHandle NoSound = -1;
constexpr LoopHandle NoLoop = -1;
constexpr MusicHandle NoMusic = -1;
constexpr int SoundSlots = 64;          // sounds the device holds at once
constexpr int MusicSlots = 8;           // songs the device holds at once
constexpr uint16_t PitchAsRecorded = 1000;   // a pitch of 1000 per mille

// Starts the device with a master volume of 0..100 and a music volume of 0..100 (under
// the master volume; 0 is silent music). With on false the device stays silent: nothing
// is opened on the window machine, and the headless machine's file holds silence.
void StartSoundDevice(uint8_t volumePercent, bool on, uint8_t musicPercent = 0);

// Takes a WAV file's bytes into the device (resampled to 48,000 per second). NoSound and
// the reason, for a message naming the file, when the file is not a WAV file the device
// takes or the device is full.
SoundHandle LoadSound(const uint8_t* bytes, uint32_t size, std::string& problem);

// Plays a loaded sound once. volume 0..255; pan -127 (left) .. 0 (middle) .. 127 (right),
// with constant power (the middle 3 dB down on each side) and a limited width: at the
// pan's ends the far side is 8 dB under the near one, never silent. pitch in per mille
// (500..2000; 1000 as recorded); voices: the most instances of this sound at once (0:
// any), a new one beyond them taking the oldest's voice.
void PlaySound(SoundHandle sound, uint8_t volume, int8_t pan, uint16_t pitch = PitchAsRecorded, uint8_t voices = 0);

// Plays a loaded sound over and over until StopLoop, from its frame startFrame (any
// number: it is taken round the sound's length).
LoopHandle StartLoop(SoundHandle sound, uint8_t volume, int8_t pan, uint32_t startFrame = 0);
void StopLoop(LoopHandle loop);

// Frames of a loaded sound at 48,000 per second, 0 for none.
uint32_t SoundFrames(SoundHandle sound);

// Takes a music file's bytes into the device (formats/music.h). NoMusic and the reason
// when it is not one or the device is full.
MusicHandle LoadMusic(const uint8_t* bytes, uint32_t size, std::string& problem);

// Plays a song from its start, in place of the one playing (which fades out over 20 ms);
// NoMusic stops the music so.
void PlayMusic(MusicHandle music);

// The song played last has played to its end (a song without a loop), or none plays.
bool MusicEnded();

// Mutes and unmutes the whole device; the sounds go on in silence.
void SetSoundMuted(bool muted);
bool SoundMuted();
