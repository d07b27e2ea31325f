// platform/browser/sdl/SDL.h -- in the web build, the part of SDL's audio interface that the
// sound device (platform/pc/sound.cpp) uses, given by the browser's audio
// (platform/browser/audio.cpp), so that the device's code is the same on every machine.
// Nothing else of SDL exists in the page.
#pragma once
#include <cstdint>

using Uint8 = uint8_t;
using Uint16 = uint16_t;
using Uint32 = uint32_t;
using SDL_AudioDeviceID = Uint32;
using SDL_AudioFormat = Uint16;
using SDL_AudioCallback = void (*)(void* userdata, Uint8* stream, int length);

constexpr Uint32 SDL_INIT_AUDIO = 0x10;
constexpr SDL_AudioFormat AUDIO_S16SYS = 0x8010;   // signed 16-bit samples, the machine's byte order

struct SDL_AudioSpec {
    int freq;                   // frames per second
    SDL_AudioFormat format;     // AUDIO_S16SYS only
    Uint8 channels;             // 2 only
    Uint8 silence;
    Uint16 samples;             // frames per call of the callback (the browser takes more)
    Uint16 padding;
    Uint32 size;
    SDL_AudioCallback callback;
    void* userdata;
};

// 0 where the browser has audio, else -1 (SDL_GetError then says why).
int SDL_InitSubSystem(Uint32 flags);
void SDL_QuitSubSystem(Uint32 flags);
const char* SDL_GetError();

// One device: the page's audio, pulling the callback on the page's thread whenever the
// program waits, so the callback never runs beside the program's own code.
SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int capture, const SDL_AudioSpec* wanted,
                                      SDL_AudioSpec* obtained, int allowedChanges);
void SDL_PauseAudioDevice(SDL_AudioDeviceID device, int pause);
void SDL_CloseAudioDevice(SDL_AudioDeviceID device);
// No other thread touches the voices: nothing to lock.
inline void SDL_LockAudioDevice(SDL_AudioDeviceID) {}
inline void SDL_UnlockAudioDevice(SDL_AudioDeviceID) {}
