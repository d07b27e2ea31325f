// tests/platform/host/mixer_test.cpp -- the sound device's mixer: the soft clip, the voices
// and which gives way when all are busy or a sound is at its limit, loops, pitches, the
// pan law, the master volume and muting with their ramps, and the music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/host/mixer.h"

namespace {
// A sound of `frames` frames at one level on both sides.
WavSound Constant(int16_t level, uint32_t frames) {
    WavSound s;
    s.frames = frames;
    s.samples.assign(size_t(frames) * 2, level);
    return s;
}

std::vector<int16_t> Mixed(uint32_t frames) {
    std::vector<int16_t> out(size_t(frames) * 2, 0x5555);
    MixerMix(out.data(), frames);
    return out;
}
}  // namespace

TEST(Mixer, SoftClipPassesBelowTheKneeAndBendsAboveItWithoutWrapping) {
    struct Case {
        int32_t sum;
        int16_t expected;
    };
    const Case cases[] = {
        {0, 0}, {1000, 1000}, {-1000, -1000}, {SoftClipKnee, SoftClipKnee}, {-SoftClipKnee, -SoftClipKnee},
        {SoftClipKnee + 8191, SoftClipKnee + 4095}, {-(SoftClipKnee + 8191), -(SoftClipKnee + 4095)},
        {16 * 32767, 32634}, {-16 * 32768, -32634},
    };
    for (const Case& c : cases) EXPECT_EQ(SoftClip(c.sum), c.expected) << c.sum;
    int16_t previous = SoftClip(-16 * 32768);
    for (int32_t sum = -16 * 32768; sum <= 16 * 32767; sum += 37) {
        const int16_t v = SoftClip(sum);
        ASSERT_GE(v, previous) << sum;   // never folds back
        ASSERT_LT(v, 32767) << sum;
        ASSERT_GT(v, -32767) << sum;
        previous = v;
    }
}

TEST(Mixer, GainsMasterAndMuteScaleTheSumAndMoveThereWithoutAStep) {
    MixerReset();
    const WavSound a = Constant(10000, 1000);
    const WavSound b = Constant(-2000, 1000);
    MixerStart(&a, GainOne, GainOne / 2, false);
    MixerStart(&b, GainOne, GainOne, false);
    std::vector<int16_t> out = Mixed(2);
    EXPECT_EQ(out[0], 8000);
    EXPECT_EQ(out[1], 3000);
    // A new master volume is reached over at most MasterRampFrames, a hundredth of the
    // range a frame: no step from one frame to the next above 1 % of the sum.
    MixerSetMaster(40);
    out = Mixed(MasterRampFrames);
    for (uint32_t k = 1; k < MasterRampFrames; ++k) ASSERT_LE(std::abs(out[k * 2] - out[(k - 1) * 2]), 80) << k;
    EXPECT_LT(out[0], 8000);
    EXPECT_GT(out[0], 3200);
    EXPECT_EQ(out[2 * 143], 3200);
    EXPECT_EQ(out[2 * 143 + 1], 1200);
    // Muting fades to silence the same way, and unmuting back.
    MixerSetMuted(true);
    out = Mixed(MasterRampFrames);
    for (uint32_t k = 1; k < MasterRampFrames; ++k) ASSERT_LE(std::abs(out[k * 2] - out[(k - 1) * 2]), 80) << k;
    EXPECT_GT(out[0], 0);
    EXPECT_EQ(out[2 * 95], 0);
    EXPECT_EQ(out[2 * 239], 0);
    MixerSetMuted(false);
    // The voices went on while muted: 1000 - 2 - 480 frames left, then silence.
    out = Mixed(600);
    EXPECT_EQ(out[2 * 100], 3200);
    EXPECT_EQ(out[2 * 517], 3200);
    EXPECT_EQ(out[2 * 518], 0);
    EXPECT_EQ(out[2 * 519 + 1], 0);
    EXPECT_EQ(MixerBusyVoices(), 0);
    // Reset sets the master volume at once.
    MixerReset(40);
    MixerStart(&a, GainOne, GainOne, false);
    EXPECT_EQ(Mixed(1)[0], 4000);
}

TEST(Mixer, PanIsConstantPowerAndAtItsEndsEightDecibelsWide) {
    int32_t l = 0, r = 0;
    PanGains(0, l, r);
    EXPECT_EQ(l, 23170);
    EXPECT_EQ(r, 23170);
    for (int pan = -127; pan <= 127; ++pan) {
        PanGains(int8_t(pan), l, r);
        const double power = (double(l) * l + double(r) * r) / (double(GainOne) * GainOne);
        ASSERT_NEAR(power, 1.0, 0.0002) << pan;
        // The side of the pan is the louder one, on both channels' account.
        if (pan > 0) {
            ASSERT_GT(r, l) << pan;
        }
        if (pan < 0) {
            ASSERT_GT(l, r) << pan;
        }
        const double apart = 20 * std::log10(double(std::max(l, r)) / std::min(l, r));
        ASSERT_LE(apart, 8.0 + 0.01) << pan;
    }
    PanGains(127, l, r);
    EXPECT_NEAR(20 * std::log10(double(r) / l), 8.0, 0.01);
    PanGains(-128, l, r);   // the one past the end counts as the end
    EXPECT_NEAR(20 * std::log10(double(l) / r), 8.0, 0.01);
}

TEST(Mixer, ASoundAtItsVoiceLimitTakesItsOwnOldestVoiceWhichFadesOut) {
    MixerReset();
    const WavSound shot = Constant(8000, 2000);
    const WavSound other = Constant(100, 2000);
    MixerPlay three;
    three.voicesOfSound = 3;
    // Two other sounds, quieter, then three shots.
    MixerStart(&other, 1000, 1000, false);
    MixerStart(&other, 1000, 1000, false);
    const int first = MixerStart(&shot, GainOne, GainOne, false, three);
    MixerStart(&shot, GainOne, GainOne, false, three);
    MixerStart(&shot, GainOne, GainOne, false, three);
    EXPECT_EQ(MixerBusyVoices(), 5);
    std::vector<int16_t> out = Mixed(10);
    const int16_t full = out[0];
    // A fourth shot: not a free voice, not the quietest, but the first shot's.
    EXPECT_EQ(MixerStart(&shot, GainOne, GainOne, false, three), first);
    EXPECT_EQ(MixerBusyVoices(), 5);
    // The first shot fades out over TakenFadeFrames beside the new one: the sum rises by
    // no more than the fade's steps, and settles at three shots' worth after it.
    out = Mixed(TakenFadeFrames + 10);
    EXPECT_GT(out[0], full);
    for (uint32_t k = 1; k < TakenFadeFrames + 10; ++k) ASSERT_LE(std::abs(out[k * 2] - out[(k - 1) * 2]), 8000 / 90) << k;
    EXPECT_EQ(out[2 * (TakenFadeFrames + 5)], full);
    // Without a limit the same start takes a free voice.
    EXPECT_NE(MixerStart(&shot, GainOne, GainOne, false), first);
    EXPECT_EQ(MixerBusyVoices(), 6);
}

TEST(Mixer, APitchPlaysTheSoundFasterOrSlowerAndALoopStartsWhereAsked) {
    MixerReset();
    WavSound ramp;
    ramp.frames = 1000;
    for (uint32_t i = 0; i < ramp.frames; ++i) ramp.samples.insert(ramp.samples.end(), 2, int16_t(i * 10));
    MixerPlay fast;
    fast.pitch = PitchOne * 2;
    MixerStart(&ramp, GainOne, GainOne, false, fast);
    std::vector<int16_t> out = Mixed(600);
    // Twice as fast: every second frame, over in 500 frames.
    EXPECT_EQ(out[2 * 10], 200);
    EXPECT_EQ(out[2 * 499], 9980);
    EXPECT_EQ(out[2 * 500], 0);
    // 3 % higher: between frames, on the ramp's line.
    MixerPlay higher;
    higher.pitch = PitchOne * 103 / 100;
    MixerStart(&ramp, GainOne, GainOne, false, higher);
    out = Mixed(1000);
    EXPECT_NEAR(out[2 * 100], 1030, 2);
    EXPECT_NEAR(out[2 * 900], 9270, 2);
    EXPECT_EQ(out[2 * 972], 0);   // 1000 / 1.03 frames
    // A loop from frame 700, with its fade-in.
    MixerPlay from;
    from.startFrame = 1700;
    MixerStart(&ramp, GainOne, GainOne, true, from);
    out = Mixed(LoopFadeFrames + 400);
    EXPECT_EQ(out[0], 7000 / 240);
    EXPECT_EQ(out[2 * (LoopFadeFrames + 10)], (700 + LoopFadeFrames + 10) % 1000 * 10);
}

TEST(Mixer, ALoopStoppedWhileFadingInFadesOutFromWhereItGotAndASecondStopChangesNothing) {
    MixerReset();
    const WavSound loop = Constant(2400, 48000);
    const int voice = MixerStart(&loop, GainOne, GainOne, true);
    std::vector<int16_t> out = Mixed(100);
    EXPECT_EQ(out[2 * 99], 2400 * 100 / 240);
    MixerStop(voice, MixerSerial(voice));
    out = Mixed(50);
    MixerStop(voice, MixerSerial(voice));
    std::vector<int16_t> more = Mixed(60);
    out.insert(out.end(), more.begin(), more.end());
    EXPECT_EQ(out[0], 2400 * 100 / 240);
    for (size_t k = 1; k < 100; ++k) ASSERT_EQ(out[k * 2], 2400 * (100 - int(k)) / 240) << k;
    EXPECT_EQ(out[2 * 100], 0);
    EXPECT_EQ(MixerBusyVoices(), 0);
}

TEST(Mixer, MusicIsAddedAtItsGainAndGivesWayByFadingOut) {
    // A song of one square note held on a table of +-10000, from its first row.
    MusicSong song;
    song.framesPerRow = 480;
    song.rows = 100;
    MusicInstrument tone;
    tone.volume = 32768;
    tone.gainLeft = tone.gainRight = 32768;
    tone.attack = 0;
    tone.sustain = 32768;
    tone.release = 10;
    for (int t = 0; t < MusicTables; ++t)
        for (uint32_t i = 0; i < MusicTableSize; ++i) tone.samples.push_back(int16_t(i < MusicTableSize / 2 ? 10000 : -10000));
    song.instruments.push_back(tone);
    song.events.push_back(MusicEvent{0, 0, 0, 127, 0, 89478485u});   // 1,000 Hz
    MixerReset();
    MixerPlayMusic(&song);
    EXPECT_TRUE(Mixed(200) == std::vector<int16_t>(400, 0)) << "music at gain 0 is silent";
    MixerSetMusicGain(GainOne / 2);
    std::vector<int16_t> out = Mixed(200);
    int16_t peak = 0;
    for (int16_t v : out) peak = std::max<int16_t>(peak, v);
    EXPECT_NEAR(peak, 10000 * 127 / 128 / 2, 2);
    // Another song (none): the first fades out over MusicFadeFrames, frame by frame the
    // song as it would have gone on, scaled down.
    MixerPlayMusic(nullptr);
    out = Mixed(MusicFadeFrames + 10);
    MixerReset();
    MixerPlayMusic(&song);
    MixerSetMusicGain(GainOne / 2);
    Mixed(400);
    const std::vector<int16_t> on = Mixed(MusicFadeFrames + 10);
    for (uint32_t k = 0; k < MusicFadeFrames; ++k)
        ASSERT_NEAR(out[k * 2], on[k * 2] * int32_t(MusicFadeFrames - k) / int32_t(MusicFadeFrames), 1) << k;
    EXPECT_EQ(out[2 * (MusicFadeFrames + 5)], 0);
    MixerPlayMusic(nullptr);
    EXPECT_TRUE(MixerMusicFinished());
}
TEST(Mixer, LoopsFadeInComeRoundFadeOutWhenStoppedAndAStaleStopHitsNothing) {
    MixerReset();
    WavSound loop;
    loop.frames = 3;
    loop.samples = {2400, 2400, 4800, 4800, 7200, 7200};
    const int voice = MixerStart(&loop, GainOne, GainOne, true);
    const uint32_t serial = MixerSerial(voice);
    // Fading in: frame k at (k + 1) / 240 of its level.
    std::vector<int16_t> out = Mixed(LoopFadeFrames);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[2], 40);
    EXPECT_EQ(out[2 * 119 + 1], 2400 * 120 / 240 * (1 + 119 % 3));
    EXPECT_EQ(out[2 * 239], 7200);
    // Then round and round: 240 frames is a whole number of turns.
    out = Mixed(7);
    const std::vector<int16_t> expected = {2400, 2400, 4800, 4800, 7200, 7200, 2400, 2400, 4800, 4800, 7200, 7200,
                                           2400, 2400};
    EXPECT_EQ(out, expected);
    // Stopped: 240 frames fading out, from the full level down, then free.
    MixerStop(voice, serial);
    out = Mixed(LoopFadeFrames + 1);
    EXPECT_EQ(out[0], 4800);
    EXPECT_EQ(out[2 * 239], 2400 / 240);   // frame 240 of the loop since the stop: its first
    EXPECT_EQ(out[2 * 240], 0);
    EXPECT_EQ(MixerBusyVoices(), 0);
    // A later sound on the same voice is not stopped by the old loop's stop.
    const WavSound once = Constant(5, 100);
    EXPECT_EQ(MixerStart(&once, GainOne, GainOne, false), voice);
    MixerStop(voice, serial);
    EXPECT_EQ(MixerBusyVoices(), 1);
}

TEST(Mixer, WhenAllVoicesAreBusyTheQuietestOneShotGivesWayTheOldestOfEquals) {
    MixerReset();
    const WavSound s = Constant(100, 1000);
    std::vector<int> voices;
    // Voice 0 a loop (never replaced while a one-shot plays), voice 3 the quietest,
    // voices 5 and 9 the next quietest of equal loudness.
    for (int i = 0; i < MixVoices; ++i) {
        int32_t gain = GainOne;
        if (i == 3) gain = 1000;
        if (i == 5 || i == 9) gain = 2000;
        voices.push_back(MixerStart(&s, i == 0 ? 100 : gain, i == 0 ? 100 : gain, i == 0));
    }
    EXPECT_EQ(voices[15], 15);
    EXPECT_EQ(MixerBusyVoices(), MixVoices);
    EXPECT_EQ(MixerStart(&s, GainOne, GainOne, false), 3);
    EXPECT_EQ(MixerStart(&s, GainOne, GainOne, false), 5);
    EXPECT_EQ(MixerStart(&s, GainOne, GainOne, false), 9);
    // Now all one-shots equally loud: the oldest, voice 1.
    EXPECT_EQ(MixerStart(&s, GainOne, GainOne, false), 1);
    EXPECT_EQ(MixerBusyVoices(), MixVoices);
}

//-----------------------------------------------------------------------------
// Properties that hold however the voices are mixed
//-----------------------------------------------------------------------------

// A voice's loudness is its louder side: a sound panned hard to one side is as loud as
// one in the middle at that level, and a quieter one in the middle gives way first.
TEST(Mixer, TheQuietestVoiceByItsLouderSideGivesWay) {
    struct Case {
        int32_t left, right;   // voice 4's gains; every other voice at 8000 both sides
        int stolen;
    };
    constexpr Case cases[] = {
        {30000, 100, 7},   // loud on the left: voice 7 (6000 both sides) is quieter
        {100, 30000, 7},   // and on the right
        {5000, 100, 4},    // quieter than voice 7 by its louder side
        {100, 5000, 4},
        {6000, 0, 4},      // as quiet as voice 7 and older
    };
    const WavSound s = Constant(100, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "voice 4 at " << c.left << ", " << c.right);
        MixerReset();
        for (int i = 0; i < MixVoices; ++i) {
            const int32_t left = i == 4 ? c.left : i == 7 ? 6000 : 8000;
            const int32_t right = i == 4 ? c.right : i == 7 ? 6000 : 8000;
            ASSERT_EQ(MixerStart(&s, left, right, false), i);
        }
        EXPECT_EQ(MixerStart(&s, GainOne, GainOne, false), c.stolen);
    }
}

// With every voice a loop, the oldest loop gives way, then the next oldest.
TEST(Mixer, TheOldestLoopGivesWay) {
    MixerReset();
    const WavSound s = Constant(100, 1000);
    // Voices 0..15 started in the order 5, 6, ..., 15, then 0..4 (the first five retaken).
    for (int i = 0; i < MixVoices; ++i) ASSERT_EQ(MixerStart(&s, 1000, 1000, true), i);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(MixerStart(&s, 1000, 1000, true), i) << "the oldest loop";
    for (int i = 5; i < 9; ++i) EXPECT_EQ(MixerStart(&s, GainOne, GainOne, true), i) << "the oldest loop, not the newest";
    EXPECT_EQ(MixerBusyVoices(), MixVoices);
}

// The master volume scales the sum before the soft clip: a sum above the knee at full
// volume passes unchanged at a volume that brings it below the knee.
TEST(Mixer, TheMasterVolumeScalesTheSumBeforeTheSoftClip) {
    struct Case {
        int16_t level;   // of each of two sounds
        int master;
    };
    constexpr Case cases[] = {{15000, 50}, {15000, 80}, {12000, 100}, {16000, 40}, {20000, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "2 x " << c.level << " at " << c.master);
        MixerReset();
        const WavSound s = Constant(c.level, 10);
        MixerStart(&s, GainOne, GainOne, false);
        MixerStart(&s, GainOne, GainOne, false);
        MixerSetMaster(c.master);
        const std::vector<int16_t> out = Mixed(1);
        const int32_t sum = 2 * int32_t(c.level);
        EXPECT_EQ(out[0], SoftClip(sum * c.master / 100));
        EXPECT_EQ(out[1], out[0]);
        if (sum * c.master / 100 <= SoftClipKnee) {
            EXPECT_EQ(out[0], sum * c.master / 100) << "below the knee: unbent";
        }
    }
}

// A second stop of a loop that is fading out changes nothing: the fade goes on down from
// where it is and ends LoopFadeFrames after the first stop.
TEST(Mixer, ASecondStopDoesNotRestartTheFadeOut) {
    for (const uint32_t between : {1u, 60u, 200u, 239u}) {
        SCOPED_TRACE(testing::Message() << between << " frames between the stops");
        MixerReset();
        const WavSound loop = Constant(24000, 480);
        const int voice = MixerStart(&loop, GainOne, GainOne, true);
        const uint32_t serial = MixerSerial(voice);
        Mixed(LoopFadeFrames + 100);   // faded in, at full level
        MixerStop(voice, serial);
        std::vector<int16_t> out = Mixed(between);
        const int16_t reached = out[size_t(between - 1) * 2];
        MixerStop(voice, serial);
        out = Mixed(LoopFadeFrames - between + 1);
        EXPECT_LE(out[0], reached) << "no jump back up";
        for (size_t i = 1; i < out.size() / 2; ++i) ASSERT_LE(out[i * 2], out[(i - 1) * 2]) << "frame " << i;
        EXPECT_EQ(out[size_t(LoopFadeFrames - between) * 2], 0) << "silent when the first fade ends";
        EXPECT_EQ(MixerBusyVoices(), 0);
    }
}

// A loop stopped while it still fades in fades out from the level it reached, never
// jumping up first: no frame after the stop is louder than the last before it, and the
// fade-out takes as long as the fade-in had gone. Stopped before its first frame it is
// silent at once.
TEST(Mixer, ALoopStoppedWhileFadingInFadesOutFromTheLevelReached) {
    const WavSound loop = Constant(24000, 1000);
    for (const uint32_t reached : {1u, 2u, 60u, 120u, 239u}) {
        SCOPED_TRACE(reached);
        MixerReset();
        const int voice = MixerStart(&loop, GainOne, GainOne, true);
        const std::vector<int16_t> in = Mixed(reached);
        const int16_t last = in[2 * (reached - 1)];
        EXPECT_EQ(last, int16_t(int32_t(24000) * int32_t(reached) / 240)) << "the level reached";
        MixerStop(voice, MixerSerial(voice));
        const std::vector<int16_t> out = Mixed(LoopFadeFrames + 1);
        int16_t previous = last;
        for (uint32_t k = 0; k < reached; ++k) {
            ASSERT_LE(out[2 * k], previous) << "frame " << k << " after the stop";
            ASSERT_LE(out[2 * k + 1], previous) << "frame " << k << " after the stop, right";
            previous = out[2 * k];
        }
        for (uint32_t k = reached; k <= LoopFadeFrames; ++k) ASSERT_EQ(out[2 * k], 0) << "frame " << k;
        EXPECT_EQ(MixerBusyVoices(), 0);
    }
    MixerReset();
    const int voice = MixerStart(&loop, GainOne, GainOne, true);
    MixerStop(voice, MixerSerial(voice));
    EXPECT_EQ(Mixed(10), std::vector<int16_t>(20, 0));
    EXPECT_EQ(MixerBusyVoices(), 0);
}
