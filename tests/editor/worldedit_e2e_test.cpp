// tests/editor/worldedit_e2e_test.cpp -- the real worldedit binary on the headless
// machine, driven by scripted mouse events: what it shows (captured frames, console
// text), the files it saves byte for byte, and the files it must leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/editor/editor_files.h"
#include "tests/editor/editor_script.h"
#include "tests/support/run_program.h"

//-----------------------------------------------------------------------------
// Start and end
//-----------------------------------------------------------------------------

TEST(WorldeditRun, WithoutAMouseSaysSoAndLeavesTheScreenAlone) {
    EditorDir dir;
    const ProgramRun run = RunProgram(WORLDEDIT_PATH, {}, dir.path, {{"VW_MOUSE", "none"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output,
              "\n\nThis program requires a mouse.  Either get one (Where have you been?) or install"
              "your mouse driver.  (Usually type \"MOUSE\") \n");
}

TEST(WorldeditRun, StartScreenThenQuitOrCloseEndsWithCodeZero) {
    EditorDir dir;
    Script script;
    script.Capture("start.png");
    script.Quit();
    const ProgramRun run = RunEditor(dir, script);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
    const IndexedImage start = Captured(dir, "start.png");
    ASSERT_EQ(start.width, 320);
    EXPECT_EQ(PixelOf(start, 0, 0), 1) << "blue screen";
    EXPECT_EQ(PixelOf(start, 319, 191), 1);
    EXPECT_EQ(PixelOf(start, 0, 192), 0) << "black bottom rows";
    EXPECT_EQ(PixelOf(start, 319, 199), 0);
    EXPECT_EQ(PixelOf(start, 266, 2), 1) << "button corners in the screen's blue";
    EXPECT_EQ(PixelOf(start, 268, 3), 15) << "raised Load button";
    EXPECT_EQ(PixelOf(start, 300, 10), 7);
    int white = 0;   // the hint's top layer
    for (int y = 80; y < 112; ++y)
        for (int x = 20; x < 200; ++x) white += PixelOf(start, x, y) == 15;
    EXPECT_GT(white, 200);

    Script closing;
    closing.Event("close");
    const ProgramRun closed = RunEditor(dir, closing);
    EXPECT_EQ(closed.exitCode, 0) << closed.errors;
}

// Closing the window ends the editor as Quit does, whatever screen is open, and saves
// nothing; so does Ctrl+C in the terminal.
TEST(WorldeditRun, CloseEndsItFromEveryScreen) {
    struct Case { const char* what; void (*build)(Script&); };
    const Case cases[] = {
        {"main screen", [](Script&) {}},
        {"file dialog", [](Script& s) { s.Click(LoadButton); }},
        {"message box", [](Script& s) { s.ThroughDialog(LoadButton, 1); }},
        {"right-drag", [](Script& s) {
             s.ThroughDialog(LoadButton, 0);
             s.Mouse(20, 20, 2);
             s.Wait(20);
         }},
        {"left button held", [](Script& s) {
             s.ThroughDialog(LoadButton, 0);
             s.Click({8, 8}, 2);
             s.Mouse(40, 40, 1);
             s.Wait(20);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorDir dir;
        dir.World(LevelText(TNames, Blank(20, 15)));
        dir.Write("U.LEV", TNames + "999 0\r\n");   // refused: the message box
        const auto before = dir.Files();
        Script s;
        c.build(s);
        s.Event("close");
        const ProgramRun run = RunEditor(dir, s);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(dir.Files(), before);
    }

    EditorDir dir;
    dir.Write("script.txt", "");
    const ProgramRun run = RunProgram(WORLDEDIT_PATH, {}, dir.path,
                                      {{"VW_SCRIPT", dir.path + "/script.txt"}, {"VW_TICK_LIMIT", "0"}}, "", 60, 300);
    EXPECT_EQ(run.exitCode, 0) << "Ctrl+C";
    EXPECT_EQ(run.output, "");
}

// Without memory for its pool and buffers the editor stops with run-time error 203.
TEST(WorldeditRun, OutOfMemoryIsRunTimeError203) {
    EditorDir dir;
    const ProgramRun run = RunProgram(WORLDEDIT_PATH, {}, dir.path, {{"VW_MEMORY_LIMIT", "60000"}});
    EXPECT_EQ(run.exitCode, 203);
    EXPECT_EQ(run.output.substr(0, 22), "Runtime error 203 at 0") << run.output;
}

//-----------------------------------------------------------------------------
// A session: load, pick a block, stamp, paint, save
//-----------------------------------------------------------------------------

TEST(WorldeditSession, PickStampPaintAndSave) {
    EditorDir dir;
    dir.World(LevelText(TNames, Blank(20, 15)));
    const auto before = dir.Files();

    Script s;
    s.ThroughDialog(LoadButton, 0);
    s.Capture("loaded.png");
    s.Click(TilesButton);
    s.Capture("picker.png");
    // Right-drag over picker places (1, 0) to (2, 1): tiles 12, 24, 13, 25.
    s.Mouse(20, 5, 2);
    s.Wait(10);
    s.Mouse(40, 20, 2);
    s.Wait(10);
    s.Capture("band.png");
    s.Mouse(40, 20, 0);
    s.Wait(20);
    s.Capture("afterband.png");
    s.Click(TilesButton);
    // Stamp at window cell (3, 3), then paint along row 6 from column 6 to 8.
    s.Click({50, 50}, 1, 20);
    s.Mouse(100, 100, 1);
    s.Wait(10);
    s.Mouse(120, 100, 1);
    s.Wait(10);
    s.Mouse(140, 100, 1);
    s.Wait(10);
    s.Mouse(140, 100, 0);
    s.Wait(20);
    s.Capture("painted.png");
    s.ThroughDialog(SaveButton);
    s.Quit();
    const ProgramRun run = RunEditor(dir, s);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    auto rows = Blank(20, 15);
    rows[3][3] = 12, rows[3][4] = 24, rows[4][3] = 13, rows[4][4] = 25;
    for (int c = 6; c <= 8; ++c) rows[6][size_t(c)] = 12, rows[7][size_t(c)] = 13;
    rows[6][9] = 24, rows[7][9] = 25;
    EXPECT_EQ(dir.Read("T.LEV"), LevelText(TNames, rows));
    auto expected = before;
    for (auto& [name, bytes] : expected)
        if (name == "T.LEV") bytes = LevelText(TNames, rows);
    EXPECT_EQ(dir.Files(), expected) << "palette and tile sheet byte for byte as they were";

    // The loaded level: empty cells with dots, view coordinates "0, 0".
    const IndexedImage loaded = Captured(dir, "loaded.png");
    EXPECT_EQ(PixelOf(loaded, 0, 0), 8);
    EXPECT_EQ(PixelOf(loaded, 8, 8), 0);
    // The picker: tile 12 * i + j in window cell (i, j), black beyond tile 29.
    const IndexedImage picker = Captured(dir, "picker.png");
    EXPECT_EQ(PixelOf(picker, 8, 8), 32);
    EXPECT_EQ(PixelOf(picker, 24, 8), 32 + 12);
    EXPECT_EQ(PixelOf(picker, 40, 88), 32 + 24 + 5);
    EXPECT_EQ(PixelOf(picker, 40, 120), 0) << "place 31 is beyond the 30 tiles";
    // The rubber band: the outline of cells (1, 0) to (2, 1) exclusive-ored with 23.
    const IndexedImage band = Captured(dir, "band.png");
    EXPECT_EQ(PixelOf(band, 16, 0), (32 + 12) ^ 23);
    EXPECT_EQ(PixelOf(band, 47, 31), (32 + 25) ^ 23);
    EXPECT_EQ(PixelOf(band, 30, 20), 32 + 13) << "inside the band nothing changes";
    EXPECT_EQ(PixelOf(band, 15, 0), 32) << "outside the band nothing changes";
    const IndexedImage after = Captured(dir, "afterband.png");
    EXPECT_EQ(PixelOf(after, 16, 0), 32 + 12) << "the band is gone once the button is up";
    // The painted level.
    const IndexedImage painted = Captured(dir, "painted.png");
    EXPECT_EQ(PixelOf(painted, 3 * 16 + 8, 3 * 16 + 8), 32 + 12);
    EXPECT_EQ(PixelOf(painted, 9 * 16 + 8, 7 * 16 + 8), 32 + 25);
}

// Scrolling right by ten in a level 21 wide stops at 5; the window shows column 5 on.
TEST(WorldeditSession, RightTenStopsAtTheLevelsEdge) {
    EditorDir dir;
    auto rows = Blank(21, 31);
    rows[0][5] = 3;
    dir.World(LevelText(TNames, rows));
    Script s;
    s.ThroughDialog(LoadButton, 0);
    s.Click(RightTenButton, 1, 80);
    s.Capture("scrolled.png");
    s.Quit();
    ASSERT_EQ(RunEditor(dir, s).exitCode, 0);
    const IndexedImage scrolled = Captured(dir, "scrolled.png");
    EXPECT_EQ(PixelOf(scrolled, 8, 8), 32 + 3);
}

//-----------------------------------------------------------------------------
// Files as they load and save
//-----------------------------------------------------------------------------

struct FileCase {
    const char* what;
    std::string level;     // T.LEV as written
    std::string saved;     // T.LEV after a load and a save
};

TEST(WorldeditFiles, LoadAndSaveInTheWritersLayout) {
    const std::string names = TNames;
    const std::string longName = std::string(300, 'D');
    const FileCase cases[] = {
        {"cells on one line", names + "2 1\r\n1 2 3 4 5 6\r\n", LevelText(names, {{1, 2, 3}, {4, 5, 6}})},
        {"one cell per line", names + "2\n1\n1\n2\n3\n4\n5\n6\n", LevelText(names, {{1, 2, 3}, {4, 5, 6}})},
        {"300 saves as 44", names + "1 0\r\n300 -1\r\n", LevelText(names, {{44, 255}})},
        {"leading zeros and blanks", names + "0002     \t 001\r\n0 1 2 3 4 5\r\n", LevelText(names, {{0, 1, 2}, {3, 4, 5}})},
        {"a long name line is cut", "T.PAL\r\nT.TIL\r\n" + longName + "\r\n0 0\r\n7\r\n",
         LevelText("T.PAL\r\nT.TIL\r\n" + std::string(255, 'D') + "\r\n", {{7}})},
        {"an early end", names + "1 1\r\n9\r\n", LevelText(names, {{9, 0}, {0, 0}})},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        EditorDir dir;
        dir.World(c.level);
        Script s;
        s.ThroughDialog(LoadButton);
        s.ThroughDialog(SaveButton);
        s.Quit();
        ASSERT_EQ(RunEditor(dir, s).exitCode, 0);
        EXPECT_EQ(dir.Read("T.LEV"), c.saved);
        EXPECT_EQ(dir.Read("T.PAL"), PaletteBytes(768));
        EXPECT_EQ(dir.Read("T.TIL"), Tiles(30));
    }
}

#ifdef LEVELGEN_PATH
// A level straight from the generator, width 2 and height 1, with the bundled palette
// and tiles: saved, all three files are byte for byte as they were.
TEST(WorldeditFiles, GeneratedLevelSavesUnchanged) {
    EditorDir dir;
    CopyFiles(VW_RUN_DIR, dir.path);
    for (const char* name : {"VEKTRO00.LEV", "VEKTRO01.LEV"}) std::filesystem::remove(dir.path + "/" + name);
    const ProgramRun generated = RunProgram(LEVELGEN_PATH, {}, dir.path, {}, "3\n2\n1\n");
    ASSERT_EQ(generated.exitCode, 0);
    const auto before = dir.Files();
    EXPECT_EQ(dir.Read("Vektro03.LEV"),
              "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n2 1\r\n 255 255 255\r\n 255 255 255\r\n");
    Script s;
    s.ThroughDialog(LoadButton);
    s.ThroughDialog(SaveButton);
    s.Quit();
    ASSERT_EQ(RunEditor(dir, s).exitCode, 0);
    EXPECT_EQ(dir.Files(), before);
}
#endif

//-----------------------------------------------------------------------------
// Refusals: a message box, and nothing held is lost
//-----------------------------------------------------------------------------

struct RefusalCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;   // B.LEV and what it names
};

// A good world A.LEV is loaded; then B.LEV is refused: the box shows, OK puts the screen
// back exactly, and a save after it writes A.LEV's world unchanged.
TEST(WorldeditRefusals, BadWorldsAreRefusedWithAMessage) {
    const std::string bNames = "B.PAL\r\nB.TIL\r\nB.DAT\r\n";
    const RefusalCase cases[] = {
        {"241 columns", {{"B.LEV", bNames + "241 3\r\n"}}},
        {"241 rows", {{"B.LEV", bNames + "3 241\r\n"}}},
        {"below -1", {{"B.LEV", bNames + "-2 3\r\n"}}},
        {"malformed number", {{"B.LEV", bNames + "1 1\r\n1 2 three 4\r\n"}}},
        {"palette missing", {{"B.LEV", bNames + "0 0\r\n1\r\n"}, {"B.TIL", Tiles(2)}}},
        {"tile sheet missing", {{"B.LEV", bNames + "0 0\r\n1\r\n"}, {"B.PAL", PaletteBytes(768)}}},
        {"256 tiles", {{"B.LEV", bNames + "0 0\r\n1\r\n"}, {"B.PAL", PaletteBytes(768)}, {"B.TIL", Tiles(256)}}},
    };
    const std::string aNames = "A.PAL\r\nA.TIL\r\nA.DAT\r\n";
    auto aRows = Blank(20, 13);
    aRows[0][0] = 1, aRows[1][1] = 2;
    const std::string aLevel = LevelText(aNames, aRows);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        EditorDir dir;
        dir.Write("A.LEV", aLevel);
        dir.Write("A.PAL", PaletteBytes(768));
        dir.Write("A.TIL", Tiles(5));
        for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
        const auto before = dir.Files();
        Script s;
        s.ThroughDialog(LoadButton, 0);
        s.Click(RightTenButton, 1, 40);   // the view moves to (4, 0)
        s.Mouse(300, 195, 0);
        s.Wait(5);
        s.Capture("before.png");
        s.ThroughDialog(LoadButton, 1);
        s.Capture("box.png");
        s.Click(MessageOk);
        s.Mouse(300, 195, 0);
        s.Wait(5);
        s.Capture("after.png");
        s.Quit();
        ASSERT_EQ(RunEditor(dir, s).exitCode, 0);
        EXPECT_EQ(dir.Files(), before) << "no file is touched";
        const IndexedImage beforeShot = Captured(dir, "before.png"), box = Captured(dir, "box.png"),
                           afterShot = Captured(dir, "after.png");
        EXPECT_EQ(PixelsDiffering(beforeShot, afterShot), 0) << "the world, its view and the screen are as before";
        EXPECT_EQ(PixelOf(box, 100, 140), 7) << "the message box is shown";
        EXPECT_EQ(PixelOf(box, 100, 149), 8) << "the box's raised frame";
        EXPECT_EQ(box.palette, beforeShot.palette) << "the colours stay A's";
    }
}

// Saves that cannot be completed leave the old files byte for byte, and no temporary.
TEST(WorldeditRefusals, AFullDiskLeavesTheOldFiles) {
    EditorDir dir;
    dir.World(LevelText(TNames, Blank(3, 2)));
    const auto before = dir.Files();
    Script s;
    s.ThroughDialog(LoadButton);
    s.Click(TilesButton);
    s.Click({8, 8}, 2);
    s.Click(TilesButton);
    s.Click({8, 8}, 1);
    s.ThroughDialog(SaveButton);
    s.Capture("box.png");
    s.Click(MessageOk);
    s.Quit();
    const ProgramRun run = RunEditor(dir, s, {{"VW_FAIL_WRITES_AFTER", "0"}});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(dir.Files(), before) << "old files as they were, no temporary left";
    EXPECT_EQ(PixelOf(Captured(dir, "box.png"), 100, 140), 7);
}

// Names with a directory part are read but not written over; the level is still saved.
TEST(WorldeditRefusals, PaletteAndSheetOutsideTheDirectoryAreNotWrittenOver) {
    EditorDir dir;
    std::filesystem::create_directory(dir.path + "/art");
    // Short files: writing them over would change their lengths.
    dir.Write("art/P.PAL", PaletteBytes(300));
    dir.Write("art/S.TIL", Tiles(2) + "forty bytes of a tile that is not whole.");
    const std::string names = "art/P.PAL\r\nart\\S.TIL\r\nX.DAT\r\n";
    dir.Write("T.LEV", LevelText(names, Blank(2, 2)));
    Script s;
    s.ThroughDialog(LoadButton);
    s.Click(TilesButton);
    s.Click({20, 8}, 2);   // tile 12
    s.Click(TilesButton);
    s.Click({8, 8}, 1);
    s.ThroughDialog(SaveButton);
    s.Capture("box.png");
    s.Click(MessageOk);
    s.Quit();
    ASSERT_EQ(RunEditor(dir, s).exitCode, 0);
    auto rows = Blank(2, 2);
    rows[0][0] = 12;
    EXPECT_EQ(dir.Read("T.LEV"), LevelText(names, rows));
    EXPECT_EQ(dir.Read("art/P.PAL"), PaletteBytes(300));
    EXPECT_EQ(dir.Read("art/S.TIL"), Tiles(2) + "forty bytes of a tile that is not whole.");
    EXPECT_EQ(PixelOf(Captured(dir, "box.png"), 100, 140), 7);
}
