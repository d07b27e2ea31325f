// tests/platform/host/mixer_test.cpp -- the sound device's mixer: the soft clip, the voices
// and which gives way when all are busy, loops, the master volume and muting.
#include <gtest/gtest.h>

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

TEST(Mixer, GainsMasterAndMuteScaleTheSum) {
    MixerReset();
    const WavSound a = Constant(10000, 10);
    const WavSound b = Constant(-2000, 10);
    MixerStart(&a, GainOne, GainOne / 2, false);
    MixerStart(&b, GainOne, GainOne, false);
    std::vector<int16_t> out = Mixed(2);
    EXPECT_EQ(out[0], 8000);
    EXPECT_EQ(out[1], 3000);
    MixerSetMaster(40);
    out = Mixed(1);
    EXPECT_EQ(out[0], 3200);
    EXPECT_EQ(out[1], 1200);
    MixerSetMuted(true);
    out = Mixed(1);
    EXPECT_EQ(out[0], 0);
    MixerSetMuted(false);
    // The voices went on while muted: 6 of 10 frames left, then silence.
    out = Mixed(8);
    EXPECT_EQ(out[2 * 5], 3200);
    EXPECT_EQ(out[2 * 6], 0);
    EXPECT_EQ(out[2 * 7 + 1], 0);
    EXPECT_EQ(MixerBusyVoices(), 0);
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
