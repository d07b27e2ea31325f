// tests/game/hdview_e2e_test.cpp -- the HD view of the real game on the bundled level:
// its picture at k times the resolution agrees with the 320 x 200 frame at every k-th
// pixel, holds more than a magnified frame, and switching it on changes neither the
// frames, nor the record, nor what the console says.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/virtual_display.h"

namespace {

// Landed, then turned right for 20 steps, then a shot of each moment, then Q.
const char* const HdScript =
    "600 capture landed.png\n"
    "600 capture-hd landed-hd.png\n"
    "610 down 77\n690 up 77\n"
    "700 capture turned.png\n"
    "700 capture-hd turned-hd.png\n"
    "720 down 16\n";

ProgramRun RunGame(const std::string& dir, const std::string& script, const std::string& view,
                   const std::string& record = "") {
    WriteFile(dir + "/script.txt", script);
    std::map<std::string, std::string> environment = {{"VW_SCRIPT", dir + "/script.txt"},
                                                      {"VW_TIME", "10:00:00.00"}};
    if (!view.empty())
        environment["VW_VIEW"] = view;
    if (!record.empty())
        environment["VW_RECORD"] = record;
    return RunProgram(VEKTRO_PATH, {}, dir, environment);
}

}  // namespace

TEST(HdView, EveryKthPixelIsTheFramesAndTheRestIsFiner) {
    for (const int k : {2, 3, 5}) {
        SCOPED_TRACE(testing::Message() << "k " << k);
        const std::string dir = MakeTempDir("hdview");
        CopyFiles(VW_RUN_DIR, dir);
        const ProgramRun run = RunGame(dir, HdScript, "hd:" + std::to_string(k));
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
        for (const char* moment : {"landed", "turned"}) {
            SCOPED_TRACE(moment);
            IndexedImage frame, hd;
            ASSERT_TRUE(ReadIndexedPng(dir + "/" + moment + ".png", frame));
            ASSERT_TRUE(ReadIndexedPng(dir + "/" + moment + "-hd.png", hd));
            ASSERT_EQ(hd.width, 320 * k);
            ASSERT_EQ(hd.height, 200 * k);
            EXPECT_EQ(hd.palette, frame.palette);
            int anchorsDiffering = 0, finer = 0;
            for (int y = 0; y < hd.height; ++y) {
                for (int x = 0; x < hd.width; ++x) {
                    const unsigned char shown = frame.pixels[size_t((y / k) * 320 + x / k)];
                    const unsigned char pixel = hd.pixels[size_t(y) * size_t(hd.width) + size_t(x)];
                    if (x % k == 0 && y % k == 0)
                        anchorsDiffering += pixel != shown;
                    else
                        finer += pixel != shown;
                }
            }
            // Every k-th pixel is the frame's, overlays included; between them the map and
            // the sprites are sampled finer than a magnified frame.
            EXPECT_EQ(anchorsDiffering, 0);
            EXPECT_GT(finer, 3000 * k);
            // The head-up display stays pixel art: the frame-rate text's block at (0, 8)
            // is the frame's pixels magnified.
            int hudDiffering = 0;
            for (int y = 8 * k; y < 16 * k; ++y)
                for (int x = 0; x < 48 * k; ++x)
                    hudDiffering += frame.pixels[size_t((y / k) * 320 + x / k)] == 15 &&
                                    hd.pixels[size_t(y) * size_t(hd.width) + size_t(x)] != 15;
            EXPECT_EQ(hudDiffering, 0);
        }
        RemoveTree(dir);
    }
}

TEST(HdView, LeavesTheFramesTheRecordAndTheConsoleAsTheyWere) {
    const std::string script = "600 capture landed.png\n610 down 77\n690 up 77\n"
                               "700 capture turned.png\n705 down 57\n740 up 57\n"
                               "760 capture shot.png\n780 down 16\n";
    std::string outputs[2], records[2];
    IndexedImage shots[2][3];
    const char* const names[] = {"landed.png", "turned.png", "shot.png"};
    for (int run = 0; run < 2; ++run) {
        const std::string dir = MakeTempDir("hdsame");
        CopyFiles(VW_RUN_DIR, dir);
        const ProgramRun result = RunGame(dir, script, run == 0 ? "" : "hd:4", dir + "/record.txt");
        ASSERT_EQ(result.exitCode, 0) << result.output << result.errors;
        outputs[run] = result.output;
        records[run] = ReadFile(dir + "/record.txt");
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(ReadIndexedPng(dir + "/" + names[i], shots[run][i])) << names[i];
        RemoveTree(dir);
    }
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(records[1], records[0]);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(PixelsDiffering(shots[1][i], shots[0][i]), 0);
        EXPECT_EQ(shots[1][i].palette, shots[0][i].palette);
    }
}

TEST(HdView, CaptureHdWithTheViewOffWritesNothingAndSaysWhy) {
    const std::string dir = MakeTempDir("hdoff");
    CopyFiles(VW_RUN_DIR, dir);
    const ProgramRun run = RunGame(dir, "600 capture-hd off.png\n620 down 16\n", "");
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_FALSE(FileExists(dir + "/off.png"));
    EXPECT_NE(run.errors.find("capture-hd off.png: the HD view shows nothing"), std::string::npos)
        << run.errors;
    RemoveTree(dir);
}

TEST(HdView, TheKeyMappingFileCanTurnItOnAndVwViewOverrulesIt) {
    struct Case {
        const char* ini;
        const char* view;
        bool written;
    };
    constexpr Case Cases[] = {
        {"View=hd:2", "", true},
        {"View=HD:2", "", true},
        {"View=off", "", false},
        {"View=hd:2", "off", false},
        {"View=off", "hd:2", true},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(testing::Message() << c.ini << " VW_VIEW=" << c.view);
        const std::string dir = MakeTempDir("hdini");
        CopyFiles(VW_RUN_DIR, dir);
        WriteFile(dir + "/VEKTRO.INI", ReadFile(dir + "/VEKTRO.INI") + "\r\n[Display]\r\n" + c.ini + "\r\n");
        const ProgramRun run = RunGame(dir, "600 capture-hd hd.png\n620 down 16\n", c.view);
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
        EXPECT_EQ(FileExists(dir + "/hd.png"), c.written);
        if (c.written) {
            IndexedImage hd;
            ASSERT_TRUE(ReadIndexedPng(dir + "/hd.png", hd));
            EXPECT_EQ(hd.width, 640);
        }
        RemoveTree(dir);
    }
}

TEST(HdView, ABadSettingIsRefusedWithAMessage) {
    const std::string dir = MakeTempDir("hdbad");
    CopyFiles(VW_RUN_DIR, dir);
    const ProgramRun run = RunGame(dir, "620 down 16\n", "hd:7");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errors.find("VW_VIEW must be off, hd or hd:K with K from 2 to 6, not \"hd:7\""), std::string::npos)
        << run.errors;
    WriteFile(dir + "/VEKTRO.INI", ReadFile(dir + "/VEKTRO.INI") + "\r\n[Display]\r\nView=sharp\r\n");
    const ProgramRun ini = RunGame(dir, "620 down 16\n", "");
    EXPECT_EQ(ini.exitCode, 0);
    EXPECT_NE(ini.output.find("VEKTRO.INI: View must be off, hd or hd:2 to hd:6; the HD view stays off"),
              std::string::npos)
        << ini.output;
    RemoveTree(dir);
}

// What VW_VIEW takes: off (or 1x, the frame alone), hd, and hd:K for K of 2 to 6; every
// other value, a factor of 1 among them, ends the game at once with the message.
TEST(HdView, VwViewTakesOffOneXHdAndTheFactorsTwoToSix) {
    struct Case {
        const char* view;
        int width;   // of the HD capture; 0: none written, -1: refused
    };
    constexpr Case Cases[] = {
        {"off", 0},   {"1x", 0},     {"hd", 960},  {"hd:2", 640}, {"hd:6", 1920},
        {"hd:1", -1}, {"hd:0", -1},  {"hd:7", -1}, {"hd:", -1},   {"hd:22", -1},
        {"2x", -1},   {"hd:2x", -1}, {"on", -1},   {"1", -1},     {"hd:-2", -1},
    };
    const std::string dir = MakeTempDir("hdvalues");
    CopyFiles(VW_RUN_DIR, dir);
    for (const Case& c : Cases) {
        SCOPED_TRACE(testing::Message() << "VW_VIEW=" << c.view);
        std::remove((dir + "/hd.png").c_str());
        const ProgramRun run = RunGame(dir, "30 capture-hd hd.png\n40 down 16\n", c.view);
        if (c.width < 0) {
            EXPECT_NE(run.exitCode, 0);
            EXPECT_NE(run.errors.find(std::string("VW_VIEW must be off, hd or hd:K with K from 2 to 6, not \"") +
                                      c.view + "\""),
                      std::string::npos)
                << run.errors;
            EXPECT_FALSE(FileExists(dir + "/hd.png"));
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
        EXPECT_EQ(run.errors.find("VW_VIEW must"), std::string::npos) << run.errors;
        EXPECT_EQ(FileExists(dir + "/hd.png"), c.width > 0);
        if (c.width > 0) {
            IndexedImage hd;
            ASSERT_TRUE(ReadIndexedPng(dir + "/hd.png", hd));
            EXPECT_EQ(hd.width, c.width);
        }
    }
    RemoveTree(dir);
}

// In a window: the view follows the window's size, and a window too small for twice the
// frame (the desktop lets it be 320 x 240) still draws the layer at twice the resolution,
// never at 1x. A larger desktop gives a larger window and factor.
TEST(HdViewWindow, AWindowUnderTwiceTheFrameStillHasAFactorOfTwo) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    struct Case {
        const char* screen;
        int width;   // of the HD capture
    };
    constexpr Case Cases[] = {{"400x300x24", 640}, {"640x480x24", 640}, {"1280x1024x24", 960}};
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.screen);
        VirtualDisplay display(xvfb, c.screen);
        if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
        const std::string dir = MakeTempDir("hdwindow");
        CopyFiles(VW_RUN_DIR, dir);
        WriteFile(dir + "/script.txt", "240 capture-hd hd.png\n250 down 16\n");
        const ProgramRun run = RunProgram(VEKTRO_PATH, {}, dir,
                                          {{"VW_MACHINE", "window"}, {"DISPLAY", display.name}, {"VW_VIEW", "hd"},
                                           {"VW_SCRIPT", dir + "/script.txt"}, {"SDL_AUDIODRIVER", "dummy"},
                                           {"ASAN_OPTIONS", "detect_leaks=0"}});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        IndexedImage hd;
        ASSERT_TRUE(ReadIndexedPng(dir + "/hd.png", hd)) << run.errors;
        EXPECT_EQ(hd.width, c.width);
        EXPECT_EQ(hd.height, c.width * 200 / 320);
        RemoveTree(dir);
    }
}
