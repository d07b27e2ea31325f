// tests/game/sound_e2e_test.cpp -- VEKTRO's sound on the headless machine (VW_AUDIO): the
// mix as a WAV file, sample-exact against the virtual clock; and on the window machine
// through SDL's disk and dummy audio drivers on a virtual display.
//
// The runs use the small fixture with effect files of constant samples, so that where a
// sound begins and how loud it is can be read straight off the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formats/wav.h"
#include "tests/game/fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/virtual_display.h"

using namespace std::string_literals;

namespace {
constexpr int16_t ShotLevel = 10000;     // every sample of the fixture's SHOT.WAV
constexpr int16_t ThrustLevel = 6000;    // every sample of its THRUST.WAV
constexpr long FramesPerTick = 200;

// A sample of `level` played at `volume` (of 255) in the middle, as the device mixes it
// at the master volume `percent`: the middle is 3 dB down on each side (23170 of 32768).
int16_t InTheMiddle(int32_t level, int32_t volume, int32_t percent) {
    const int32_t gain = int32_t((int64_t(volume * 32768 / 255) * 23170) >> 15);
    return int16_t(((level * gain) >> 15) * percent / 100);
}

// The range a shot's varied gain (-1 .. +1 dB) and pitch (970 .. 1030 per mille) keep it in.
constexpr double VariedLow = 0.8913, VariedHigh = 1.1220;

// A 16-bit mono WAV file at 48,000 per second of `frames` equal samples.
std::string ConstantWav(int16_t level, uint32_t frames) {
    const std::vector<uint8_t> header = WavHeader(frames * 2, 1, 48000);
    std::string bytes(header.begin(), header.end());
    for (uint32_t i = 0; i < frames; ++i) {
        bytes.push_back(char(uint16_t(level) & 0xFF));
        bytes.push_back(char(uint16_t(level) >> 8));
    }
    return bytes;
}

struct GameDir {
    std::string path = MakeTempDir("sound");
    explicit GameDir(const std::string& soundSection = "") {
        WriteFixture(path);
        WriteFile(File("VEKTRO.INI"), std::string(FixtureIni) + soundSection);
        WriteFile(File("SHOT.WAV"), ConstantWav(ShotLevel, 4800));
        WriteFile(File("THRUST.WAV"), ConstantWav(ThrustLevel, 4800));
    }
    ~GameDir() { RemoveTree(path); }
    std::string File(const std::string& name) const { return path + "/" + name; }
};

// The left and right samples of a WAV file written by the headless machine.
struct Mix {
    std::vector<int16_t> left, right;
    long Frames() const { return long(left.size()); }
};

Mix ReadMix(const std::string& path) {
    const std::string bytes = ReadFile(path);
    WavSound sound;
    std::string problem;
    Mix mix;
    EXPECT_GE(bytes.size(), size_t(WavHeaderBytes)) << path;
    if (bytes.size() < WavHeaderBytes) return mix;
    // Exactly the writer's header: 16-bit stereo at 48,000 per second.
    EXPECT_EQ(bytes.substr(0, WavHeaderBytes).substr(8),
              std::string(reinterpret_cast<const char*>(WavHeader(uint32_t(bytes.size() - WavHeaderBytes), 2, 48000).data()),
                          WavHeaderBytes).substr(8));
    for (size_t i = WavHeaderBytes; i + 3 < bytes.size(); i += 4) {
        mix.left.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
        mix.right.push_back(int16_t(uint16_t(uint8_t(bytes[i + 2])) | uint16_t(uint8_t(bytes[i + 3])) << 8));
    }
    return mix;
}

long FirstSound(const Mix& mix, long from = 0) {
    for (long i = from; i < mix.Frames(); ++i)
        if (mix.left[size_t(i)] != 0 || mix.right[size_t(i)] != 0) return i;
    return -1;
}

long FirstSilence(const Mix& mix, long from) {
    for (long i = from; i < mix.Frames(); ++i)
        if (mix.left[size_t(i)] == 0 && mix.right[size_t(i)] == 0) return i;
    return -1;
}

// The ticks at which the record's frame copies end.
std::vector<long> FrameEnds(const std::string& record) {
    std::vector<long> ticks;
    size_t start = 0;
    while (start < record.size()) {
        size_t end = record.find('\n', start);
        if (end == std::string::npos) end = record.size();
        const std::string line = record.substr(start, end - start);
        if (line.size() > 6 && line.compare(line.size() - 6, 6, " frame") == 0) ticks.push_back(std::stol(line));
        start = end + 1;
    }
    return ticks;
}

// The first frame that begins at or after `tick` (where a key pressed then is first seen):
// it begins where the frame copy before it ended.
long FrameSeeing(const std::vector<long>& ends, long tick) {
    for (long t : ends)
        if (t >= tick) return t;
    return -1;
}

ProgramRun RunGame(const GameDir& dir, const std::string& script, const std::string& wav,
                   const std::string& record = "", const std::string& padMapping = "") {
    WriteFile(dir.File("script.txt"), script);
    std::map<std::string, std::string> env = {{"VW_SCRIPT", dir.File("script.txt")}, {"VW_AUDIO", dir.File(wav)}};
    if (!record.empty()) env["VW_RECORD"] = dir.File(record);
    if (!padMapping.empty()) {
        WriteFile(dir.File("pad.ini"), padMapping);
        env["VW_PAD_MAPPING"] = dir.File("pad.ini");
    }
    return RunProgram(VEKTRO_PATH, {}, dir.path, env);
}

// A shot at tick 200 (Space held for 4 ticks); Q at 400 ends the game.
const char* const ShotScript = "200 down 57\n204 up 57\n400 down 16\n";
}  // namespace

TEST(GameSound, SilenceUntilTheShotThenTheShotFromTheFrameOfItsStep) {
    GameDir dir;
    const ProgramRun run = RunGame(dir, ShotScript, "a.wav", "rec.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const Mix mix = ReadMix(dir.File("a.wav"));
    const std::vector<long> ends = FrameEnds(ReadFile(dir.File("rec.txt")));
    ASSERT_FALSE(ends.empty());
    // The file runs to the end of the run: 200 frames a tick.
    EXPECT_EQ(mix.Frames(), ends.back() * FramesPerTick);
    const long stepTick = FrameSeeing(ends, 200);
    ASSERT_GT(stepTick, 0);
    EXPECT_EQ(FirstSound(mix), stepTick * FramesPerTick);
    // The shot at its volume (220 of 255) varied by up to 1 dB, from the middle, at the
    // default Volume of 80: every sample of its 4,800 frames at the one level on both sides,
    // its length changed by its pitch of 970 .. 1030 per mille, then silence.
    const int16_t nominal = InTheMiddle(ShotLevel, 220, 80);
    const long start = stepTick * FramesPerTick;
    const int16_t level = mix.left[size_t(start)];
    EXPECT_GE(level, nominal * VariedLow);
    EXPECT_LE(level, nominal * VariedHigh);
    const long end = FirstSilence(mix, start);
    EXPECT_GE(end - start, long(4800 / 1.03));
    EXPECT_LE(end - start, long(4800 / 0.97) + 1);
    for (long i = start; i < end; ++i) {
        ASSERT_EQ(mix.left[size_t(i)], level) << i;
        ASSERT_EQ(mix.right[size_t(i)], level) << i;
    }
    EXPECT_EQ(FirstSound(mix, end), -1);
}

TEST(GameSound, TheSameRunGivesTheSameFileAndSoDoesItsReplay) {
    GameDir dir;
    const char* const script = "20 down 72\n150 down 57\n190 up 72\n230 up 57\n300 down 75\n420 down 16\n";
    ASSERT_EQ(RunGame(dir, script, "a.wav", "rec.txt").exitCode, 0);
    ASSERT_EQ(RunGame(dir, script, "b.wav").exitCode, 0);
    const std::string a = ReadFile(dir.File("a.wav"));
    EXPECT_GT(a.size(), size_t(WavHeaderBytes) + 400 * 4 * 200);
    EXPECT_NE(FirstSound(ReadMix(dir.File("a.wav"))), -1);
    EXPECT_TRUE(a == ReadFile(dir.File("b.wav"))) << "two runs of one script differ";

    // The record replayed, at another frame cost, which the record overrides.
    const ProgramRun replay = RunProgram(VEKTRO_PATH, {}, dir.path,
                                         {{"VW_SCRIPT", dir.File("rec.txt")}, {"VW_AUDIO", dir.File("c.wav")},
                                          {"VW_FRAME_TICKS", "7"}});
    ASSERT_EQ(replay.exitCode, 0) << replay.errors;
    EXPECT_TRUE(a == ReadFile(dir.File("c.wav"))) << "the replay's sound differs from the recorded run's";
}

TEST(GameSound, MutedRunsAreSilent) {
    struct Case {
        const char* name;
        const char* section;
        const char* script;
        const char* padMapping = "";
    };
    const Case cases[] = {
        {"Sound=Off", "[Sound]\r\nSound=Off\r\n", ShotScript},
        {"Volume=0", "[Sound]\r\nVolume=0\r\n", ShotScript},
        {"mute key M", "", "20 down 50\n24 up 50\n200 down 57\n204 up 57\n400 down 16\n"},
        {"mute key set to F1", "[Sound]\r\nKeyMute=59\r\n", "20 down 59\n24 up 59\n200 down 57\n204 up 57\n400 down 16\n"},
        {"mute key from a pad", "", "0 pad 1 plug\n20 pad 1 down Misc\n24 pad 1 up Misc\n200 down 57\n204 up 57\n400 down 16\n",
         "Misc=50\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir dir(c.section);
        const ProgramRun run = RunGame(dir, c.script, "a.wav", "", c.padMapping);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const Mix mix = ReadMix(dir.File("a.wav"));
        EXPECT_GT(mix.Frames(), 400 * FramesPerTick);
        EXPECT_EQ(FirstSound(mix), -1);
    }
    // Pressed twice, the mute key gives the sound back.
    GameDir dir;
    ASSERT_EQ(RunGame(dir, "20 down 50\n24 up 50\n40 down 50\n44 up 50\n200 down 57\n204 up 57\n400 down 16\n", "a.wav")
                  .exitCode, 0);
    EXPECT_NE(FirstSound(ReadMix(dir.File("a.wav"))), -1);
}

TEST(GameSound, VolumeFortyIsFortyPercentOfVolumeHundred) {
    GameDir loud("[Sound]\r\nVolume=100\r\n");
    GameDir soft("[Sound]\r\nVolume=40\r\n");
    ASSERT_EQ(RunGame(loud, ShotScript, "a.wav").exitCode, 0);
    ASSERT_EQ(RunGame(soft, ShotScript, "a.wav").exitCode, 0);
    const Mix a = ReadMix(loud.File("a.wav"));
    const Mix b = ReadMix(soft.File("a.wav"));
    ASSERT_EQ(a.Frames(), b.Frames());
    const long start = FirstSound(a);
    ASSERT_GT(start, 0);
    EXPECT_EQ(FirstSound(b), start);
    for (long i = 0; i < a.Frames(); ++i) {
        // 40 % of the louder sample, cut toward zero as the mixer does.
        ASSERT_NEAR(b.left[size_t(i)], a.left[size_t(i)] * 40 / 100, 1) << i;
        ASSERT_NEAR(b.right[size_t(i)], a.right[size_t(i)] * 40 / 100, 1) << i;
    }
    EXPECT_GE(a.left[size_t(start)], InTheMiddle(ShotLevel, 220, 100) * VariedLow);
}

// A volume beyond 0..100 counts as the nearer end however far beyond it lies: one too
// long for 32 bits is as loud as 101 and 100, its negative as silent as -1. A word is the
// default 80. Nothing is said about any of them.
TEST(GameSound, VolumesOutOfRangeClampToTheNearerEnd) {
    GameDir full("[Sound]\r\nVolume=100\r\n");
    GameDir fallback("[Sound]\r\nVolume=80\r\n");
    ASSERT_EQ(RunGame(full, ShotScript, "a.wav").exitCode, 0);
    ASSERT_EQ(RunGame(fallback, ShotScript, "a.wav").exitCode, 0);
    const std::string loud = ReadFile(full.File("a.wav")), usual = ReadFile(fallback.File("a.wav"));
    ASSERT_NE(FirstSound(ReadMix(full.File("a.wav"))), -1);
    struct Case {
        const char* value;
        const std::string* like;   // nullptr: silent
    };
    const Case cases[] = {
        {"101", &loud},          {"99999999999", &loud}, {"$FFFFFFFFFFFF", &loud}, {"+4294967396", &loud},
        {"-1", nullptr},         {"-99999999999", nullptr}, {"loud", &usual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        GameDir dir(std::string("[Sound]\r\nVolume=") + c.value + "\r\n");
        const ProgramRun run = RunGame(dir, ShotScript, "a.wav");
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.output.find("Volume"), std::string::npos) << run.output;
        if (c.like != nullptr)
            EXPECT_TRUE(ReadFile(dir.File("a.wav")) == *c.like) << "not the mix of the volume it clamps to";
        else
            EXPECT_EQ(FirstSound(ReadMix(dir.File("a.wav"))), -1);
    }
}

// A mute key that is not a scan code 1..127 is refused with a line naming it, and M mutes:
// 300 would otherwise be 44 (Z), 0 no key at all.
TEST(GameSound, AMuteKeyOutOfRangeIsNamedAndMMutes) {
    const char* const values[] = {"300", "0", "128", "-206", "$12C", "M", "99999999999"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        GameDir dir(std::string("[Sound]\r\nKeyMute=") + value + "\r\n");
        // Z (44) pressed first: a wrapped 300 would mute, and the shot would be silent.
        const ProgramRun z = RunGame(dir, "20 down 44\n24 up 44\n200 down 57\n204 up 57\n400 down 16\n", "a.wav");
        ASSERT_EQ(z.exitCode, 0) << z.errors;
        EXPECT_NE(z.output.find(std::string("KeyMute=") + value +
                                " not used: the mute key is a scan code 1..127, so M mutes.\n"),
                  std::string::npos)
            << z.output;
        EXPECT_NE(FirstSound(ReadMix(dir.File("a.wav"))), -1) << "Z does not mute";
        const ProgramRun m = RunGame(dir, "20 down 50\n24 up 50\n200 down 57\n204 up 57\n400 down 16\n", "a.wav");
        ASSERT_EQ(m.exitCode, 0) << m.errors;
        EXPECT_EQ(FirstSound(ReadMix(dir.File("a.wav"))), -1) << "M mutes";
    }
    // In range, nothing is said.
    GameDir dir("[Sound]\r\nKeyMute=127\r\n");
    const ProgramRun run = RunGame(dir, ShotScript, "a.wav");
    EXPECT_EQ(run.output.find("KeyMute"), std::string::npos) << run.output;
}

TEST(GameSound, TheThrustLoopPlaysWhileTheThrustKeyIsHeld) {
    GameDir dir;
    // Held from tick 100 to 300: longer than THRUST.WAV's 100 ticks, so the loop comes round.
    const ProgramRun run = RunGame(dir, "100 down 72\n300 up 72\n400 down 16\n", "a.wav", "rec.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const Mix mix = ReadMix(dir.File("a.wav"));
    const std::vector<long> ends = FrameEnds(ReadFile(dir.File("rec.txt")));
    const long on = FrameSeeing(ends, 100) * FramesPerTick;
    const long off = FrameSeeing(ends, 300) * FramesPerTick;
    ASSERT_GT(off - on, 4800);
    // 5 ms of fade-in from the frame of the step that pressed it, 5 ms of fade-out from
    // the frame of the step that let go, so neither clicks.
    constexpr long Fade = 240;
    EXPECT_EQ(FirstSound(mix), on);
    EXPECT_EQ(FirstSilence(mix, on), off + Fade);
    EXPECT_EQ(FirstSound(mix, off + Fade), -1);
    const int32_t level = InTheMiddle(ThrustLevel, 200, 100);
    for (long k = 0; k < Fade; ++k) {
        ASSERT_EQ(mix.left[size_t(on + k)], int16_t(level * (k + 1) / Fade * 80 / 100)) << k;
        ASSERT_EQ(mix.right[size_t(off + k)], int16_t(level * (Fade - k) / Fade * 80 / 100)) << k;
    }
    for (long i = on + Fade; i < off; ++i) ASSERT_EQ(mix.left[size_t(i)], int16_t(level * 80 / 100)) << i;
}

TEST(GameSound, AFileTheDeviceRefusesIsNamedAndTheGamePlaysOn) {
    GameDir dir;
    WriteFile(dir.File("SHOT.WAV"), "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x03\0\x01\0\x80\xbb\0\0\0\xee\x02\0\x04\0\x20\0"
                                    "data\0\0\0\0"s);
    const ProgramRun run = RunGame(dir, ShotScript, "a.wav");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find("Loading map: Successful!\nSound SHOT.WAV not used: it is not plain PCM "
                              "(compressed or floating-point samples).\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Average Frames Per Second"), std::string::npos);
    EXPECT_EQ(FirstSound(ReadMix(dir.File("a.wav"))), -1);
}

// The bundled VEKTRO.INI with its [Sound] section's Music line set to `music`.
void SetBundledMusic(const std::string& dir, const std::string& music) {
    std::string ini = ReadFile(dir + "/VEKTRO.INI");
    const size_t at = ini.find("Music=60");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 8, "Music=" + music);
    WriteFile(dir + "/VEKTRO.INI", ini);
}

// An effect's name that is no file that can be read gets the line a bad file gets; the
// game plays on, and nothing is said of an effect file that is simply missing.
TEST(GameSound, AnEffectNameThatIsNoFileIsNamed) {
    const char* const kinds[] = {"fifo", "directory", "device", "link loop", "dangling link"};
    for (const std::string kind : kinds) {
        SCOPED_TRACE(kind);
        GameDir dir;
        const std::string shot = dir.File("SHOT.WAV");
        std::remove(shot.c_str());
        if (kind == "fifo") {
            ASSERT_EQ(mkfifo(shot.c_str(), 0644), 0);
        }
        if (kind == "directory") {
            ASSERT_EQ(mkdir(shot.c_str(), 0755), 0);
        }
        if (kind == "device") {
            ASSERT_EQ(symlink("/dev/zero", shot.c_str()), 0);
        }
        if (kind == "link loop") {
            ASSERT_EQ(symlink("SHOT.WAV", shot.c_str()), 0);
        }
        if (kind == "dangling link") {
            ASSERT_EQ(symlink("GONE.WAV", shot.c_str()), 0);
        }
        const ProgramRun run = RunGame(dir, ShotScript, "a.wav");
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_NE(run.output.find("Loading map: Successful!\nSound SHOT.WAV not used: it is not a file that can be read.\n"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("Average Frames Per Second"), std::string::npos);
        EXPECT_EQ(FirstSound(ReadMix(dir.File("a.wav"))), -1);
    }
    GameDir dir;
    std::remove(dir.File("SHOT.WAV").c_str());
    const ProgramRun run = RunGame(dir, ShotScript, "a.wav");
    EXPECT_EQ(run.output.find("Sound "), std::string::npos) << "a missing file is silence: " << run.output;
}

// VW_AUDIO names a new file or a regular one: a FIFO, a directory or a symbolic link
// (wherever it leads) is refused with a line naming it, and stays as it was; the game plays.
TEST(GameSound, TheSoundFileReplacesOnlyARegularFile) {
    const std::string outside = MakeTempDir("outside");
    WriteFile(outside + "/precious.txt", "keep me\n");
    struct Case {
        const char* kind;
        const char* refusal;
    };
    const Case cases[] = {
        {"fifo", "is a pipe, not a regular file"},
        {"directory", "is a directory, not a regular file"},
        {"link", "is a symbolic link, not a regular file"},
        {"dangling link", "is a symbolic link, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        GameDir dir;
        const std::string target = dir.File("a.wav");
        const std::string kind = c.kind;
        if (kind == "fifo") {
            ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
        }
        if (kind == "directory") {
            ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
        }
        if (kind == "link") {
            ASSERT_EQ(symlink((outside + "/precious.txt").c_str(), target.c_str()), 0);
        }
        if (kind == "dangling link") {
            ASSERT_EQ(symlink((outside + "/gone.wav").c_str(), target.c_str()), 0);
        }
        const ProgramRun run = RunGame(dir, ShotScript, "a.wav");
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_NE(run.errors.find("VW_AUDIO " + target + ": " + c.refusal +
                                  ": a sound file goes to a new name or over a regular file; no sound file written"),
                  std::string::npos)
            << run.errors;
        EXPECT_NE(run.output.find("Average Frames Per Second"), std::string::npos);
        struct stat st {};
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        if (kind == "fifo") {
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
        if (kind == "directory") {
            EXPECT_TRUE(S_ISDIR(st.st_mode));
        }
        if (kind == "link" || kind == "dangling link") {
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        }
        EXPECT_EQ(ReadFile(outside + "/precious.txt"), "keep me\n");
        EXPECT_FALSE(std::filesystem::exists(outside + "/gone.wav"));
        bool temporary = false;
        for (const auto& e : std::filesystem::directory_iterator(dir.path))
            temporary = temporary || e.path().filename().string().find(".part") != std::string::npos;
        EXPECT_FALSE(temporary) << "a temporary left behind";
    }
    // A regular file is replaced, as before.
    GameDir dir;
    WriteFile(dir.File("a.wav"), "old");
    ASSERT_EQ(RunGame(dir, ShotScript, "a.wav").exitCode, 0);
    EXPECT_NE(FirstSound(ReadMix(dir.File("a.wav"))), -1);
    RemoveTree(outside);
}

TEST(GameSound, TheBundledEffectsSoundAtTheShot) {
    const std::string dir = MakeTempDir("sound-bundled");
    CopyFiles(VW_RUN_DIR, dir);
    SetBundledMusic(dir, "0");
    WriteFile(dir + "/script.txt", "100 down 57\n104 up 57\n200 down 16\n");
    const ProgramRun run = RunProgram(VEKTRO_PATH, {}, dir,
                                      {{"VW_SCRIPT", dir + "/script.txt"}, {"VW_AUDIO", dir + "/a.wav"}});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output.find("Sound "), std::string::npos) << run.output;
    const Mix mix = ReadMix(dir + "/a.wav");
    const long first = FirstSound(mix);
    EXPECT_GE(first, 100 * FramesPerTick);
    EXPECT_LT(first, 112 * FramesPerTick);
    RemoveTree(dir);
}

// The bundled music: the level's theme from the level's start, in the headless file, the
// same every time; Music=0 silent; the sting after the player's ship is lost.
TEST(GameSound, TheThemePlaysFromTheStartTheSameEveryTimeAndMusicZeroIsSilent) {
    // Runs 0 and 1 as bundled, 2 with Music=0, 3 without the music files.
    std::string files[4];
    Mix mixes[4];
    for (int k = 0; k < 4; ++k) {
        const std::string dir = MakeTempDir("sound-music");
        CopyFiles(VW_RUN_DIR, dir);
        if (k == 2) SetBundledMusic(dir, "0");
        if (k == 3) {
            for (const char* f : {"THEME1.MUS", "THEME2.MUS", "LEVELUP.MUS", "SHIPLOST.MUS"}) std::remove((dir + "/" + f).c_str());
        }
        WriteFile(dir + "/script.txt", "960 down 16\n");
        const ProgramRun run = RunProgram(VEKTRO_PATH, {}, dir,
                                          {{"VW_SCRIPT", dir + "/script.txt"}, {"VW_AUDIO", dir + "/a.wav"}});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.output.find("Music "), std::string::npos) << run.output;
        files[k] = ReadFile(dir + "/a.wav");
        mixes[k] = ReadMix(dir + "/a.wav");
        RemoveTree(dir);
    }
    EXPECT_TRUE(files[0] == files[1]) << "two runs' music differs";
    // The theme from the level's start: sound within the first half second, and through
    // the run (every half second has some).
    const long first = FirstSound(mixes[0]);
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 24000);
    for (long at = 24000; at + 24000 < mixes[0].Frames(); at += 24000) {
        long heard = 0;
        for (long i = at; i < at + 24000; ++i) heard += std::abs(mixes[0].left[size_t(i)]) > 100;
        EXPECT_GT(heard, 1000) << at;
    }
    // With Music=0 the effects alone: as without any music file.
    EXPECT_GT(mixes[2].Frames(), 4 * 48000);
    EXPECT_TRUE(files[2] == files[3]) << "Music=0 is not silent";
    EXPECT_TRUE(files[0] != files[2]);
}

// The jingle when a level's goal is reached and the sting when the player's ship is lost:
// on level 2 with a data file of our own, a run with the song and one without it give the
// same sound up to the moment (the ship's explosion, heard alone in a third run), and
// differ soon after it.
struct CueCase {
    const char* name;
    const char* data;         // VEKTRO02.DAT
    const char* script;
    const char* song;         // the song that makes the difference
    const char* explosion;    // the effect heard at the moment
    long within;              // ticks from the explosion to the song
};

long FirstDifference(const Mix& a, const Mix& b) {
    const long n = std::min(a.Frames(), b.Frames());
    for (long i = 0; i < n; ++i)
        if (a.left[size_t(i)] != b.left[size_t(i)] || a.right[size_t(i)] != b.right[size_t(i)]) return i;
    return -1;
}

TEST(GameSound, TheJingleAtTheGoalAndTheStingAtTheShipsLoss) {
    std::string shots;
    for (int t = 300; t < 1200; t += 24) shots += std::to_string(t) + " down 57\n" + std::to_string(t + 6) + " up 57\n";
    const CueCase cases[] = {
        {"level complete", "start 7.5 8.5 192\nship 7.5 6.5 64 Idle 1\ngoal ships\n", nullptr, "LEVELUP.MUS", "SHIPX.WAV", 480},
        {"ship lost", "start 7.5 11.5 192\nship 7.5 9.0 0 Turret 0\nship 2.5 2.5 64 Idle 1\n",
         "300 down 72\n360 up 72\n", "SHIPLOST.MUS", "PLAYERX.WAV", 4},
    };
    for (const CueCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = std::string(c.script ? c.script : shots.c_str()) + "2400 down 16\n";
        // 0: as bundled; 1: without the song; 2: only the explosion, no music.
        Mix mixes[3];
        for (int k = 0; k < 3; ++k) {
            const std::string dir = MakeTempDir("sound-cue");
            CopyFiles(VW_RUN_DIR, dir);
            WriteFile(dir + "/VEKTRO02.DAT", c.data);
            if (k == 1) std::remove((dir + "/" + c.song).c_str());
            if (k == 2) {
                SetBundledMusic(dir, "0");
                for (const char* f : {"SHOT.WAV", "SHOTDBL.WAV", "SHOTSPRD.WAV", "SHOTRAPD.WAV", "MISSILE.WAV", "BLAST.WAV",
                                      "ENEMYSHT.WAV", "PLAYERX.WAV", "SHIPX.WAV", "PU_JUMP.WAV", "PU_LASER.WAV", "PU_DBL.WAV",
                                      "PU_SPRD.WAV", "PU_RAPID.WAV", "PU_STOP.WAV", "PU_BOOST.WAV", "JUMPUP.WAV", "LANDING.WAV",
                                      "THRUST.WAV", "AUTOSTOP.WAV", "FASTSTOP.WAV"})
                    if (std::string(f) != c.explosion) std::remove((dir + "/" + f).c_str());
            }
            WriteFile(dir + "/script.txt", script);
            const ProgramRun run = RunProgram(VEKTRO_PATH, {"2"}, dir,
                                              {{"VW_SCRIPT", dir + "/script.txt"}, {"VW_AUDIO", dir + "/a.wav"}});
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            mixes[k] = ReadMix(dir + "/a.wav");
            RemoveTree(dir);
        }
        const long moment = FirstSound(mixes[2]);
        ASSERT_GT(moment, 0) << "the explosion is not heard";
        const long cue = FirstDifference(mixes[0], mixes[1]);
        ASSERT_GT(cue, 0) << "the song makes no difference";
        // The sting from the step of the explosion or the frame after it; the jingle once
        // the last ship's explosion has burnt out and "Level complete" shows.
        EXPECT_GE(cue, moment);
        EXPECT_LE(cue, moment + c.within * FramesPerTick);
    }
}

// A level's data file names its theme: on level 2 (by its number THEME1.MUS) "music
// THEME1.MUS" changes nothing, "music THEME2.MUS" plays the other theme from the start, and
// a named file that is not there leaves the theme by the number.
TEST(GameSound, ALevelsDataFileNamesItsTheme) {
    const char* const lines[] = {"", "music THEME1.MUS\r\n", "music THEME2.MUS\r\n", "music NOSUCH.MUS\r\n"};
    std::string files[4];
    for (int k = 0; k < 4; ++k) {
        const std::string dir = MakeTempDir("sound-theme");
        CopyFiles(VW_RUN_DIR, dir);
        WriteFile(dir + "/VEKTRO02.DAT", std::string("start 7.5 8.5 192\r\nship 2.5 2.5 64 Idle 1\r\n") + lines[k]);
        WriteFile(dir + "/script.txt", "600 down 16\n");
        const ProgramRun run = RunProgram(VEKTRO_PATH, {"2"}, dir,
                                          {{"VW_SCRIPT", dir + "/script.txt"}, {"VW_AUDIO", dir + "/a.wav"}});
        EXPECT_EQ(run.exitCode, 0) << run.errors << run.output;
        files[k] = ReadFile(dir + "/a.wav");
        RemoveTree(dir);
    }
    EXPECT_GT(files[0].size(), size_t(48000 * 4));
    EXPECT_TRUE(files[1] == files[0]) << "THEME1.MUS named is not the even level's theme";
    EXPECT_TRUE(files[2] != files[0]) << "THEME2.MUS named is not played";
    EXPECT_TRUE(files[3] == files[0]) << "a missing named song changes the theme";
    const std::string mix2 = MakeTempDir("sound-theme-mix");
    WriteFile(mix2 + "/a.wav", files[0]);
    WriteFile(mix2 + "/b.wav", files[2]);
    const Mix a = ReadMix(mix2 + "/a.wav"), b = ReadMix(mix2 + "/b.wav");
    long first = -1;
    for (long i = 0; i < std::min(a.Frames(), b.Frames()) && first < 0; ++i)
        if (a.left[size_t(i)] != b.left[size_t(i)]) first = i;
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 48000) << "the named theme plays from the level's start";
    RemoveTree(mix2);
}

// Shots, explosions and their variation leave the game's own random numbers alone: a run
// with the bundled effects and one without any effect file give the same frames and the
// same record, byte for byte.
TEST(GameSound, TheEffectsAndTheirVariationLeaveFramesAndRecordsAsWithoutSound) {
    std::string script;
    for (int t = 100; t < 1900; t += 40) script += std::to_string(t) + " down 57\n" + std::to_string(t + 6) + " up 57\n";
    script += "300 down 72\n500 up 72\n600 down 75\n660 up 75\n700 down 28\n706 up 28\n";
    for (int t = 400; t <= 1800; t += 350) script += std::to_string(t) + " capture cap" + std::to_string(t) + ".png\n";
    script += "2000 down 16\n";
    std::string record[2];
    std::string captures[2];
    for (int withSound = 0; withSound < 2; ++withSound) {
        const std::string dir = MakeTempDir("sound-variation");
        CopyFiles(VW_RUN_DIR, dir);
        if (!withSound) {
            for (const char* f : {"SHOT.WAV", "ENEMYSHT.WAV", "BLAST.WAV", "SHIPX.WAV", "PLAYERX.WAV", "MISSILE.WAV",
                                  "THRUST.WAV", "SHOTDBL.WAV", "SHOTSPRD.WAV", "SHOTRAPD.WAV"})
                std::remove((dir + "/" + f).c_str());
        }
        WriteFile(dir + "/script.txt", script);
        const ProgramRun run = RunProgram(VEKTRO_PATH, {}, dir,
                                          {{"VW_SCRIPT", dir + "/script.txt"}, {"VW_RECORD", dir + "/rec.txt"},
                                           {"VW_AUDIO", dir + "/a.wav"}});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        record[withSound] = ReadFile(dir + "/rec.txt");
        for (int t = 400; t <= 1800; t += 350) captures[withSound] += ReadFile(dir + "/cap" + std::to_string(t) + ".png");
        if (withSound) {
            EXPECT_NE(FirstSound(ReadMix(dir + "/a.wav")), -1);
        }
        RemoveTree(dir);
    }
    EXPECT_FALSE(record[0].empty());
    EXPECT_GT(captures[0].size(), 1000u);
    EXPECT_TRUE(record[0] == record[1]) << "the record differs with sound";
    EXPECT_TRUE(captures[0] == captures[1]) << "the frames differ with sound";
}

//-----------------------------------------------------------------------------
// The window machine, on a virtual display
//-----------------------------------------------------------------------------
TEST(GameSoundWindow, TheDiskDriverWritesTheShotAndWithoutADeviceTheGamePlaysOn) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display(xvfb);
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
    struct Case {
        const char* driver;
        bool written;
        size_t messages;   // "No sound: " lines on standard error
        bool hosts;        // the host's own driver: it plays where there is a device, else one line says so
    };
    const Case cases[] = {
        {"disk", true, 0, false}, {"dummy", false, 0, false}, {"no-such-driver", false, 1, false}, {"alsa", false, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        GameDir dir;
        WriteFile(dir.File("script.txt"), "60 down 57\n64 up 57\n240 down 16\n");
        const ProgramRun run = RunProgram(VEKTRO_PATH, {}, dir.path,
                                          {{"VW_MACHINE", "window"}, {"DISPLAY", display.name},
                                           {"VW_SCRIPT", dir.File("script.txt")}, {"SDL_AUDIODRIVER", c.driver},
                                           {"SDL_DISKAUDIOFILE", dir.File("disk.raw")},
                                           {"ASAN_OPTIONS", "detect_leaks=0"}});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_NE(run.output.find("Average Frames Per Second"), std::string::npos) << run.output;
        size_t messages = 0;
        for (size_t at = run.errors.find("No sound: "); at != std::string::npos; at = run.errors.find("No sound: ", at + 1))
            ++messages;
        if (c.hosts) {
            // Whatever the host has, nothing but our line: ALSA's own complaints about a
            // missing device stay off the console.
            EXPECT_LE(messages, c.messages) << run.errors;
            EXPECT_EQ(run.errors.find("ALSA lib"), std::string::npos) << run.errors;
            continue;
        }
        EXPECT_EQ(messages, c.messages) << run.errors;
        if (!c.written) {
            EXPECT_FALSE(FileExists(dir.File("disk.raw")));
            continue;
        }
        // Raw 16-bit stereo: the shot's samples are in it.
        const std::string raw = ReadFile(dir.File("disk.raw"));
        EXPECT_GT(raw.size(), size_t(48000));
        const int16_t nominal = InTheMiddle(ShotLevel, 220, 80);
        long matching = 0;
        for (size_t i = 0; i + 1 < raw.size(); i += 2) {
            const int16_t v = int16_t(uint16_t(uint8_t(raw[i])) | uint16_t(uint8_t(raw[i + 1])) << 8);
            matching += v >= nominal * VariedLow && v <= nominal * VariedHigh;
        }
        EXPECT_GT(matching, 4000) << "the shot is not in the disk driver's file";
    }
}
