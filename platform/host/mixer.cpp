// platform/host/mixer.cpp -- voices, the master volume and the soft clip.
#include "platform/host/mixer.h"

#include <cassert>

namespace {

// One voice of the mixer.
struct Voice {
    const WavSound* sound;   // what it plays, nullptr when free
    uint32_t position;       // the next frame of the sound
    int32_t gainLeft;        // 0..GainOne
    int32_t gainRight;
    bool loop;               // starts again at the end instead of stopping
    uint32_t serial;         // start number, so a stop never hits a later sound
    uint32_t fadeIn;         // frames of a loop's fade-in still to come
    uint32_t fadeOut;        // frames of a stopped loop's fade-out left, 0 when not stopped
};

Voice voices[MixVoices];   // the fixed set of voices
uint32_t startCount;       // starts so far: the serial of the latest
int masterPercent = 100;   // the master volume
bool muted;                // silence while true

int32_t Loudness(const Voice& v) { return v.gainLeft > v.gainRight ? v.gainLeft : v.gainRight; }

// The voice a new sound takes: a free one, else the quietest one-shot, the oldest of equals.
int ChooseVoice() {
    int chosen = -1;
    for (int i = 0; i < MixVoices; ++i) {
        const Voice& v = voices[i];
        if (v.sound == nullptr) return i;
        if (v.loop) continue;
        if (chosen < 0) {
            chosen = i;
            continue;
        }
        const Voice& c = voices[chosen];
        if (Loudness(v) < Loudness(c) || (Loudness(v) == Loudness(c) && v.serial < c.serial)) chosen = i;
    }
    if (chosen < 0) {
        // Every voice a loop: the oldest loop gives way.
        chosen = 0;
        for (int i = 1; i < MixVoices; ++i)
            if (voices[i].serial < voices[chosen].serial) chosen = i;
    }
    return chosen;
}

}  // namespace

void MixerReset() {
    for (Voice& v : voices) v = Voice{};
    startCount = 0;
    masterPercent = 100;
    muted = false;
}

int MixerStart(const WavSound* sound, int32_t gainLeft, int32_t gainRight, bool loop) {
    if (sound == nullptr || sound->frames == 0) return -1;
    assert(gainLeft >= 0 && gainLeft <= GainOne && gainRight >= 0 && gainRight <= GainOne &&
           "mixer gains are 0..GainOne");
    const int i = ChooseVoice();
    voices[i] = Voice{sound, 0, gainLeft, gainRight, loop, ++startCount, loop ? LoopFadeFrames : 0, 0};
    return i;
}

void MixerStop(int voice, uint32_t serial) {
    if (voice < 0 || voice >= MixVoices) return;
    Voice& v = voices[voice];
    if (v.serial != serial || v.sound == nullptr) return;
    if (!v.loop) {
        v.sound = nullptr;
    } else if (v.fadeOut == 0) {
        // From the level reached: a loop still fading in fades out over the frames it had
        // faded in for, so that no frame is louder than the one before the stop.
        v.fadeOut = LoopFadeFrames - v.fadeIn;
        v.fadeIn = 0;
        if (v.fadeOut == 0) v.sound = nullptr;   // stopped before its first frame
    }
}

uint32_t MixerSerial(int voice) {
    return voice >= 0 && voice < MixVoices ? voices[voice].serial : 0;
}

void MixerSetMaster(int percent) {
    masterPercent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

void MixerSetMuted(bool on) {
    muted = on;
}

int MixerBusyVoices() {
    int busy = 0;
    for (const Voice& v : voices) busy += v.sound != nullptr;
    return busy;
}

int16_t SoftClip(int32_t sum) {
    const int64_t magnitude = sum < 0 ? -int64_t(sum) : int64_t(sum);
    if (magnitude <= SoftClipKnee) return int16_t(sum);
    // Above the knee: knee + over * room / (over + room), which approaches full scale
    // (knee + room = 32767) and never gets there.
    constexpr int64_t room = 32767 - SoftClipKnee;
    const int64_t over = magnitude - SoftClipKnee;
    const int64_t bent = SoftClipKnee + over * room / (over + room);
    return int16_t(sum < 0 ? -bent : bent);
}

void MixerMix(int16_t* out, uint32_t frames) {
    // Block by block, so the sums stay on the stack.
    constexpr uint32_t Block = FramesPerTick;
    int32_t sum[Block * 2];
    const int32_t master = muted ? 0 : masterPercent;
    while (frames > 0) {
        const uint32_t n = frames < Block ? frames : Block;
        for (uint32_t i = 0; i < n * 2; ++i) sum[i] = 0;
        for (Voice& v : voices) {
            if (v.sound == nullptr) continue;
            const int16_t* s = v.sound->samples.data();
            const uint32_t length = v.sound->frames;
            const int32_t gl = v.gainLeft, gr = v.gainRight;
            uint32_t i = 0;
            // A loop fading in or out, frame by frame.
            while (i < n && v.sound != nullptr && (v.fadeIn > 0 || v.fadeOut > 0)) {
                const int32_t step = v.fadeOut > 0 ? int32_t(v.fadeOut) : int32_t(LoopFadeFrames - v.fadeIn + 1);
                const int16_t* p = s + size_t(v.position) * 2;
                sum[i * 2] += ((int32_t(p[0]) * gl) >> 15) * step / int32_t(LoopFadeFrames);
                sum[i * 2 + 1] += ((int32_t(p[1]) * gr) >> 15) * step / int32_t(LoopFadeFrames);
                ++i;
                if (++v.position >= length) v.position = 0;
                if (v.fadeIn > 0) --v.fadeIn;
                if (v.fadeOut > 0 && --v.fadeOut == 0) v.sound = nullptr;
            }
            while (i < n && v.sound != nullptr) {
                uint32_t run = length - v.position;
                if (run > n - i) run = n - i;
                const int16_t* p = s + size_t(v.position) * 2;
                int32_t* o = sum + i * 2;
                for (uint32_t k = 0; k < run; ++k) {
                    o[2 * k] += (int32_t(p[2 * k]) * gl) >> 15;
                    o[2 * k + 1] += (int32_t(p[2 * k + 1]) * gr) >> 15;
                }
                i += run;
                v.position += run;
                if (v.position >= length) {
                    if (v.loop) v.position = 0;
                    else v.sound = nullptr;
                }
            }
        }
        for (uint32_t i = 0; i < n * 2; ++i) out[i] = SoftClip(sum[i] * master / 100);
        out += n * 2;
        frames -= n;
    }
}
