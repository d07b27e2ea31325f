// tests/record/worldedit_record_e2e_test.cpp -- an editing session of the real worldedit
// recorded (VW_RECORD) and replayed (VW_SCRIPT) from the same files: the same saved
// level, palette and tile sheet, byte for byte, and the same pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {
struct Point {
    int x, y;
};
constexpr Point LoadButton = {280, 8};
constexpr Point SaveButton = {280, 22};
constexpr Point QuitButton = {280, 36};
constexpr Point TilesButton = {283, 50};
constexpr Point DialogOk = {210, 45};
constexpr int DialogRowY0 = 58;   // the dialog's first list row

// Timed mouse events as a user gives them.
struct Script {
    std::string text;
    int tick = 10;
    void Event(const std::string& event) { text += std::to_string(tick) + " " + event + "\n"; }
    void Mouse(int x, int y, int buttons) {
        Event("mouse " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(buttons));
    }
    void Wait(int ticks) { tick += ticks; }
    void Click(Point p, int buttons = 1, int after = 30) {
        Mouse(p.x, p.y, buttons);
        Wait(10);
        Mouse(p.x, p.y, 0);
        Wait(after);
    }
};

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
