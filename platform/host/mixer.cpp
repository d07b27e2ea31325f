// platform/host/mixer.cpp -- voices, the music, the master volume and the soft clip.
#include "platform/host/mixer.h"

#include <cassert>

namespace {

// One voice of the mixer.
struct Voice {
    const WavSound* sound;   // what it plays, nullptr when free
    uint32_t position;       // the next frame of the sound
    uint32_t fraction;       // and how far past it, of 65536 (a pitch other than PitchOne)
    uint32_t pitch;          // frames of the sound a frame, 16.16
    int32_t gainLeft;        // 0..GainOne
    int32_t gainRight;
    int32_t scale;           // 0..GainOne: the level a taken sound's fade-out began at
    bool loop;               // starts again at the end instead of stopping
    uint32_t serial;         // start number, so a stop never hits a later sound
    uint32_t fadeIn;         // frames of a loop's fade-in still to come
    uint32_t fadeOut;        // frames of a fade-out left, 0 when not stopping
    uint32_t fadeLength;     // the fade-out's whole length
};

// A song and how it fades.
struct Music {
    MusicPlayer player;
    uint32_t fadeOut;        // frames left of its fade-out, 0 when playing on
};

Voice voices[MixVoices];      // the fixed set of voices
Voice taken[MixVoices];       // sounds fading out after their voice was taken
uint32_t startCount;          // starts so far: the serial of the latest
int masterPercent = 100;      // the master volume asked for
int32_t masterNow = 100 * int32_t(MasterRampFrames);   // the master volume now, of 100 * MasterRampFrames
bool muted;                   // fading to or at silence while true
Music music;                  // the song playing
Music fading;                 // the song before it, fading out
int32_t musicGain;            // 0..GainOne
bool mixedYet;                // a frame has been mixed since the reset: volume changes ramp

constexpr int32_t MasterScale = 100 * int32_t(MasterRampFrames);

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

// The voice's level now, of GainOne, as its fades have left it.
int32_t LevelOf(const Voice& v) {
    int64_t level = v.scale;
    if (v.fadeIn > 0) level = level * int64_t(LoopFadeFrames - v.fadeIn) / int64_t(LoopFadeFrames);
    if (v.fadeOut > 0) level = level * int64_t(v.fadeOut) / int64_t(v.fadeLength);
    return int32_t(level);
}

// The sound on voice i fades out beside the sound that takes the voice.
void LetGo(int i) {
    Voice& v = voices[i];
    if (v.sound == nullptr) return;
    int slot = 0;
    for (int k = 0; k < MixVoices; ++k) {
        if (taken[k].sound == nullptr) {
            slot = k;
            break;
        }
        if (taken[k].fadeOut < taken[slot].fadeOut) slot = k;
    }
    Voice t = v;
    t.scale = LevelOf(v);
    t.fadeIn = 0;
    t.fadeOut = TakenFadeFrames;
    t.fadeLength = TakenFadeFrames;
    taken[slot] = t;
    v.sound = nullptr;
}

// One frame of a sound (a side) at a place between frames: Catmull-Rom through the four
// frames around it; past the ends a one-shot's first and last frames go on, a loop's come round.
int32_t Interpolated(const Voice& v, uint32_t side) {
    const int16_t* s = v.sound->samples.data();
    const int64_t length = v.sound->frames;
    auto at = [&](int64_t f) -> int32_t {
        if (v.loop) f = ((f % length) + length) % length;
        else f = f < 0 ? 0 : f >= length ? length - 1 : f;
        return s[size_t(f) * 2 + side];
    };
    const int64_t p = v.position;
    int64_t y0, y1, y2, y3;
    if (p >= 1 && p + 2 < length) {
        const int16_t* q = s + size_t(p) * 2 + side;
        y0 = q[-2], y1 = q[0], y2 = q[2], y3 = q[4];
    } else {
        y0 = at(p - 1), y1 = at(p), y2 = at(p + 1), y3 = at(p + 2);
    }
    const int64_t t = v.fraction;
    const int64_t c1 = y2 - y0;
    const int64_t c2 = 2 * y0 - 5 * y1 + 4 * y2 - y3;
    const int64_t c3 = (y3 - y0) + 3 * (y1 - y2);
    const int64_t y = y1 + ((((((c3 * t) >> 16) + c2) * t >> 16) + c1) * t >> 17);
    return int32_t(y < -32768 ? -32768 : y > 32767 ? 32767 : y);
}

// Adds the voice's next n frames into sum; frees it at its end.
void MixVoice(Voice& v, int32_t* sum, uint32_t n) {
    const int16_t* s = v.sound->samples.data();
    const uint32_t length = v.sound->frames;
    const int32_t gl = v.gainLeft, gr = v.gainRight;
    uint32_t i = 0;
    // Frame by frame while fading, at another pitch or between frames.
    while (i < n && v.sound != nullptr &&
           (v.fadeIn > 0 || v.fadeOut > 0 || v.pitch != PitchOne || v.fraction != 0 || v.scale != GainOne)) {
        int32_t left, right;
        if (v.pitch == PitchOne && v.fraction == 0) {
            left = s[size_t(v.position) * 2];
            right = s[size_t(v.position) * 2 + 1];
        } else {
            left = Interpolated(v, 0);
            right = Interpolated(v, 1);
        }
        int32_t l = (left * gl) >> 15, r = (right * gr) >> 15;
        if (v.scale != GainOne) {
            l = int32_t((int64_t(l) * v.scale) >> 15);
            r = int32_t((int64_t(r) * v.scale) >> 15);
        }
        if (v.fadeOut > 0) {
            l = l * int32_t(v.fadeOut) / int32_t(v.fadeLength);
            r = r * int32_t(v.fadeOut) / int32_t(v.fadeLength);
        } else if (v.fadeIn > 0) {
            const int32_t step = int32_t(LoopFadeFrames - v.fadeIn + 1);
            l = l * step / int32_t(LoopFadeFrames);
            r = r * step / int32_t(LoopFadeFrames);
        }
        sum[i * 2] += l;
        sum[i * 2 + 1] += r;
        ++i;
        v.fraction += v.pitch;
        v.position += v.fraction >> 16;
        v.fraction &= 0xFFFF;
        if (v.position >= length) {
            if (v.loop) v.position %= length;
            else v.sound = nullptr;
        }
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

// The pan law: constant power, the angle from the middle (45 degrees) at most
// PanReach radians either way, so that at the ends the far side is 8 dB under the near
// one (tan(pi/4 + PanReach) = 10^(8/20)).
constexpr double PanReach = 0.40670;

// sin x for the table below, by its series (x within -pi .. pi).
constexpr double SeriesSine(double x) {
    double term = x, sum = x;
    for (int k = 1; k < 14; ++k) {
        term *= -x * x / double((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

// The gain of the right side for pans -127..127, of GainOne; the left's is the mirror.
struct PanTable {
    int32_t right[255];
};
constexpr PanTable MakePanTable() {
    PanTable t{};
    for (int p = -127; p <= 127; ++p) {
        const double angle = 0.78539816339744831 + PanReach * p / 127.0;
        t.right[p + 127] = int32_t(SeriesSine(angle) * GainOne + 0.5);
    }
    return t;
}
constexpr PanTable PanTableGains = MakePanTable();
static_assert(PanTableGains.right[127] == 23170, "the middle is 3 dB down");

}  // namespace

void PanGains(int8_t pan, int32_t& left, int32_t& right) {
    const int32_t p = pan < -127 ? -127 : pan;
    left = PanTableGains.right[127 - p];
    right = PanTableGains.right[127 + p];
}

void MixerReset(int percent) {
    for (Voice& v : voices) v = Voice{};
    for (Voice& v : taken) v = Voice{};
    startCount = 0;
    masterPercent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    masterNow = masterPercent * int32_t(MasterRampFrames);
    muted = false;
    music = Music{};
    fading = Music{};
    musicGain = 0;
    mixedYet = false;
}

int MixerStart(const WavSound* sound, int32_t gainLeft, int32_t gainRight, bool loop, const MixerPlay& how) {
    if (sound == nullptr || sound->frames == 0) return -1;
    assert(gainLeft >= 0 && gainLeft <= GainOne && gainRight >= 0 && gainRight <= GainOne &&
           "mixer gains are 0..GainOne");
    assert(how.pitch > 0 && how.pitch <= 4 * PitchOne && "a voice's pitch is above 0 and at most 4");
    int i = -1;
    if (how.voicesOfSound > 0) {
        // At its limit, the sound's oldest instance gives way.
        int playing = 0;
        for (int k = 0; k < MixVoices; ++k) {
            const Voice& v = voices[k];
            if (v.sound != sound || v.fadeOut > 0) continue;
            ++playing;
            if (i < 0 || v.serial < voices[i].serial) i = k;
        }
        if (playing < how.voicesOfSound) i = -1;
    }
    if (i < 0) i = ChooseVoice();
    LetGo(i);
    voices[i] = Voice{sound, how.startFrame % sound->frames, 0, how.pitch, gainLeft, gainRight, GainOne, loop,
                      ++startCount, loop ? LoopFadeFrames : 0, 0, 0};
    return i;
}

void MixerStop(int voice, uint32_t serial) {
    if (voice < 0 || voice >= MixVoices) return;
    Voice& v = voices[voice];
    if (v.serial != serial || v.sound == nullptr || v.fadeOut > 0) return;
    const uint32_t length = v.loop ? LoopFadeFrames : TakenFadeFrames;
    // From the level reached: a loop still fading in fades out from there.
    const uint32_t level = v.fadeIn > 0 ? LoopFadeFrames - v.fadeIn : length;
    v.fadeIn = 0;
    v.fadeLength = length;
    v.fadeOut = level;
    if (level == 0) v.sound = nullptr;
}

uint32_t MixerSerial(int voice) {
    return voice >= 0 && voice < MixVoices ? voices[voice].serial : 0;
}

void MixerSetMaster(int percent) {
    masterPercent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    // Before the first frame there is nothing to move from.
    if (!mixedYet) masterNow = muted ? 0 : masterPercent * int32_t(MasterRampFrames);
}

void MixerSetMuted(bool on) {
    muted = on;
    if (!mixedYet) masterNow = muted ? 0 : masterPercent * int32_t(MasterRampFrames);
}

void MixerPlayMusic(const MusicSong* song) {
    if (music.player.song != nullptr) {
        fading = music;
        fading.fadeOut = MusicFadeFrames;
    }
    music = Music{};
    MusicStart(music.player, song);
}

void MixerSetMusicGain(int32_t gain) {
    musicGain = gain < 0 ? 0 : gain > GainOne ? GainOne : gain;
}

bool MixerMusicFinished() {
    return MusicFinished(music.player);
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
    int32_t faded[Block * 2];
    if (frames > 0) mixedYet = true;
    while (frames > 0) {
        const uint32_t n = frames < Block ? frames : Block;
        for (uint32_t i = 0; i < n * 2; ++i) sum[i] = 0;
        for (Voice& v : voices)
            if (v.sound != nullptr) MixVoice(v, sum, n);
        for (Voice& v : taken)
            if (v.sound != nullptr) MixVoice(v, sum, n);
        if (music.player.song != nullptr) MusicRender(music.player, sum, n, musicGain);
        if (fading.player.song != nullptr) {
            for (uint32_t i = 0; i < n * 2; ++i) faded[i] = 0;
            MusicRender(fading.player, faded, n, musicGain);
            for (uint32_t i = 0; i < n && fading.fadeOut > 0; ++i, --fading.fadeOut) {
                sum[i * 2] += int32_t(int64_t(faded[i * 2]) * fading.fadeOut / MusicFadeFrames);
                sum[i * 2 + 1] += int32_t(int64_t(faded[i * 2 + 1]) * fading.fadeOut / MusicFadeFrames);
            }
            if (fading.fadeOut == 0) fading = Music{};
        }
        const int32_t target = muted ? 0 : masterPercent * int32_t(MasterRampFrames);
        for (uint32_t i = 0; i < n; ++i) {
            // The master volume moves a hundredth of its range a frame toward its target.
            if (masterNow < target) masterNow = masterNow + 100 < target ? masterNow + 100 : target;
            else if (masterNow > target) masterNow = masterNow - 100 > target ? masterNow - 100 : target;
            out[i * 2] = SoftClip(int32_t(int64_t(sum[i * 2]) * masterNow / MasterScale));
            out[i * 2 + 1] = SoftClip(int32_t(int64_t(sum[i * 2 + 1]) * masterNow / MasterScale));
        }
        out += n * 2;
        frames -= n;
    }
}
