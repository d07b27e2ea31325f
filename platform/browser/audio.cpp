// platform/browser/audio.cpp -- the sound device's output in the page: the browser's Web
// Audio, at the device's 48,000 frames per second where the browser takes that rate (the
// page's worklet resamples it where it does not).
//
// The page's script (web/vw.js) makes the audio context and an AudioWorklet that keeps a
// queue of at most 30 ms of the mix; the worklet asks for more on its port, and the page
// answers on its own thread by pulling the mix here (BrowserAudioPull), which runs only
// while the program waits or shows a frame: the mixer's voices are never touched from two
// places at once. Browsers let a page's audio start only after a key or a click; the page
// resumes the context at the first one.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/browser/sdl/SDL.h"

namespace {
SDL_AudioCallback callback;      // the device's mix, nullptr while closed
void* callbackData;              // its user data
bool playing;                    // unpaused
std::vector<int16_t> block;      // the frames of one pull, two samples a frame
const char* lastError = "";      // what SDL_GetError says
}  // namespace

// clang-format off
EM_JS(int, BrowserAudioOpen, (int rate), {
    return Module.vw && Module.vw.audioOpen(rate) ? 1 : 0;
});
EM_JS(void, BrowserAudioClose, (), {
    if (Module.vw) Module.vw.audioClose();
});
// clang-format on

// Fills frames frames of 16-bit stereo for the page, silence while paused or closed.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* BrowserAudioPull(int frames) {
    block.assign(size_t(frames) * 2, 0);
    if (callback != nullptr && playing)
        callback(callbackData, reinterpret_cast<Uint8*>(block.data()), int(block.size() * sizeof(int16_t)));
    return block.data();
}

int SDL_InitSubSystem(Uint32) {
    return 0;
}

void SDL_QuitSubSystem(Uint32) {}

const char* SDL_GetError() {
    return lastError;
}

SDL_AudioDeviceID SDL_OpenAudioDevice(const char*, int, const SDL_AudioSpec* wanted, SDL_AudioSpec* obtained, int) {
    if (wanted->format != AUDIO_S16SYS || wanted->channels != 2) {
        lastError = "the page plays 16-bit stereo only";
        return 0;
    }
    if (BrowserAudioOpen(wanted->freq) == 0) {
        lastError = "the browser has no audio for this page";
        return 0;
    }
    callback = wanted->callback;
    callbackData = wanted->userdata;
    playing = false;
    if (obtained != nullptr) *obtained = *wanted;
    return 1;
}

void SDL_PauseAudioDevice(SDL_AudioDeviceID, int pause) {
    playing = pause == 0;
}

void SDL_CloseAudioDevice(SDL_AudioDeviceID) {
    BrowserAudioClose();
    callback = nullptr;
    playing = false;
}
