// tests/editor/worldedit_objects_e2e_test.cpp -- the real worldedit's objects mode on the
// headless machine: the start, ships, a turret and power-ups placed from the picker, one
// moved and turned, the turret made an orbiter, one removed and brought back by undo, the
// goal set; the save writes the
// data file beside the level and names it on line 3; a new load reads it back and shows
// the same picture; F5 plays the objects as placed.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "tests/editor/editor_files.h"
#include "tests/editor/editor_script.h"
#include "tests/support/run_program.h"

namespace {

constexpr int KeyB = 48, KeyP = 25, KeyR = 19, KeyG = 34, KeyT = 20, KeyZ = 44, KeyS = 31, KeyF5 = 63;

// The picker's place of object choice k (two rows of six, every other cell).
Point Choice(int k) {
    return {(1 + 2 * (k % 6)) * 16 + 8, (2 + 3 * (k / 6)) * 16 + 8};
}
// The middle of map window cell (c, r).
Point CellAt(int c, int r) {
    return {c * 16 + 8, r * 16 + 8};
}

void Place(Script& s, int choice, Point where) {
    s.Key(KeyT);
    s.Click(Choice(choice));
    s.Click(where);
}

const char* const ExpectedData =
    "# Vektorwhirl level data: start, ships, power-ups and goal\r\n"
    "start 5.5 5.5 192\r\n"
    "ship 6.5 3.5 224 Idle 0\r\n"
    "ship 8.5 5.5 192 OrbitFirstShip 0\r\n"
    "powerup 3.5 7.5 SpreadFire\r\n"
    "powerup 4.5 7.5 random\r\n"
    "goal ships\r\n";

std::string In(const EditorDir& dir, const std::string& name) {
    return dir.path + "/" + name;
}

}  // namespace

#if defined(VEKTRO_PATH) && defined(VW_RUN_DIR)
TEST(WorldeditObjects, PlaceMoveTurnRemoveUndoSaveReloadAndPlay) {
    EditorDir dir;
    CopyFiles(VW_RUN_DIR, dir.path);
    std::filesystem::create_directory(In(dir, "tmp"));
    const std::string levelBefore = dir.Read("VEKTRO00.LEV");
    Script s;
    s.ThroughDialog(LoadButton, 0);   // VEKTRO00.LEV
    s.Park();
    s.Capture("plain.png");
    s.Key(KeyP);
    Place(s, 0, CellAt(5, 5));    // the start
    Place(s, 1, CellAt(5, 2));    // a ship
    Place(s, 3, CellAt(8, 5));    // a turret
    Place(s, 7, CellAt(3, 7));    // SpreadFire
    Place(s, 11, CellAt(4, 7));   // a random power-up
    s.Key(KeyT);
    s.Park();
    s.Capture("picker.png");
    s.Key(KeyT);
    // The ship dragged one cell right and down, turned twice; the random power-up removed
    // and brought back.
    const Point from = CellAt(5, 2), to = CellAt(6, 3);
    s.Mouse(from.x, from.y, 1);
    s.Wait(10);
    s.Mouse(to.x, to.y, 1);
    s.Wait(10);
    s.Mouse(to.x, to.y, 0);
    s.Wait(20);
    s.Key(KeyR);
    s.Key(KeyR);
    // The turret made an orbiter of the first ship: two behaviours on.
    s.Mouse(CellAt(8, 5).x, CellAt(8, 5).y, 0);
    s.Wait(5);
    s.Key(KeyB);
    s.Key(KeyB);
    s.Click(CellAt(4, 7), 2);
    s.Park();
    s.Capture("removed.png");
    s.Key(KeyZ, false, true);
    s.Key(KeyG);
    s.Park();
    s.Capture("placed.png");
    s.Key(KeyS, false, true, 60);
    dir.Write("child.txt", "300 capture game.png\n");   // written in VW_CAPTURE_DIR
    s.Key(KeyF5, false, false, 20);
    s.Quit();
    ProgramRun run = RunEditor(dir, s, {{"VW_CHILD_SCRIPT", In(dir, "child.txt")},
                                        {"VW_CHILD_TICK_LIMIT", "400"},
                                        {"TMPDIR", In(dir, "tmp")}, {"VW_CAPTURE_DIR", dir.path},
                                        {"VW_TIME", "10:00:00.00"}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(dir.Read("VEKTRO00.DAT"), ExpectedData);
    std::string levelAfter = levelBefore;
    levelAfter.replace(levelAfter.find("VK_DATA.DAT"), 11, "VEKTRO00.DAT");
    EXPECT_EQ(dir.Read("VEKTRO00.LEV"), levelAfter) << "line 3 names the level's own data file, nothing else changed";
    EXPECT_FALSE(FileExists(In(dir, "VK_DATA.DAT")));
    EXPECT_TRUE(std::filesystem::is_empty(In(dir, "tmp")));

    // Every step changed the picture; the removal and its undo differ; objects are drawn.
    const IndexedImage plain = Captured(dir, "plain.png"), placed = Captured(dir, "placed.png");
    EXPECT_GT(PixelsDiffering(plain, placed), 500);
    EXPECT_GT(PixelsDiffering(Captured(dir, "removed.png"), placed), 20);
    EXPECT_GT(PixelsDiffering(Captured(dir, "picker.png"), placed), 5000);

    // The game beside the saved files shows what F5 showed (the power-ups' spin aside, which
    // starts at random), and not what the level without its objects shows.
    EditorDir game, bare;
    CopyFiles(dir.path, game.path);
    CopyFiles(dir.path, bare.path);
    std::filesystem::remove_all(In(game, "tmp"));
    std::filesystem::remove_all(In(bare, "tmp"));
    std::filesystem::remove(In(bare, "VEKTRO00.DAT"));
    for (const EditorDir* d : {&game, &bare}) {
        d->Write("script.txt", "300 capture game.png\n");
        const ProgramRun played = RunProgram(VEKTRO_PATH, {}, d->path, {{"VW_SCRIPT", In(*d, "script.txt")},
                                                                        {"VW_TICK_LIMIT", "400"},
                                                                        {"VW_TIME", "10:00:00.00"}});
        ASSERT_EQ(played.exitCode, 0) << played.errors;
    }
    const IndexedImage f5 = Captured(dir, "game.png");
    EXPECT_LT(PixelsDiffering(f5, Captured(game, "game.png")), 300);
    EXPECT_GT(PixelsDiffering(f5, Captured(bare, "game.png")), 1000);
    std::filesystem::copy_file(In(dir, "game.png"), "/tmp/issue31-objects-f5.png",
                               std::filesystem::copy_options::overwrite_existing);

    // A new load reads the objects back: the same picture; a save writes the same files.
    Script again;
    again.ThroughDialog(LoadButton, 0);
    again.Park();
    again.Capture("reloaded.png");
    again.Key(KeyS, false, true, 60);
    again.Quit();
    std::filesystem::remove(In(dir, "VK_DATA.DAT"));
    run = RunEditor(dir, again);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The map window as it was (the "Objects" label beside it is off after a load).
    const IndexedImage reloaded = Captured(dir, "reloaded.png");
    int differing = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) differing += PixelOf(reloaded, x, y) != PixelOf(placed, x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(dir.Read("VEKTRO00.DAT"), ExpectedData);
    EXPECT_EQ(dir.Read("VEKTRO00.LEV"), levelAfter);
    std::filesystem::copy_file(In(dir, "placed.png"), "/tmp/issue31-objects-placed.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(In(dir, "picker.png"), "/tmp/issue31-objects-picker.png",
                               std::filesystem::copy_options::overwrite_existing);
}
#endif

// A world without objects writes no data file and keeps its line 3; a data file with a
// fault is reported and the level still loads, without its objects and changed.
TEST(WorldeditObjects, NoObjectsNoDataFileAndAFaultyOneIsReported) {
    EditorDir dir;
    dir.World(LevelText("T.PAL\r\nT.TIL\r\nVK_DATA.DAT\r\n", Blank(20, 15)));
    const std::string level = dir.Read("T.LEV");
    Script s;
    s.ThroughDialog(LoadButton, 0);
    s.Key(KeyS, false, true, 60);
    s.Quit();
    ProgramRun run = RunEditor(dir, s);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_FALSE(FileExists(In(dir, "VK_DATA.DAT")));
    EXPECT_FALSE(FileExists(In(dir, "T.DAT")));
    EXPECT_EQ(dir.Read("T.LEV"), level);

    dir.Write("VK_DATA.DAT", "ship 1 1 0 Idle 0\r\nshipp 2 2\r\n");
    Script t;
    t.ThroughDialog(LoadButton, 0);
    t.Park();
    t.Capture("box.png");
    t.Click(MessageOk);
    t.Park();
    t.Capture("loaded.png");
    t.Key(KeyS, false, true, 60);
    t.Quit();
    run = RunEditor(dir, t);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_GT(PixelsDiffering(Captured(dir, "box.png"), Captured(dir, "loaded.png")), 1000);
    EXPECT_EQ(Captured(dir, "loaded.png").title, "worldedit \u2014 T.LEV *");
    // Saved: the world's own data file, with nothing in it; the faulty shared file stays.
    EXPECT_EQ(dir.Read("T.DAT"), "# Vektorwhirl level data: start, ships, power-ups and goal\r\n");
    EXPECT_NE(dir.Read("T.LEV").find("\r\nT.DAT\r\n"), std::string::npos);
    EXPECT_EQ(dir.Read("VK_DATA.DAT"), "ship 1 1 0 Idle 0\r\nshipp 2 2\r\n");
}

// Ended from outside with objects unsaved: the recovery level comes with its own data file,
// which its third line names; loaded, it shows the objects again.
TEST(WorldeditObjects, ARecoveryLevelKeepsTheObjects) {
    EditorDir dir;
    dir.World(LevelText("T.PAL\r\nT.TIL\r\nVK_DATA.DAT\r\n", Blank(20, 15)));
    Script s;
    s.ThroughDialog(LoadButton, 0);
    s.Key(KeyP);
    Place(s, 3, CellAt(4, 4));   // a turret
    s.Park();
    s.Capture("ready.png");
    dir.Write("script.txt", s.text);
    const ProgramRun run = RunProgramSignalled(WORLDEDIT_PATH, {}, dir.path,
                                               {{"VW_SCRIPT", dir.path + "/script.txt"}, {"VW_TICK_LIMIT", "0"}},
                                               dir.path + "/ready.png", SIGTERM);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "The unsaved changes to T.LEV were written to ~T.LEV (its objects to ~T.DAT).\n");
    EXPECT_EQ(dir.Read("~T.DAT"),
              "# Vektorwhirl level data: start, ships, power-ups and goal\r\nship 4.5 4.5 192 Turret 0\r\n");
    EXPECT_NE(dir.Read("~T.LEV").find("T.TIL\r\n~T.DAT\r\n"), std::string::npos);
    EXPECT_EQ(dir.Read("T.LEV").find("~T.DAT"), std::string::npos) << "the loaded level as it was";
    EXPECT_FALSE(FileExists(In(dir, "T.DAT")));
}
