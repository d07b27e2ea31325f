// platform/pc/sound.cpp -- the sound device: the loaded sounds, the service the programs
// call, and its outputs: the headless machine's WAV file here, and the window machine's
// audio device (platform/window/audio.cpp) through the machine.
//
// Headless: the mix is made lazily, up to the program time of each call and at the end:
// frame F of the file is mixed after every call made before program clock F * 4971 / 200,
// so a sound started at program clock C begins at frame C * 200 / 4971. The file is
// written under a temporary name and renamed over VW_AUDIO at the end, so a file it
// replaces is never left half-written.
//
// Window: the machine's audio device pulls the mix from its own thread; the program's calls
// change the voices with the device locked.
//
// Sections: [State] [Outputs] [Service] [Machine]
#include "platform/pc/sound.h"

#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include <span>
#include <vector>

#include "platform/host/inside.h"
#include "platform/host/mixer.h"
#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/settings.h"

//-----------------------------------------------------------------------------
// [State]
//-----------------------------------------------------------------------------
namespace {
enum class Output : uint8_t { None, File, Device };

// A loop being played: its voice and the start it belongs to.
struct LoopVoice {
    bool playing;
    int voice;
    uint32_t serial;
};
constexpr int LoopSlots = 8;

WavSound sounds[SoundSlots];     // the loaded sounds, frames 0 for a free slot
int soundCount;                  // slots handed out
MusicSong songs[MusicSlots];     // the loaded songs
int songCount;                   // song slots handed out
LoopVoice loops[LoopSlots];      // the loops playing
bool started;                    // StartSoundDevice ran
bool soundOn;                    // sounds are played at all
bool muted;                      // SetSoundMuted
Output output;                   // where the mix goes
int fileFd = -1;                 // the headless file, written under tempPath
std::string tempPath;            // its temporary name
uint64_t framesMixed;            // frames of the file mixed and written
uint64_t dataBytes;              // bytes of samples written
bool fileFailed;                 // a write failed: the file is given up

constexpr uint64_t LargestData = 0xFFFFFFFFull - WavHeaderBytes;   // what a WAV file can say

//-----------------------------------------------------------------------------
// [Outputs]
//-----------------------------------------------------------------------------
bool WriteAll(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t w = write(fileFd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

void FileFailed(const std::string& why) {
    if (!fileFailed) PlatformMessage("VW_AUDIO " + Settings().audioPath + ": " + why + "; no sound file written");
    fileFailed = true;
}

void OpenFile() {
    const std::string& path = Settings().audioPath;
    if (std::string why; !OutputTargetAllowed(path, "a sound file", why)) {
        FileFailed(why);
        return;
    }
    tempPath = path + ".part" + std::to_string(getpid());
    unlink(tempPath.c_str());   // a name of this process's own, left by an earlier one
    fileFd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fileFd < 0) {
        FileFailed("cannot be written");
        return;
    }
    const std::vector<uint8_t> header = WavHeader(0, 2, MixRate);
    if (!WriteAll(header.data(), header.size())) FileFailed("cannot be written");
    output = Output::File;
}

// Mixes the file up to the program's time.
void CatchUp() {
    if (output != Output::File) return;
    const uint64_t due = ProgramClock() * FramesPerTick / ClocksPerTick;
    int16_t block[FramesPerTick * 2 * 24];
    while (framesMixed < due) {
        uint64_t n = due - framesMixed;
        if (n > FramesPerTick * 24) n = FramesPerTick * 24;
        MixerMix(block, uint32_t(n));
        framesMixed += n;
        if (fileFailed) continue;
        if (dataBytes + n * 4 > LargestData) {
            FileFailed("the run is longer than a WAV file holds");
            continue;
        }
        if (!WriteAll(block, size_t(n) * 4)) FileFailed("cannot be written");
        dataBytes += n * 4;
    }
}

void CloseFile() {
    CatchUp();
    if (fileFd >= 0) {
        const std::vector<uint8_t> header = WavHeader(uint32_t(dataBytes), 2, MixRate);
        if (!fileFailed && pwrite(fileFd, header.data(), header.size(), 0) != ssize_t(header.size()))
            FileFailed("cannot be written");
        if (close(fileFd) != 0) FileFailed("cannot be written");
        fileFd = -1;
        // Checked again: what is at the name may have been replaced during the run.
        if (std::string why; !fileFailed && !OutputTargetAllowed(Settings().audioPath, "a sound file", why))
            FileFailed(why);
        if (!fileFailed && rename(tempPath.c_str(), Settings().audioPath.c_str()) != 0)
            FileFailed("cannot be written");
        if (fileFailed) unlink(tempPath.c_str());
    }
    output = Output::None;
}

// The voices are shared with the audio thread on the window machine.
void Lock() {
    if (output == Output::Device) MachineLockAudio();
}
void Unlock() {
    if (output == Output::Device) MachineUnlockAudio();
}

bool Playable(SoundHandle sound) {
    return started && soundOn && output != Output::None && sound >= 0 && sound < soundCount &&
           sounds[sound].frames > 0;
}

void Gains(uint8_t volume, int8_t pan, int32_t& left, int32_t& right) {
    const int32_t base = int32_t(volume) * GainOne / 255;
    int32_t panLeft = 0, panRight = 0;
    PanGains(pan, panLeft, panRight);
    left = int32_t((int64_t(base) * panLeft) >> 15);
    right = int32_t((int64_t(base) * panRight) >> 15);
}

// The gain of the music at Music=100: the songs are made at full scale, and sit under
// the effects at this.
constexpr int32_t MusicFullGain = 14600;   // -7 dB
}  // namespace

//-----------------------------------------------------------------------------
// [Service]
//-----------------------------------------------------------------------------
void StartSoundDevice(uint8_t volumePercent, bool on, uint8_t musicPercent) {
    if (started) return;
    started = true;
    soundOn = on;
    MixerReset(volumePercent);
    MixerSetMusicGain(MusicFullGain * (musicPercent > 100 ? 100 : musicPercent) / 100);
    if (HeadlessMachine()) {
        if (!Settings().audioPath.empty()) OpenFile();
    } else if (on && MachineOpenAudio()) {
        output = Output::Device;
    }
}

SoundHandle LoadSound(const uint8_t* bytes, uint32_t size, std::string& problem) {
    if (soundCount >= SoundSlots) {
        problem = "the sound device holds " + std::to_string(SoundSlots) + " sounds at most";
        return NoSound;
    }
    WavSound sound;
    if (!DecodeWav(std::span<const uint8_t>(bytes, size), sound, problem)) return NoSound;
    Lock();
    sounds[soundCount] = std::move(sound);
    Unlock();
    return SoundHandle(soundCount++);
}

void PlaySound(SoundHandle sound, uint8_t volume, int8_t pan, uint16_t pitch, uint8_t voices) {
    if (!Playable(sound)) return;
    CatchUp();
    int32_t left = 0, right = 0;
    Gains(volume, pan, left, right);
    MixerPlay how;
    const uint32_t p = pitch < 500 ? 500 : pitch > 2000 ? 2000 : pitch;
    how.pitch = p * PitchOne / 1000;
    how.voicesOfSound = voices;
    Lock();
    MixerStart(&sounds[sound], left, right, false, how);
    Unlock();
}

LoopHandle StartLoop(SoundHandle sound, uint8_t volume, int8_t pan, uint32_t startFrame) {
    if (!Playable(sound)) return NoLoop;
    int slot = 0;
    while (slot < LoopSlots && loops[slot].playing) ++slot;
    if (slot == LoopSlots) return NoLoop;
    CatchUp();
    int32_t left = 0, right = 0;
    Gains(volume, pan, left, right);
    MixerPlay how;
    how.startFrame = startFrame;
    Lock();
    const int voice = MixerStart(&sounds[sound], left, right, true, how);
    loops[slot] = LoopVoice{voice >= 0, voice, MixerSerial(voice)};
    Unlock();
    return loops[slot].playing ? LoopHandle(slot) : NoLoop;
}

void StopLoop(LoopHandle loop) {
    if (loop < 0 || loop >= LoopSlots || !loops[loop].playing) return;
    CatchUp();
    Lock();
    MixerStop(loops[loop].voice, loops[loop].serial);
    Unlock();
    loops[loop].playing = false;
}

uint32_t SoundFrames(SoundHandle sound) {
    return sound >= 0 && sound < soundCount ? sounds[sound].frames : 0;
}

MusicHandle LoadMusic(const uint8_t* bytes, uint32_t size, std::string& problem) {
    if (songCount >= MusicSlots) {
        problem = "the sound device holds " + std::to_string(MusicSlots) + " songs at most";
        return NoMusic;
    }
    MusicSong song;
    if (!DecodeMusic(std::span<const uint8_t>(bytes, size), song, problem)) return NoMusic;
    Lock();
    songs[songCount] = std::move(song);
    Unlock();
    return MusicHandle(songCount++);
}

void PlayMusic(MusicHandle music) {
    if (!started || !soundOn || output == Output::None) return;
    if (music != NoMusic && (music < 0 || music >= songCount)) return;
    CatchUp();
    Lock();
    MixerPlayMusic(music == NoMusic ? nullptr : &songs[music]);
    Unlock();
}

bool MusicEnded() {
    CatchUp();
    Lock();
    const bool ended = MixerMusicFinished();
    Unlock();
    return ended;
}

void SetSoundMuted(bool on) {
    muted = on;
    CatchUp();
    Lock();
    MixerSetMuted(on);
    Unlock();
}

bool SoundMuted() {
    return muted;
}

//-----------------------------------------------------------------------------
// [Machine]
//-----------------------------------------------------------------------------
void SoundShutdown() {
    if (output == Output::File) CloseFile();
    if (output == Output::Device) MachineCloseAudio();
    output = Output::None;
}
