// platform/window/audio.cpp -- the window machine's sound output: SDL's audio device, which
// pulls the mix (host/mixer.h) from its own thread in blocks of 256 frames (5.3 ms). The
// program's calls change the voices with the device locked, so a sound starts within that
// block and the host's own latency of the call. In the browser build SDL's audio calls
// reach the page's audio (platform/browser/audio.cpp).
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/host/mixer.h"
#include "platform/pc/inside.h"
#include "platform/window/inside.h"

namespace {
SDL_AudioDeviceID device;        // the audio device, 0 for none
bool audioSubsystem;             // SDL's audio subsystem is ours to quit

void AudioCallback(void*, Uint8* stream, int length) {
    MixerMix(reinterpret_cast<int16_t*>(stream), uint32_t(length) / 4);
}

// The host's sound libraries print their own complaints about a missing device to the
// standard error (ALSA's several lines before SDL gives up on it); while the device is
// looked for, that goes to /dev/null, so a machine without sound says so in our one line.
int MuteStandardError() {
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
    return saved;
}

void RestoreStandardError(int saved) {
    if (saved < 0) return;
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
}
}  // namespace

bool WindowAudioOpen() {
    const int savedError = MuteStandardError();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        RestoreStandardError(savedError);
        PlatformMessage(std::string("No sound: ") + SDL_GetError());
        return false;
    }
    audioSubsystem = true;
    SDL_AudioSpec want{};
    want.freq = int(MixRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 256;
    want.callback = AudioCallback;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    RestoreStandardError(savedError);
    if (device == 0) {
        PlatformMessage(std::string("No sound: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioSubsystem = false;
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void WindowAudioLock() {
    if (device != 0) SDL_LockAudioDevice(device);
}

void WindowAudioUnlock() {
    if (device != 0) SDL_UnlockAudioDevice(device);
}

void WindowAudioClose() {
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
    }
    if (audioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioSubsystem = false;
}
