// tests/editor/worldedit_work_e2e_test.cpp -- the real worldedit on the headless machine
// as a level designer works it: undo and redo, saving under a typed name, the keys and
// the wheel beside the buttons, the file dialog's list by wheel, held arrow and keys,
// the window's title, and the play-test in the game.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/editor/editor_files.h"
#include "tests/editor/editor_script.h"
#include "tests/support/run_program.h"

namespace {

using Cells = std::vector<std::vector<int>>;

// Cells all different from their neighbours: value (3 c + 7 r) mod 30, so every view of
// the level looks different.
Cells PatternCells(int columns, int rows) {
    Cells cells = Blank(columns, rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) cells[size_t(r)][size_t(c)] = (3 * c + 7 * r) % 30;
    return cells;
}

std::string In(const EditorDir& dir, const std::string& name) {
    return dir.path + "/" + name;
}

// The directory's files by name (the scripts and captures aside).
std::map<std::string, std::string> FileMap(const EditorDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& [name, bytes] : dir.Files())
        if (!name.ends_with(".txt")) files[name] = bytes;
    return files;
}

constexpr Point UpTenButton = {287, 123}, UpOneButton = {287, 136};
constexpr Point LeftTenButton = {263, 152}, LeftOneButton = {277, 152};
constexpr Point RightOneButton = {297, 152};
constexpr Point DownOneButton = {287, 167}, DownTenButton = {287, 180};
constexpr Point DialogDownArrow = {181, 169};
constexpr Point ReplaceButton = {120, 135}, CancelChoiceButton = {200, 135};

const std::string Dash = "\u2014";

std::string Title(const std::string& name, bool unsaved) {
    return "worldedit " + Dash + " " + name + (unsaved ? " *" : "");
}

// Takes tile 12 (picker place (1, 0)) into the brush, one cell.
void BrushOfTileTwelve(Script& s) {
    s.Click(TilesButton);
    s.Click({20, 5}, 2);
    s.Click(TilesButton);
}

// Save, a typed name, Enter.
void SaveAs(Script& s, const std::string& name) {
    s.Click(SaveButton);
    s.Type(name);
    s.Key(KeyEnterCode, false, false, 60);
}

void ExpectSamePictures(const EditorDir& a, const EditorDir& b, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const IndexedImage x = Captured(a, name), y = Captured(b, name);
        EXPECT_EQ(PixelsDiffering(x, y), 0);
        EXPECT_EQ(x.title, y.title);
    }
}

// Pixels of the map window (0, 0)-(255, 191) that differ.
int MapWindowDiffering(const IndexedImage& a, const IndexedImage& b) {
    int differing = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) differing += PixelOf(a, x, y) != PixelOf(b, x, y);
    return differing;
}

// Each picture differs from the one before it: every step moved something.
void ExpectEachDiffers(const EditorDir& dir, const std::vector<std::string>& names) {
    for (size_t k = 1; k < names.size(); ++k)
        EXPECT_GT(PixelsDiffering(Captured(dir, names[k - 1]), Captured(dir, names[k])), 0) << names[k];
}

}  // namespace

//-----------------------------------------------------------------------------
// Undo and redo
//-----------------------------------------------------------------------------

// A click stamp and a drag are one step each; every save in between writes exactly the
// state reached; undoing back to the state saved last takes the title's mark away.
TEST(WorldeditUndo, StampsAndDragsUndoneAndRedoneStepByStep) {
    EditorDir dir;
    dir.World(LevelText(TNames, Blank(20, 15)));
    const auto before = FileMap(dir);
    Script s;
    s.ThroughDialog(LoadButton, 0);
    s.Park();
    s.Capture("loaded.png");
    BrushOfTileTwelve(s);
    s.Click({40, 40}, 1, 20);   // a stamp at cell (2, 2)
    s.Park();
    s.Capture("stamped.png");
    // A drag along row 4 from column 4 to column 6.
    s.Mouse(72, 72, 1);
    s.Wait(10);
    s.Mouse(88, 72, 1);
    s.Wait(10);
    s.Mouse(104, 72, 1);
    s.Wait(10);
    s.Mouse(104, 72, 0);
    s.Wait(20);
    SaveAs(s, "S1");
    s.Park();
    s.Capture("saved.png");
    s.Key(KeyZCode, false, true);   // Ctrl+Z: the drag goes
    SaveAs(s, "S2");
    s.Key(KeyZCode, false, true);   // the stamp goes
    SaveAs(s, "S3");
    s.Key(KeyZCode, false, true);   // nothing left to undo
    s.Key(KeyYCode, false, true);   // Ctrl+Y: the stamp comes back
    s.Park();
    s.Capture("redone.png");
    SaveAs(s, "S4");
    s.Key(KeyZCode, true, true);    // Ctrl+Shift+Z: the drag comes back
    SaveAs(s, "S5");
    s.Key(KeyZCode, false, true);
    s.Park();
    s.Capture("changed.png");
    s.Key(KeyYCode, false, true);   // back to the state saved as S5
    s.Park();
    s.Capture("clean.png");
    s.Quit();
    const ProgramRun run = RunEditor(dir, s);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("VW_TICK_LIMIT"), std::string::npos)
        << "Quit ended it at once: undone back to the save, nothing asks";

    Cells stamp = Blank(20, 15);
    stamp[2][2] = 12;
    Cells both = stamp;
    for (int c = 4; c <= 6; ++c) both[4][size_t(c)] = 12;
    EXPECT_EQ(dir.Read("S1.LEV"), LevelText(TNames, both));
    EXPECT_EQ(dir.Read("S2.LEV"), LevelText(TNames, stamp)) << "one undo takes the whole drag";
    EXPECT_EQ(dir.Read("S3.LEV"), LevelText(TNames, Blank(20, 15)));
    EXPECT_EQ(dir.Read("S4.LEV"), LevelText(TNames, stamp));
    EXPECT_EQ(dir.Read("S5.LEV"), LevelText(TNames, both));
    auto expected = before;
    for (const char* name : {"S1.LEV", "S2.LEV", "S3.LEV", "S4.LEV", "S5.LEV"}) expected[name] = dir.Read(name);
    EXPECT_EQ(FileMap(dir), expected) << "T.LEV, its palette and its tiles as they were";

    EXPECT_EQ(Captured(dir, "loaded.png").title, Title("T.LEV", false));
    EXPECT_EQ(Captured(dir, "stamped.png").title, Title("T.LEV", true));
    EXPECT_EQ(Captured(dir, "saved.png").title, Title("S1.LEV", false));
    EXPECT_EQ(Captured(dir, "redone.png").title, Title("S3.LEV", true));
    EXPECT_EQ(Captured(dir, "changed.png").title, Title("S5.LEV", true));
    EXPECT_EQ(Captured(dir, "clean.png").title, Title("S5.LEV", false)) << "undone back to the saved state";
    EXPECT_EQ(PixelsDiffering(Captured(dir, "redone.png"), Captured(dir, "stamped.png")), 0);
    EXPECT_EQ(PixelsDiffering(Captured(dir, "clean.png"), Captured(dir, "saved.png")), 0);
}

// An undone change off the window: the view moves to show it; a redo of a change in
// the window leaves the view where it is.
TEST(WorldeditUndo, TheViewMovesToShowAnUndoneChange) {
    EditorDir dir;
    dir.World(LevelText(TNames, PatternCells(40, 30)));
    Script s;
    s.ThroughDialog(LoadButton, 0);
    s.Park();
    s.Capture("loaded.png");
    BrushOfTileTwelve(s);
    s.Click({40, 40}, 1, 20);   // cell (2, 2)
    s.Park();
    s.Capture("stamped.png");
    s.Click(RightTenButton, 1, 60);
    s.Click(RightTenButton, 1, 60);
    s.Click(DownTenButton, 1, 60);
    s.Park();
    s.Capture("away.png");
    s.Key(KeyZCode, false, true);
    s.Park();
    s.Capture("undone.png");
    s.Key(KeyYCode, false, true);
    s.Park();
    s.Capture("redone.png");
    s.Quit();
    ASSERT_EQ(RunEditor(dir, s).exitCode, 0);
    EXPECT_GT(MapWindowDiffering(Captured(dir, "away.png"), Captured(dir, "loaded.png")), 0);
    EXPECT_EQ(MapWindowDiffering(Captured(dir, "undone.png"), Captured(dir, "loaded.png")), 0) << "back at (0, 0)";
    EXPECT_EQ(MapWindowDiffering(Captured(dir, "redone.png"), Captured(dir, "stamped.png")), 0);
}

//-----------------------------------------------------------------------------
// Save under a typed name, load by name
//-----------------------------------------------------------------------------

TEST(WorldeditNames, SaveUnderATypedNameAndAskBeforeReplacing) {
    EditorDir dir;
    dir.World(LevelText(TNames, Blank(5, 4)));
    const auto before = FileMap(dir);
    Script s;
    s.ThroughDialog(LoadButton, 0);
    BrushOfTileTwelve(s);
    s.Click({8, 8}, 1, 20);
    s.Click(SaveButton);
    s.Type("NEWX");
    s.Key(KeyBackspaceCode);
    s.Park();
    s.Capture("typed.png");
    s.Key(KeyEnterCode, false, false, 60);
    s.Park();
    s.Capture("savedas.png");
    // A typed name that is there asks first: Cancel keeps the file, Replace writes it.
    s.Click(SaveButton);
    s.Type("T");
    s.Key(KeyEnterCode, false, false, 60);
    s.Park();
    s.Capture("ask.png");
    s.Click(CancelChoiceButton, 1, 40);
    s.Park();
    s.Capture("kept.png");
    s.Click(SaveButton);
    s.Type("T");
    s.Key(KeyEnterCode, false, false, 60);
    s.Click(ReplaceButton, 1, 60);
    s.Quit();
    const ProgramRun run = RunEditor(dir, s);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    Cells changed = Blank(5, 4);
    changed[0][0] = 12;
    EXPECT_EQ(dir.Read("NEW.LEV"), LevelText(TNames, changed)) << "the loaded world's names, the new cells";
    EXPECT_EQ(dir.Read("T.LEV"), LevelText(TNames, changed)) << "replaced after Replace";
    auto expected = before;
    expected["NEW.LEV"] = LevelText(TNames, changed);
    expected["T.LEV"] = LevelText(TNames, changed);
    EXPECT_EQ(FileMap(dir), expected);

    // The name field shows what is typed: "NEW" in white.
    const IndexedImage typed = Captured(dir, "typed.png");
    int white = 0;
    for (int y = 40; y <= 46; ++y)
        for (int x = 74; x <= 171; ++x) white += PixelOf(typed, x, y) == 15;
    EXPECT_GT(white, 20);
    int beyond = 0;   // nothing after the third character
    for (int y = 40; y <= 46; ++y)
        for (int x = 98; x <= 171; ++x) beyond += PixelOf(typed, x, y) == 15;
    EXPECT_EQ(beyond, 0) << "Backspace took the X back";
    EXPECT_EQ(Captured(dir, "savedas.png").title, Title("NEW.LEV", false));
    const IndexedImage ask = Captured(dir, "ask.png");
    EXPECT_EQ(PixelOf(ask, 40, 140), 7) << "the question box";
    EXPECT_EQ(PixelOf(ask, 82, 129), 7) << "Replace's corner";
    EXPECT_EQ(PixelOf(ask, 83, 130), 15) << "Replace raised";
    EXPECT_EQ(PixelOf(ask, 169, 130), 15) << "Cancel raised";
    EXPECT_EQ(PixelsDiffering(Captured(dir, "kept.png"), Captured(dir, "savedas.png")), 0) << "Cancel: all as before";
}

// A typed name in Load that is there loads it; one that is not says so and keeps the world.
TEST(WorldeditNames, LoadByATypedName) {
    EditorDir dir;
    dir.World(LevelText(TNames, Blank(5, 4)));
    Cells other = Blank(5, 4);
    other[0][0] = 7;
    dir.Write("OTHER.LEV", LevelText(TNames, other));
    Script s;
    s.ThroughDialog(LoadButton, 1);   // T.LEV
    s.Click(LoadButton);
    s.Type("OTHER");
    s.Key(KeyEnterCode, false, false, 60);
    s.Park();
    s.Capture("other.png");
    s.Click(LoadButton);
    s.Type("NONE");
    s.Key(KeyEnterCode, false, false, 60);
    s.Capture("box.png");
    s.Key(KeyEnterCode);
    s.Park();
    s.Capture("after.png");
    s.Quit();
    ASSERT_EQ(RunEditor(dir, s).exitCode, 0);
    const IndexedImage loaded = Captured(dir, "other.png");
    EXPECT_EQ(PixelOf(loaded, 8, 8), 32 + 7);
    EXPECT_EQ(loaded.title, Title("OTHER.LEV", false));
    EXPECT_EQ(PixelOf(Captured(dir, "box.png"), 100, 140), 7) << "NONE.LEV cannot be opened";
    EXPECT_EQ(PixelsDiffering(Captured(dir, "after.png"), loaded), 0);
}

//-----------------------------------------------------------------------------
// Keys and the wheel move the view as the buttons do
//-----------------------------------------------------------------------------

TEST(WorldeditKeys, KeysAndWheelMoveTheViewAsTheButtonsDo) {
    const std::vector<std::string> shots = {"start.png", "right.png", "downten.png", "wheelright.png",
                                            "wheelup.png", "wheeldown.png", "wheelleft.png", "pagedown.png",
                                            "pageup.png", "picker.png", "map.png"};
    auto runWith = [&](const EditorDir& dir, bool buttons) {
        dir.World(LevelText(TNames, PatternCells(60, 50)));
        Script s;
        s.ThroughDialog(LoadButton, 0);
        s.Click(DownTenButton, 1, 60);   // from row 10, so that up can move
        size_t shot = 0;
        auto capture = [&]() {
            s.Park();
            s.Capture(shots[shot++]);
        };
        auto clicks = [&](Point p, int n) {
            for (int k = 0; k < n; ++k) s.Click(p, 1, 60);   // ten steps of 4 ticks each fit
        };
        auto shiftWheel = [&](int dy) {
            s.Event("down 42");
            s.Wheel(0, dy, 2);
            s.Event("up 42");
            s.Wait(60);
        };
        capture();
        if (buttons) clicks(RightOneButton, 1); else s.Key(KeyRightCode);
        capture();
        if (buttons) clicks(DownTenButton, 1); else s.Key(KeyDownCode, true, false, 80);
        capture();
        if (buttons) clicks(RightOneButton, 3); else shiftWheel(-1);
        capture();
        if (buttons) clicks(UpOneButton, 3); else s.Wheel(0, 1, 60);
        capture();
        if (buttons) clicks(DownOneButton, 3); else s.Wheel(0, -1, 60);
        capture();
        if (buttons) clicks(LeftOneButton, 3); else s.Wheel(-1, 0, 60);
        capture();
        if (buttons) {
            clicks(DownTenButton, 1);
            clicks(DownOneButton, 2);
        } else {
            s.Key(KeyPageDownCode, false, false, 80);
        }
        capture();
        if (buttons) {
            clicks(UpTenButton, 1);
            clicks(UpOneButton, 2);
        } else {
            s.Key(KeyPageUpCode, false, false, 80);
        }
        capture();
        if (buttons) clicks(TilesButton, 1); else s.Key(KeyTCode);
        capture();
        if (buttons) clicks(TilesButton, 1); else s.Key(KeyTCode);
        capture();
        s.Quit();
        const ProgramRun run = RunEditor(dir, s);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
    };
    EditorDir byButtons, byKeys;
    runWith(byButtons, true);
    runWith(byKeys, false);
    ExpectSamePictures(byButtons, byKeys, shots);
    ExpectEachDiffers(byKeys, shots);
}

// Ctrl+S saves under the world's own name without a dialog; Ctrl+O opens Load, and Enter
// there is OK.
// Ctrl+S with the left button held in a drag saves the cells stamped so far; the rest of
// the drag is a change after the save, and one undo goes back to exactly what was saved.
TEST(WorldeditKeys, CtrlSInTheMiddleOfADragSavesWhatIsStampedSoFar) {
    EditorDir dir;
    dir.World(LevelText(TNames, Blank(20, 15)));
    Script s;
    s.ThroughDialog(LoadButton, 0);
    BrushOfTileTwelve(s);
    // A drag along row 4: columns 4 and 5, Ctrl+S, then columns 6 and 7.
    s.Mouse(72, 72, 1);
    s.Wait(10);
    s.Mouse(88, 72, 1);
    s.Wait(10);
    s.Key(KeySCode, false, true, 60);
    s.Mouse(104, 72, 1);
    s.Wait(10);
    s.Mouse(120, 72, 1);
    s.Wait(10);
    s.Mouse(120, 72, 0);
    s.Wait(20);
    s.Park();
    s.Capture("dragged.png");
    s.Key(KeyZCode, false, true);   // Ctrl+Z
    s.Park();
    s.Capture("undone.png");
    SaveAs(s, "AFTER");
    s.Quit();
    const ProgramRun run = RunEditor(dir, s);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    Cells saved = Blank(20, 15);
    saved[4][4] = saved[4][5] = 12;
    EXPECT_EQ(dir.Read("T.LEV"), LevelText(TNames, saved)) << "the cells stamped before Ctrl+S";
    EXPECT_EQ(dir.Read("AFTER.LEV"), LevelText(TNames, saved)) << "one undo: the rest of the drag";
    EXPECT_EQ(Captured(dir, "dragged.png").title, Title("T.LEV", true)) << "changed after the save";
    EXPECT_EQ(Captured(dir, "undone.png").title, Title("T.LEV", false)) << "back at the state saved";
}

TEST(WorldeditKeys, CtrlSSavesWithoutTheDialogAndCtrlOLoads) {
    EditorDir dir;
    dir.World(LevelText(TNames, Blank(5, 4)));
    const auto before = FileMap(dir);
    Script s;
    s.Key(KeyOCode, false, true);
    s.Key(KeyEnterCode, false, false, 60);   // the first name: T.LEV
    BrushOfTileTwelve(s);
    s.Click({8, 8}, 1, 20);
    s.Park();
    s.Capture("changed.png");
    s.Key(KeySCode, false, true, 60);
    s.Park();
    s.Capture("saved.png");
    s.Quit();
    const ProgramRun run = RunEditor(dir, s);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    Cells changed = Blank(5, 4);
    changed[0][0] = 12;
    auto expected = before;
    expected["T.LEV"] = LevelText(TNames, changed);
    EXPECT_EQ(FileMap(dir), expected) << "the level saved, its palette and tiles as they were";
    EXPECT_EQ(Captured(dir, "changed.png").title, Title("T.LEV", true));
    const IndexedImage saved = Captured(dir, "saved.png");
    EXPECT_EQ(saved.title, Title("T.LEV", false));
    EXPECT_EQ(PixelsDiffering(saved, Captured(dir, "changed.png")), 0) << "no dialog, no box: the screen as it was";
}

//-----------------------------------------------------------------------------
// The dialog's list by wheel, held arrow and keys
//-----------------------------------------------------------------------------

TEST(WorldeditKeys, TheDialogsListMovesByWheelHeldArrowAndKeys) {
    auto levels = [](const EditorDir& dir) {
        for (int n = 0; n < 40; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "L%02d.LEV", n);
            dir.Write(name, LevelText(TNames, Blank(2, 2)));
        }
    };
    // By clicks on the down arrow: the list from entries 0, 6, 8, 15 and 25.
    EditorDir clicked;
    levels(clicked);
    {
        Script s;
        s.Click(LoadButton);
        int top = 0;
        for (int target : {0, 6, 8, 15, 25}) {
            for (; top < target; ++top) s.Click(DialogDownArrow, 1, 20);
            s.Park();
            s.Capture("top" + std::to_string(target) + ".png");
        }
        for (int k = 0; k < 5; ++k) s.Click(DialogDownArrow, 1, 20);   // the last page: no further
        s.Park();
        s.Capture("last.png");
        s.Event("close");
        ASSERT_EQ(RunEditor(clicked, s).exitCode, 0);
    }
    EXPECT_EQ(PixelsDiffering(Captured(clicked, "last.png"), Captured(clicked, "top25.png")), 0);

    // By wheel and keys.
    EditorDir keyed;
    levels(keyed);
    {
        Script s;
        s.Click(LoadButton);
        auto capture = [&s](const std::string& name) {
            s.Park();
            s.Capture(name);
        };
        s.Wheel(0, -2);   // two notches towards the user: six rows down
        capture("wheel6.png");
        s.Key(KeyPageDownCode);   // 21
        s.Wheel(0, 2);            // 15
        capture("wheelback15.png");
        s.Key(KeyEndCode);
        capture("end.png");
        s.Key(KeyPageDownCode);   // no further
        capture("stillend.png");
        s.Key(KeyHomeCode);
        capture("home.png");
        for (int k = 0; k < 6; ++k) s.Key(KeyDownCode, false, false, 10);
        capture("down6.png");
        s.Key(KeyPageUpCode);
        capture("pageup.png");
        s.Key(KeyPageDownCode);
        capture("pagedown.png");
        s.Key(KeyEscapeCode);
        s.Event("close");
        ASSERT_EQ(RunEditor(keyed, s).exitCode, 0);
    }
    const std::pair<const char*, const char*> same[] = {
        {"wheel6.png", "top6.png"}, {"wheelback15.png", "top15.png"}, {"end.png", "top25.png"},
        {"stillend.png", "top25.png"}, {"home.png", "top0.png"},   {"down6.png", "top6.png"},
        {"pageup.png", "top0.png"}, {"pagedown.png", "top15.png"},
    };
    for (const auto& [shot, reference] : same) {
        SCOPED_TRACE(shot);
        EXPECT_EQ(PixelsDiffering(Captured(keyed, shot), Captured(clicked, reference)), 0) << reference;
    }

    // Held down: after about half a second the arrow repeats about nine times a second;
    // a short click moves one row, as the arrow always did.
    EditorDir held;
    levels(held);
    {
        Script s;
        s.Click(LoadButton);
        s.Mouse(DialogDownArrow.x, DialogDownArrow.y, 1);
        s.Wait(100);   // not yet half a second: nothing yet
        s.Capture("early.png");
        s.Wait(212);   // 1.3 seconds in all
        s.Mouse(DialogDownArrow.x, DialogDownArrow.y, 0);
        s.Wait(20);
        s.Park();
        s.Capture("held.png");
        s.Event("close");
        ASSERT_EQ(RunEditor(held, s).exitCode, 0);
    }
    // The press at tick 60 and the release at tick 372 are 24 BIOS timer ticks apart (18.2
    // a second, one every 13.2 ticks): repeats at 9, 11, ..., 23, eight rows.
    EXPECT_EQ(PixelsDiffering(Captured(held, "held.png"), Captured(clicked, "top8.png")), 0);
    const IndexedImage early = Captured(held, "early.png");
    const IndexedImage start = Captured(clicked, "top0.png");
    int listDiffers = 0;
    for (int y = 54; y <= 174; ++y)
        for (int x = 74; x <= 171; ++x) listDiffers += PixelOf(early, x, y) != PixelOf(start, x, y);
    EXPECT_EQ(listDiffers, 0) << "no repeat before the delay";
}

//-----------------------------------------------------------------------------
// Play-test
//-----------------------------------------------------------------------------

#if defined(VEKTRO_PATH) && defined(VW_RUN_DIR)
namespace {
// A copy of the game's bundled files, with level 0 replaced when asked.
void GameFiles(const EditorDir& dir, const std::string& levelZero = "") {
    CopyFiles(VW_RUN_DIR, dir.path);
    if (!levelZero.empty()) dir.Write("VEKTRO00.LEV", levelZero);
}

constexpr int GameCaptureTick = 120;
constexpr int GameTickLimit = 200;

std::string GameScript(const std::string& capture) {
    return std::to_string(GameCaptureTick) + " capture " + capture + "\n";
}
}  // namespace

// F5 with unsaved changes: the game plays them, the player's files stay as they were,
// the scratch directory goes, and the editor goes on as it was.
TEST(WorldeditPlayTest, F5PlaysTheUnsavedWorldAndComesBack) {
    EditorDir dir;
    GameFiles(dir);
    std::filesystem::create_directory(In(dir, "tmp"));
    const auto before = FileMap(dir);
    dir.Write("child.txt", GameScript("game.png"));   // written in VW_CAPTURE_DIR
    Script s;
    s.ThroughDialog(LoadButton, 0);   // VEKTRO00.LEV
    // The picker's first 16 x 12 places into the brush, stamped over the level's corner.
    s.Click(TilesButton);
    s.Mouse(8, 8, 2);
    s.Wait(10);
    s.Mouse(250, 185, 2);
    s.Wait(10);
    s.Mouse(250, 185, 0);
    s.Wait(20);
    s.Click(TilesButton);
    s.Click({8, 8}, 1, 20);
    s.Park();
    s.Capture("before.png");
    s.Key(KeyF5Code, false, false, 20);
    s.Park();
    s.Capture("after.png");
    SaveAs(s, "PLAYED");
    s.Quit();
    const ProgramRun run = RunEditor(dir, s, {{"VW_CHILD_SCRIPT", In(dir, "child.txt")},
                                                 {"VW_CHILD_TICK_LIMIT", std::to_string(GameTickLimit)},
                                                 {"TMPDIR", In(dir, "tmp")}, {"VW_CAPTURE_DIR", dir.path}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find("Vektorwhirl Version"), std::string::npos) << "the game ran: " << run.output;
    EXPECT_TRUE(std::filesystem::is_empty(In(dir, "tmp"))) << "the scratch directory is gone";

    // The editor after the game: the same screen and title; the save has the change.
    const IndexedImage beforeShot = Captured(dir, "before.png"), afterShot = Captured(dir, "after.png");
    EXPECT_EQ(PixelsDiffering(beforeShot, afterShot), 0);
    EXPECT_EQ(afterShot.title, Title("VEKTRO00.LEV", true));
    auto expected = before;
    expected["PLAYED.LEV"] = dir.Read("PLAYED.LEV");
    EXPECT_EQ(FileMap(dir), expected) << "the player's files as they were";
    EXPECT_NE(dir.Read("PLAYED.LEV"), dir.Read("VEKTRO00.LEV"));

    // The game saw the changed world: its picture is that of the game on the saved level,
    // and not that of the level as it was.
    EditorDir changed, unchanged;
    GameFiles(changed, dir.Read("PLAYED.LEV"));
    GameFiles(unchanged);
    for (const EditorDir* game : {&changed, &unchanged}) {
        game->Write("script.txt", GameScript("game.png"));
        const ProgramRun played = RunProgram(VEKTRO_PATH, {}, game->path,
                                             {{"VW_SCRIPT", In(*game, "script.txt")},
                                              {"VW_TICK_LIMIT", std::to_string(GameTickLimit)}});
        ASSERT_EQ(played.exitCode, 0) << played.errors;
    }
    const IndexedImage inEditor = Captured(dir, "game.png");
    EXPECT_EQ(PixelsDiffering(inEditor, Captured(changed, "game.png")), 0);
    EXPECT_GT(PixelsDiffering(inEditor, Captured(unchanged, "game.png")), 1000);
}

// The game of a play-test captures only where its own files go: the scratch directory's
// links to the player's files are never written through, so a child script's captures
// named like the player's keys, tiles or levels are refused with a line naming them and
// every file of the player's stays as it was. Its other captures vanish with the scratch
// directory.
TEST(WorldeditPlayTest, TheGamesCapturesNeverWriteThePlayersFiles) {
    EditorDir dir;
    GameFiles(dir);
    std::filesystem::create_directory(In(dir, "tmp"));
    const auto before = FileMap(dir);
    dir.Write("child.txt", "100 capture VEKTRO.INI\n101 capture VK_BACK.TIL\n102 capture VEKTRO01.LEV\n"
                           "103 capture ../escaped.png\n104 capture fresh.png\n");
    Script s;
    s.ThroughDialog(LoadButton, 0);
    s.Key(KeyF5Code, false, false, 20);
    s.Quit();
    const ProgramRun run = RunEditor(dir, s, {{"VW_CHILD_SCRIPT", In(dir, "child.txt")},
                                                 {"VW_CHILD_TICK_LIMIT", std::to_string(GameTickLimit)},
                                                 {"TMPDIR", In(dir, "tmp")}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(FileMap(dir), before) << "the player's files as they were";
    for (const char* name : {"VEKTRO.INI", "VK_BACK.TIL", "VEKTRO01.LEV"})
        EXPECT_NE(run.errors.find(std::string("capture ") + name + ": is a symbolic link, not a regular file"),
                  std::string::npos)
            << name << "\n" << run.errors;
    EXPECT_NE(run.errors.find("capture ../escaped.png: leads out of the current directory"), std::string::npos)
        << run.errors;
    EXPECT_FALSE(std::filesystem::exists(In(dir, "escaped.png")));
    EXPECT_FALSE(std::filesystem::exists(In(dir, "tmp/escaped.png")));
    EXPECT_TRUE(std::filesystem::is_empty(In(dir, "tmp"))) << "the scratch directory is gone";
}

namespace {
// The processes whose current directory lies under the path.
std::vector<int> ProcessesIn(const std::string& path) {
    std::vector<int> found;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        const std::string cwd = std::filesystem::read_symlink(e.path() / "cwd", error).string();
        if (!error && cwd.rfind(path, 0) == 0) found.push_back(std::stoi(name));
    }
    return found;
}

// Waits until the file is there or a minute has gone; whether it came.
bool AwaitFile(const std::string& path) {
    for (int i = 0; i < 6000 && !std::filesystem::exists(path); ++i) usleep(10000);
    return std::filesystem::exists(path);
}
}  // namespace

// The editor killed while the game plays: the game ends with it (it gets SIGTERM when its
// parent dies) instead of running on, and the scratch directory left behind goes at the
// editor's next start, while another one's, whose editor still runs, stays.
TEST(WorldeditPlayTest, TheGameEndsWithAKilledEditorAndItsScratchGoesNextTime) {
    EditorDir dir;
    GameFiles(dir);
    std::filesystem::create_directory(In(dir, "tmp"));
    const std::string tmp = In(dir, "tmp");
    std::filesystem::create_directory(tmp + "/vektorwhirl-play-1.keepme");   // process 1 runs
    dir.Write("child.txt", "100 capture playing.png\n");
    Script s;
    s.ThroughDialog(LoadButton, 0);
    s.Key(KeyF5Code, false, false, 20);
    s.Quit();
    dir.Write("script.txt", s.text);
    const ProgramRun run = RunProgramSignalled(
        WORLDEDIT_PATH, {}, dir.path,
        {{"VW_SCRIPT", In(dir, "script.txt")}, {"VW_CHILD_SCRIPT", In(dir, "child.txt")},
         {"VW_CHILD_TICK_LIMIT", "0"}, {"TMPDIR", tmp}, {"VW_CAPTURE_DIR", dir.path}, {"VW_TICK_LIMIT", "0"}},
        In(dir, "playing.png"), SIGKILL, 30);
    EXPECT_EQ(run.exitCode, 128 + SIGKILL) << "the editor killed, and its output closed: the game ended too";
    for (int i = 0; i < 3000 && !ProcessesIn(tmp + "/").empty(); ++i) usleep(10000);
    const std::vector<int> left = ProcessesIn(tmp + "/");
    EXPECT_TRUE(left.empty()) << "the game runs on";
    for (const int pid : left) kill(pid, SIGKILL);
    size_t stale = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp)) stale += e.path().filename().string() != "vektorwhirl-play-1.keepme";
    EXPECT_EQ(stale, 1u) << "the killed editor's scratch directory is still there";

    Script quit;
    quit.Quit();
    ASSERT_EQ(RunEditor(dir, quit, {{"TMPDIR", tmp}}).exitCode, 0);
    std::vector<std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(tmp)) after.push_back(e.path().filename().string());
    EXPECT_EQ(after, std::vector<std::string>{"vektorwhirl-play-1.keepme"}) << "the stale one gone, the live one kept";
    EXPECT_TRUE(std::filesystem::exists(In(dir, "VEKTRO.INI"))) << "no link followed";
}

// A game that died of a signal is said in a box, which OK closes; the editor goes on.
TEST(WorldeditPlayTest, AGameKilledBySignalIsSaidInABox) {
    EditorDir dir;
    GameFiles(dir);
    const std::string tmp = In(dir, "tmp");
    std::filesystem::create_directory(tmp);
    dir.Write("child.txt", "100 capture playing.png\n");
    Script s;
    s.ThroughDialog(LoadButton, 0);
    s.Park();
    s.Capture("before.png");
    s.Key(KeyF5Code, false, false, 20);
    s.Park();
    s.Capture("box.png");
    s.Key(KeyEnterCode);
    s.Park();
    s.Capture("after.png");
    s.Quit();
    std::thread killer([&] {
        if (!AwaitFile(In(dir, "playing.png"))) return;
        for (int i = 0; i < 500; ++i) {
            const std::vector<int> games = ProcessesIn(tmp + "/");
            if (!games.empty()) {
                for (const int pid : games) kill(pid, SIGKILL);
                return;
            }
            usleep(10000);
        }
    });
    const ProgramRun run = RunEditor(dir, s, {{"VW_CHILD_SCRIPT", In(dir, "child.txt")}, {"VW_CHILD_TICK_LIMIT", "0"},
                                             {"TMPDIR", tmp}, {"VW_CAPTURE_DIR", dir.path}});
    killer.join();
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const IndexedImage box = Captured(dir, "box.png");
    EXPECT_EQ(PixelOf(box, 100, 140), 7) << "a box";
    EXPECT_GT(PixelsDiffering(box, Captured(dir, "before.png")), 500);
    EXPECT_EQ(PixelsDiffering(Captured(dir, "before.png"), Captured(dir, "after.png")), 0);
}

// Without the game beside it the editor says so and goes on.
TEST(WorldeditPlayTest, WithoutTheGameAMessageSaysSo) {
    EditorDir dir;
    dir.World(LevelText(TNames, Blank(3, 3)));
    const std::string alone = In(dir, "alone");
    std::filesystem::create_directory(alone);
    std::filesystem::copy_file(WORLDEDIT_PATH, alone + "/worldedit");
    std::filesystem::permissions(alone + "/worldedit", std::filesystem::perms::owner_all);
    Script s;
    s.ThroughDialog(LoadButton, 0);
    s.Park();
    s.Capture("before.png");
    s.Key(KeyF5Code);
    s.Capture("box.png");
    s.Key(KeyEnterCode);
    s.Park();
    s.Capture("after.png");
    s.Quit();
    dir.Write("script.txt", s.text);
    const ProgramRun run = RunProgram(alone + "/worldedit", {}, dir.path, {{"VW_SCRIPT", In(dir, "script.txt")}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(PixelOf(Captured(dir, "box.png"), 100, 140), 7);
    EXPECT_EQ(PixelsDiffering(Captured(dir, "before.png"), Captured(dir, "after.png")), 0);
}
#endif
