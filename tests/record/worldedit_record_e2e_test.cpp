// tests/record/worldedit_record_e2e_test.cpp -- an editing session of the real worldedit
// recorded (VW_RECORD) and replayed (VW_SCRIPT) from the same files: the same saved
// level, palette and tile sheet, byte for byte, and the same pictures; once scripted on
// the headless machine, once with the mouse moved from outside a window on a virtual
// display (xdotool).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/editor/editor_script.h"
#include "tests/support/run_program.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_session.h"

namespace {
// A blank 20 x 15 world T.LEV with its palette and a sheet of 30 tiles.
void WriteWorld(const std::string& dir) {
    std::string level = "T.PAL\r\nT.TIL\r\nT.DAT\r\n19 14\r\n";
    for (int row = 0; row < 15; ++row) {
        for (int column = 0; column < 20; ++column) level += " 255";
        level += "\r\n";
    }
    WriteFile(dir + "/T.LEV", level);
    std::string palette(768, '\0');
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = char((i * 7) % 64);
    WriteFile(dir + "/T.PAL", palette);
    std::string tiles;
    for (int n = 0; n < 30; ++n) tiles += std::string(256, char(32 + n));
    WriteFile(dir + "/T.TIL", tiles);
}
}  // namespace

TEST(WorldeditRecord, ReplayedSessionSavesTheSameLevel) {
    // Load, pick a block of tiles with the right button, stamp it, paint a row, save, quit.
    Script s;
    s.Click(LoadButton);
    s.Click({100, DialogRowY0});
    s.Click(DialogOk, 1, 60);
    s.Click(TilesButton);
    s.Mouse(20, 5, 2);
    s.Wait(10);
    s.Mouse(40, 20, 2);
    s.Wait(10);
    s.Mouse(40, 20, 0);
    s.Wait(20);
    s.Click(TilesButton);
    s.Click({50, 50}, 1, 20);
    for (int x = 100; x <= 140; x += 20) {
        s.Mouse(x, 100, 1);
        s.Wait(10);
    }
    s.Mouse(140, 100, 0);
    s.Wait(20);
    s.Event("capture painted.png");
    s.Wait(5);
    s.Click(SaveButton);
    s.Click(DialogOk, 1, 60);
    s.Click(QuitButton);

    const std::string recorded = MakeTempDir("editrec");
    WriteWorld(recorded);
    const std::string blank = ReadFile(recorded + "/T.LEV");
    WriteFile(recorded + "/session.txt", s.text);
    const ProgramRun original =
        RunProgram(WORLDEDIT_PATH, {}, recorded, {{"VW_SCRIPT", "session.txt"}, {"VW_RECORD", "session.rec"}});
    ASSERT_EQ(original.exitCode, 0) << original.errors;
    const std::string saved = ReadFile(recorded + "/T.LEV");
    ASSERT_NE(saved, blank) << "the session changed the level";
    const std::string record = ReadFile(recorded + "/session.rec");
    EXPECT_NE(record.find("\n# program: worldedit\n"), std::string::npos) << record;
    EXPECT_NE(record.find(" mouse 40 20 2\n"), std::string::npos) << record;

    const std::string replayed = MakeTempDir("editrep");
    WriteWorld(replayed);
    WriteFile(replayed + "/session.rec", record);
    const ProgramRun replay = RunProgram(WORLDEDIT_PATH, {}, replayed, {{"VW_SCRIPT", "session.rec"}});
    EXPECT_EQ(replay.exitCode, 0) << replay.errors;
    EXPECT_EQ(replay.errors, "");
    EXPECT_EQ(replay.output, original.output);
    for (const char* name : {"T.LEV", "T.PAL", "T.TIL", "painted.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(replayed + "/" + name), ReadFile(recorded + "/" + name));
    }
    RemoveTree(recorded);
    RemoveTree(replayed);
}

TEST(WorldeditRecord, WindowSessionReplayedHeadlessSavesTheSameLevel) {
    const std::string xvfb = FindOnPath("Xvfb");
    const std::string xdotool = FindOnPath("xdotool");
    if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    VirtualDisplay display(xvfb);
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string recorded = MakeTempDir("editwin");
    WriteWorld(recorded);
    const std::string blank = ReadFile(recorded + "/T.LEV");
    ProgramRun original;
    std::thread editor([&] {
        original = RunProgram(WORLDEDIT_PATH, {}, recorded,
                              {{"VW_MACHINE", "window"}, {"DISPLAY", display.name}, {"VW_RECORD", "session.rec"},
                               {"ASAN_OPTIONS", "detect_leaks=0"}},
                              "", 60);
    });
    // The same session as above, by hand: points of the 320 x 200 screen in the window,
    // each press and release waited for in the record, never for a time.
    const std::string session = WindowSession(display.name, xdotool, "xprop", "session.rec", "Vektorwhirl") + R"(
click 280 8 1; click 100 58 1; click 210 45 1
click 283 50 1
move 20 5; down 3; move 40 20; up 3
click 283 50 1
click 50 50 1
move 100 100; down 1; move 120 100; move 140 100; up 1
click 280 22 1; click 210 45 1
click 280 36 1
waitgone
)";
    WriteFile(recorded + "/session.sh", session);
    const int done = system(("cd " + recorded + " && bash session.sh").c_str());
    editor.join();
    ASSERT_EQ(done, 0);
    ASSERT_EQ(original.exitCode, 0) << original.errors;
    const std::string saved = ReadFile(recorded + "/T.LEV");
    ASSERT_NE(saved, blank) << "the session changed the level";
    const std::string record = ReadFile(recorded + "/session.rec");
    EXPECT_NE(record.find("\n# machine: window\n"), std::string::npos) << record;

    const std::string replayed = MakeTempDir("editwinrep");
    WriteWorld(replayed);
    WriteFile(replayed + "/session.rec", record);
    const ProgramRun replay = RunProgram(WORLDEDIT_PATH, {}, replayed, {{"VW_SCRIPT", "session.rec"}});
    EXPECT_EQ(replay.exitCode, 0) << replay.errors;
    EXPECT_EQ(replay.output, original.output);
    for (const char* name : {"T.LEV", "T.PAL", "T.TIL"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(replayed + "/" + name), ReadFile(recorded + "/" + name));
    }
    RemoveTree(recorded);
    RemoveTree(replayed);
}

// The keys, the wheel and the title in a real window: a stamp taken back with Ctrl+Z, the
// view scrolled by the wheel, Ctrl+S; the window's title names the world and marks it
// changed; the record holds the wheel and replays headless to the same level.
TEST(WorldeditRecord, WindowKeysWheelAndTitleReplayedHeadless) {
    const std::string xvfb = FindOnPath("Xvfb");
    const std::string xdotool = FindOnPath("xdotool");
    const std::string xprop = FindOnPath("xprop");
    if (xvfb.empty() || xdotool.empty() || xprop.empty()) GTEST_SKIP() << "Xvfb, xdotool or xprop is not installed";
    VirtualDisplay display(xvfb);
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string recorded = MakeTempDir("editkeys");
    WriteWorld(recorded);
    ProgramRun original;
    std::thread editor([&] {
        original = RunProgram(WORLDEDIT_PATH, {}, recorded,
                              {{"VW_MACHINE", "window"}, {"DISPLAY", display.name}, {"VW_RECORD", "session.rec"},
                               {"ASAN_OPTIONS", "detect_leaks=0"}},
                              "", 60);
    });
    const std::string dash = "\u2014";
    const std::string session = WindowSession(display.name, xdotool, xprop, "session.rec", "Vektorwhirl") + R"(
click 280 8 1; click 100 58 1; click 210 45 1
waittitle "worldedit )" + dash + " T.LEV " + dash + R"( 13, 2: empty" > loaded.title
click 283 50 1; click 20 5 3; click 283 50 1
click 40 40 1
key ctrl+z
click 72 72 1
move 100 100; wheel -1
click 8 8 1
waittitle "worldedit )" + dash + " T.LEV * " + dash + R"( 0, 3: tile 12" > changed.title
key ctrl+s
waittitle "worldedit )" + dash + " T.LEV " + dash + R"( 0, 3: tile 12" > saved.title
click 280 36 1
waitgone
)";
    WriteFile(recorded + "/session.sh", session);
    const int done = system(("cd " + recorded + " && bash session.sh").c_str());
    editor.join();
    ASSERT_EQ(done, 0);
    ASSERT_EQ(original.exitCode, 0) << original.errors;
    // The title also names the level cell under the pointer: after OK at (210, 45) cell
    // (13, 2), empty; after the stamp at (8, 8) in the view moved three rows down, (0, 3).
    EXPECT_EQ(ReadFile(recorded + "/loaded.title"),
              "_NET_WM_NAME(UTF8_STRING) = \"worldedit " + dash + " T.LEV " + dash + " 13, 2: empty\"\n");
    EXPECT_EQ(ReadFile(recorded + "/changed.title"),
              "_NET_WM_NAME(UTF8_STRING) = \"worldedit " + dash + " T.LEV * " + dash + " 0, 3: tile 12\"\n");
    EXPECT_EQ(ReadFile(recorded + "/saved.title"),
              "_NET_WM_NAME(UTF8_STRING) = \"worldedit " + dash + " T.LEV " + dash + " 0, 3: tile 12\"\n");
    // Saved: (4, 4), and (0, 3) stamped after the wheel moved the view three rows down;
    // the stamp at (2, 2) was taken back.
    std::string expected = "T.PAL\r\nT.TIL\r\nT.DAT\r\n19 14\r\n";
    for (int row = 0; row < 15; ++row) {
        for (int column = 0; column < 20; ++column)
            expected += (row == 4 && column == 4) || (row == 3 && column == 0) ? "  12" : " 255";
        expected += "\r\n";
    }
    EXPECT_EQ(ReadFile(recorded + "/T.LEV"), expected);
    const std::string record = ReadFile(recorded + "/session.rec");
    EXPECT_NE(record.find(" wheel 0 -1\n"), std::string::npos) << record;

    const std::string replayed = MakeTempDir("editkeysrep");
    WriteWorld(replayed);
    WriteFile(replayed + "/session.rec", record);
    const ProgramRun replay = RunProgram(WORLDEDIT_PATH, {}, replayed, {{"VW_SCRIPT", "session.rec"}});
    EXPECT_EQ(replay.exitCode, 0) << replay.errors;
    EXPECT_EQ(ReadFile(replayed + "/T.LEV"), expected);
    RemoveTree(recorded);
    RemoveTree(replayed);
}

// Clicks as a touchpad taps: every press and its release sent together (xdotool's
// mousedown and mouseup in one go), on buttons, the file dialog's list and the map. Each
// is exactly one click: the world loads, one cell is stamped, three clicks of the right
// arrow move the view three columns, and the record replays headless to the same level.
TEST(WorldeditRecord, WindowInstantClicksAreEachOneClick) {
    const std::string xvfb = FindOnPath("Xvfb");
    const std::string xdotool = FindOnPath("xdotool");
    const std::string xprop = FindOnPath("xprop");
    if (xvfb.empty() || xdotool.empty() || xprop.empty()) GTEST_SKIP() << "Xvfb, xdotool or xprop is not installed";
    VirtualDisplay display(xvfb);
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string recorded = MakeTempDir("edittaps");
    WriteWorld(recorded);
    WriteFile(recorded + "/A.LEV", ReadFile(recorded + "/T.LEV"));   // row 0; T.LEV is row 1
    ProgramRun original;
    std::thread editor([&] {
        original = RunProgram(WORLDEDIT_PATH, {}, recorded,
                              {{"VW_MACHINE", "window"}, {"DISPLAY", display.name}, {"VW_RECORD", "session.rec"},
                               {"ASAN_OPTIONS", "detect_leaks=0"}},
                              "", 60);
    });
    const std::string dash = "\u2014";
    const std::string session = WindowSession(display.name, xdotool, xprop, "session.rec", "Vektorwhirl") + R"(
click 280 8 1; click 100 66 1; click 210 45 1
waittitle "worldedit )" + dash + " T.LEV " + dash + R"( 13, 2: empty" > loaded.title
click 283 50 1; click 20 5 3; click 283 50 1
click 8 8 1
move 100 100
waittitle "worldedit )" + dash + " T.LEV * " + dash + R"( 6, 6: empty" > stamped.title
click 297 152 1; click 297 152 1; click 297 152 1
move 8 24
waittitle "worldedit )" + dash + " T.LEV * " + dash + R"( 3, 1: empty" > moved.title
key ctrl+s
waittitle "worldedit )" + dash + " T.LEV " + dash + R"( 3, 1: empty" > saved.title
click 280 36 1
waitgone
)";
    WriteFile(recorded + "/session.sh", session);
    const int done = system(("cd " + recorded + " && bash session.sh").c_str());
    editor.join();
    ASSERT_EQ(done, 0);
    ASSERT_EQ(original.exitCode, 0) << original.errors;
    const auto title = [&](const std::string& text) { return "_NET_WM_NAME(UTF8_STRING) = \"worldedit " + dash + text + "\"\n"; };
    EXPECT_EQ(ReadFile(recorded + "/loaded.title"), title(" T.LEV " + dash + " 13, 2: empty")) << "Load, row 1, OK";
    EXPECT_EQ(ReadFile(recorded + "/stamped.title"), title(" T.LEV * " + dash + " 6, 6: empty")) << "one stamp";
    EXPECT_EQ(ReadFile(recorded + "/moved.title"), title(" T.LEV * " + dash + " 3, 1: empty")) << "three steps right";
    EXPECT_EQ(ReadFile(recorded + "/saved.title"), title(" T.LEV " + dash + " 3, 1: empty"));
    std::string expected = "T.PAL\r\nT.TIL\r\nT.DAT\r\n19 14\r\n";
    for (int row = 0; row < 15; ++row) {
        for (int column = 0; column < 20; ++column) expected += row == 0 && column == 0 ? "  12" : " 255";
        expected += "\r\n";
    }
    EXPECT_EQ(ReadFile(recorded + "/T.LEV"), expected);
    EXPECT_EQ(ReadFile(recorded + "/A.LEV").find("  12"), std::string::npos) << "A.LEV untouched";
    const std::string record = ReadFile(recorded + "/session.rec");
    const std::string replayed = MakeTempDir("edittapsrep");
    WriteWorld(replayed);
    WriteFile(replayed + "/A.LEV", ReadFile(replayed + "/T.LEV"));
    WriteFile(replayed + "/session.rec", record);
    const ProgramRun replay = RunProgram(WORLDEDIT_PATH, {}, replayed, {{"VW_SCRIPT", "session.rec"}});
    EXPECT_EQ(replay.exitCode, 0) << replay.errors;
    EXPECT_EQ(ReadFile(replayed + "/T.LEV"), expected);
    RemoveTree(recorded);
    RemoveTree(replayed);
}
