// tests/editor/worldedit_hand_e2e_test.cpp -- the real worldedit on the headless machine
// doing what the hand does: Save offers the file the world came from (also after a typed
// Load) and asks before it writes over another level; a fast stroke leaves no gap and is
// one step to undo; the outline of the brush under the pointer; the pointer's cell in the
// window's title.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/editor/editor_files.h"
#include "tests/editor/editor_script.h"
#include "tests/support/run_program.h"

namespace {

using Cells = std::vector<std::vector<int>>;

constexpr Point ReplaceButton = {120, 135}, CancelChoiceButton = {200, 135};
const std::string Dash = "\u2014";

std::map<std::string, std::string> FileMap(const EditorDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& [name, bytes] : dir.Files())
        if (!name.ends_with(".txt")) files[name] = bytes;
    return files;
}

// Takes tile 12 (picker place (1, 0)) into the brush, one cell.
void BrushOfTileTwelve(Script& s) {
    s.Click(TilesButton);
    s.Click({20, 5}, 2);
    s.Click(TilesButton);
}

// Takes picker places (1, 0) to (2, 1), tiles 12, 24, 13 and 25, into the brush: 2 x 2.
void BrushOfFourTiles(Script& s) {
    s.Click(TilesButton);
    s.Mouse(20, 5, 2);
    s.Wait(10);
    s.Mouse(40, 20, 2);
    s.Wait(10);
    s.Mouse(40, 20, 0);
    s.Wait(20);
    s.Click(TilesButton);
}

// Pixels of the map window (0, 0)-(255, 191) that differ.
int MapWindowDiffering(const IndexedImage& a, const IndexedImage& b) {
    int differing = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) differing += PixelOf(a, x, y) != PixelOf(b, x, y);
    return differing;
}

// The dialog's list row whose outline is drawn blue, or -1 (rows 0..14).
int OutlinedRow(const IndexedImage& shot) {
    for (int r = 0; r < 15; ++r)
        if (PixelOf(shot, 74, 58 + 8 * r) == 1 && PixelOf(shot, 171, 58 + 8 * r) == 1) return r;
    return -1;
}

}  // namespace

//-----------------------------------------------------------------------------
// Save writes where the world came from, and asks before it writes over another level
//-----------------------------------------------------------------------------

// Level 0 chosen in the list once, then level 5 loaded by its typed name and painted:
// Save offers VEKTRO05.LEV, and OK writes it and nothing else.
TEST(WorldeditSaveTarget, ATypedLoadThenSaveWritesTheLoadedFileAndNoOther) {
    EditorDir dir;
    Cells zero = Blank(6, 4), five = Blank(6, 4);
    zero[1][1] = 3;
    five[2][2] = 4;
    dir.Write("VEKTRO00.LEV", LevelText(TNames, zero));
    dir.Write("VEKTRO05.LEV", LevelText(TNames, five));
    dir.Write("T.PAL", PaletteBytes(768));
    dir.Write("T.TIL", Tiles(30));
    const auto before = FileMap(dir);
    Script s;
    s.ThroughDialog(LoadButton, 0);   // VEKTRO00.LEV from the list
    s.Click(LoadButton);
    s.Type("VEKTRO05");
    s.Key(KeyEnterCode, false, false, 60);
    BrushOfTileTwelve(s);
    s.Click({8, 8}, 1, 20);   // cell (0, 0)
    s.Click(SaveButton);
    s.Park();
    s.Capture("offered.png");
    s.Click(DialogOk, 1, 60);
    s.Park();
    s.Capture("saved.png");
    s.Click(LoadButton);   // Load offers it too now
    s.Park();
    s.Capture("load.png");
    s.Click(DialogOk, 1, 60);
    s.Quit();
    const ProgramRun run = RunEditor(dir, s);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    five[0][0] = 12;
    auto expected = before;
    expected["VEKTRO05.LEV"] = LevelText(TNames, five);
    EXPECT_EQ(FileMap(dir), expected) << "level 5 saved; level 0, the palette and the sheet byte for byte";
    EXPECT_EQ(OutlinedRow(Captured(dir, "offered.png")), 1) << "VEKTRO05.LEV is chosen when Save opens";
    EXPECT_EQ(OutlinedRow(Captured(dir, "load.png")), 1) << "and when Load opens next";
    const IndexedImage saved = Captured(dir, "saved.png");
    EXPECT_EQ(saved.title, "worldedit " + Dash + " VEKTRO05.LEV");
    EXPECT_EQ(PixelOf(saved, 8, 8), 32 + 12) << "no box over the map: the save went ahead at once";
}

// Picking another existing level in Save's list asks first; Cancel leaves it as it was,
// Replace writes it; the world's own file afterwards is saved without a question.
TEST(WorldeditSaveTarget, SavingOntoAnotherListedLevelAsksFirst) {
    EditorDir dir;
    Cells a = Blank(6, 4);
    a[3][5] = 9;
    dir.World(LevelText(TNames, Blank(6, 4)));
    dir.Write("A.LEV", LevelText(TNames, a));
    const auto before = FileMap(dir);
    Script s;
    s.ThroughDialog(LoadButton, 1);   // T.LEV
    BrushOfTileTwelve(s);
    s.Click({8, 8}, 1, 20);
    s.Park();
    s.Capture("painted.png");
    s.ThroughDialog(SaveButton, 0);   // A.LEV, not the world's own file
    s.Park();
    s.Capture("ask.png");
    s.Click(CancelChoiceButton, 1, 40);
    s.Park();
    s.Capture("kept.png");
    s.ThroughDialog(SaveButton, 0);
    s.Click(ReplaceButton, 1, 60);
    s.Park();
    s.Capture("replaced.png");
    s.Click({24, 8}, 1, 20);   // a second change, saved onto A.LEV, now the world's own
    s.ThroughDialog(SaveButton);
    s.Park();
    s.Capture("own.png");
    s.Quit();
    const ProgramRun run = RunEditor(dir, s);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    Cells painted = Blank(6, 4);
    painted[0][0] = 12, painted[0][1] = 12;
    auto expected = before;
    expected["A.LEV"] = LevelText(TNames, painted);
    EXPECT_EQ(FileMap(dir), expected) << "T.LEV untouched; A.LEV replaced, then saved again with both stamps";
    const IndexedImage ask = Captured(dir, "ask.png");
    EXPECT_EQ(PixelOf(ask, 40, 140), 7) << "the question box";
    EXPECT_EQ(PixelOf(ask, 83, 130), 15) << "Replace raised";
    EXPECT_EQ(PixelsDiffering(Captured(dir, "kept.png"), Captured(dir, "painted.png")), 0) << "Cancel: all as before";
    EXPECT_EQ(Captured(dir, "kept.png").title, "worldedit " + Dash + " T.LEV *") << "nothing was saved";
    EXPECT_EQ(Captured(dir, "replaced.png").title, "worldedit " + Dash + " A.LEV");
    const IndexedImage own = Captured(dir, "own.png");
    EXPECT_EQ(own.title, "worldedit " + Dash + " A.LEV") << "saved at once";
    EXPECT_EQ(MapWindowDiffering(own, Captured(dir, "replaced.png")), 256) << "only cell (1, 0) changed, no box";
}

// Another level picked in Load and cancelled is what Load offers next, but Save offers
// the world's own file, saved at once.
TEST(WorldeditSaveTarget, SaveOffersTheWorldsOwnFileAfterAnotherWasPickedInLoad) {
    EditorDir dir;
    dir.World(LevelText(TNames, Blank(6, 4)));
    dir.Write("A.LEV", LevelText(TNames, Blank(6, 4)));
    const auto before = FileMap(dir);
    Script s;
    s.ThroughDialog(LoadButton, 1);   // T.LEV
    BrushOfTileTwelve(s);
    s.Click({8, 8}, 1, 20);
    s.Click(LoadButton);
    s.Click({100, DialogRowY0});   // A.LEV, then Cancel
    s.Click({210, 59}, 1, 40);
    s.Click(SaveButton);
    s.Park();
    s.Capture("save.png");
    s.Click(DialogOk, 1, 60);
    s.Park();
    s.Capture("saved.png");
    s.Click(LoadButton);
    s.Park();
    s.Capture("load.png");
    s.Click({210, 59}, 1, 40);
    s.Quit();
    ASSERT_EQ(RunEditor(dir, s).exitCode, 0);
    EXPECT_EQ(OutlinedRow(Captured(dir, "save.png")), 1) << "T.LEV, the world's own";
    EXPECT_EQ(OutlinedRow(Captured(dir, "load.png")), 1) << "the save chose T.LEV";
    Cells painted = Blank(6, 4);
    painted[0][0] = 12;
    auto expected = before;
    expected["T.LEV"] = LevelText(TNames, painted);
    EXPECT_EQ(FileMap(dir), expected);
    EXPECT_EQ(Captured(dir, "saved.png").title, "worldedit " + Dash + " T.LEV") << "no question: saved at once";
}

// A name typed in Save becomes the one the dialogs offer, though the list moved under it.
TEST(WorldeditSaveTarget, ATypedSaveNameIsOfferedNextAlthoughTheListMoved) {
    EditorDir dir;
    dir.World(LevelText(TNames, Blank(6, 4)));
    dir.Write("M.LEV", LevelText(TNames, Blank(6, 4)));
    Script s;
    s.ThroughDialog(LoadButton, 1);   // T.LEV (M.LEV is row 0)
    s.Click(SaveButton);
    s.Type("A");   // A.LEV: new, and first in the list
    s.Key(KeyEnterCode, false, false, 60);
    s.Click(LoadButton);
    s.Park();
    s.Capture("load.png");
    s.Click(DialogOk, 1, 60);
    s.Click(SaveButton);
    s.Park();
    s.Capture("save.png");
    s.Click(DialogOk, 1, 60);
    s.Quit();
    ASSERT_EQ(RunEditor(dir, s).exitCode, 0);
    EXPECT_EQ(OutlinedRow(Captured(dir, "load.png")), 0) << "A.LEV, the name typed last";
    EXPECT_EQ(OutlinedRow(Captured(dir, "save.png")), 0) << "A.LEV, the world's file";
}

//-----------------------------------------------------------------------------
// Strokes
//-----------------------------------------------------------------------------

// The pointer jumps six cells a poll along row 0 and then down a diagonal: every cell
// between is painted, and one Ctrl+Z takes the whole stroke back.
TEST(WorldeditStroke, AFastStrokeLeavesNoGapAndIsOneStepToUndo) {
    EditorDir dir;
    dir.World(LevelText(TNames, Blank(20, 15)));
    Script s;
    s.ThroughDialog(LoadButton, 0);
    BrushOfTileTwelve(s);
    s.Park();
    s.Capture("before.png");
    s.Mouse(8, 8, 1);   // cell (0, 0)
    s.Wait(20);
    s.Mouse(104, 8, 1);   // (6, 0)
    s.Wait(20);
    s.Mouse(200, 8, 1);   // (12, 0)
    s.Wait(20);
    s.Mouse(136, 72, 1);   // (8, 4)
    s.Wait(20);
    s.Mouse(136, 72, 0);
    s.Wait(20);
    s.Park();
    s.Capture("stroke.png");
    s.Key(KeySCode, false, true, 60);   // Ctrl+S
    s.Key(KeyZCode, false, true, 40);   // Ctrl+Z
    s.Park();
    s.Capture("undone.png");
    s.Key(KeySCode, false, true, 60);
    s.Quit();
    // Saved once more after the undo: T.LEV is blank again. The first save is seen in the
    // capture's cells.
    const ProgramRun run = RunEditor(dir, s);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    const IndexedImage stroke = Captured(dir, "stroke.png");
    std::vector<std::pair<int, int>> painted;
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c)
            if (PixelOf(stroke, 16 * c + 8, 16 * r + 8) == 32 + 12) painted.emplace_back(c, r);
    std::vector<std::pair<int, int>> expected;
    for (int c = 0; c <= 12; ++c) expected.emplace_back(c, 0);
    // From (12, 0) to (8, 4): one cell left and one down each step.
    for (int k = 1; k <= 4; ++k) expected.emplace_back(12 - k, k);
    std::sort(expected.begin(), expected.end());
    std::sort(painted.begin(), painted.end());
    EXPECT_EQ(painted, expected);
    EXPECT_EQ(MapWindowDiffering(Captured(dir, "undone.png"), Captured(dir, "before.png")), 0)
        << "one undo took the whole stroke back";
    EXPECT_EQ(Captured(dir, "undone.png").title, "worldedit " + Dash + " T.LEV *") << "the save held the stroke";
    EXPECT_EQ(dir.Read("T.LEV"), LevelText(TNames, Blank(20, 15)));
}

// A 2 x 2 brush dragged fast along a row: stamps a brush's width apart at most, so the
// band of cells is whole.
TEST(WorldeditStroke, AFastStrokeOfALargerBrushLeavesNoGap) {
    EditorDir dir;
    dir.World(LevelText(TNames, Blank(20, 15)));
    Script s;
    s.ThroughDialog(LoadButton, 0);
    BrushOfFourTiles(s);
    s.Mouse(8, 40, 1);   // cell (0, 2)
    s.Wait(10);
    s.Mouse(200, 40, 1);   // (12, 2)
    s.Wait(10);
    s.Mouse(200, 40, 0);
    s.Wait(20);
    s.Key(KeySCode, false, true, 60);
    s.Quit();
    ASSERT_EQ(RunEditor(dir, s).exitCode, 0);
    const std::string level = dir.Read("T.LEV");
    Cells cells = Blank(20, 15);
    // Stamps at columns 0, 2, ..., 12: rows 2 and 3 from column 0 to 13.
    for (int c = 0; c <= 13; ++c) {
        cells[2][size_t(c)] = c % 2 == 0 ? 12 : 24;
        cells[3][size_t(c)] = c % 2 == 0 ? 13 : 25;
    }
    EXPECT_EQ(level, LevelText(TNames, cells));
}

//-----------------------------------------------------------------------------
// The brush under the pointer
//-----------------------------------------------------------------------------

// Over an empty cell the outline is exclusive-ored with 15: the black edges turn white,
// the dark grey corner dots light grey; it follows the pointer, covers the brush's size,
// stops at the window's edge, and is gone over the buttons. "BrushPreview=Off" draws
// nothing of it.
TEST(WorldeditBrushPreview, TheCellsAStampChangesAreOutlinedUnlessTurnedOff) {
    for (const bool off : {false, true}) {
        SCOPED_TRACE(off ? "BrushPreview=Off" : "default");
        EditorDir dir;
        dir.World(LevelText(TNames, Blank(20, 15)));
        if (off) dir.Write("VEKTRO.INI", "[KeyboardMapping]\r\n[Editor]\r\nBrushPreview=Off\r\n");
        Script s;
        s.ThroughDialog(LoadButton, 0);
        s.Mouse(40, 40, 0);
        s.Wait(5);
        s.Capture("nobrush.png");
        BrushOfFourTiles(s);
        s.Park();
        s.Capture("parked.png");
        s.Mouse(40, 40, 0);   // window cell (2, 2)
        s.Wait(5);
        s.Capture("over.png");
        s.Mouse(248, 184, 0);   // the bottom-right cell: one cell of the brush shows
        s.Wait(5);
        s.Capture("corner.png");
        s.Click(TilesButton);   // the picker: no outline
        s.Mouse(40, 40, 0);
        s.Wait(5);
        s.Capture("picker.png");
        s.Click(TilesButton);
        s.Quit();
        ASSERT_EQ(RunEditor(dir, s).exitCode, 0);

        // The pointer is drawn into the captures too: pictures are compared with the
        // pointer at the same place.
        const IndexedImage nobrush = Captured(dir, "nobrush.png");
        const IndexedImage over = Captured(dir, "over.png");
        const IndexedImage corner = Captured(dir, "corner.png");
        if (off) {
            EXPECT_EQ(MapWindowDiffering(over, nobrush), 0);
            EXPECT_EQ(PixelOf(corner, 250, 176), 0);
            EXPECT_EQ(PixelOf(corner, 240, 176), 8);
            continue;
        }
        // Cells (2, 2)-(3, 3): pixels (32, 32)-(63, 63), 4 * 32 - 4 outline pixels.
        EXPECT_EQ(MapWindowDiffering(over, nobrush), 124);
        EXPECT_EQ(PixelOf(over, 40, 32), 15) << "top edge, black ^ 15";
        EXPECT_EQ(PixelOf(over, 32, 32), 8 ^ 15) << "a corner dot";
        EXPECT_EQ(PixelOf(over, 63, 36), 15) << "right edge";
        EXPECT_EQ(PixelOf(over, 34, 40), 0) << "inside: as it was";
        EXPECT_EQ(PixelOf(corner, 40, 32), 0) << "the outline went with the pointer";
        EXPECT_EQ(PixelOf(corner, 250, 176), 15) << "the window's last cell alone";
        EXPECT_EQ(PixelOf(corner, 240, 176), 8 ^ 15);
        EXPECT_EQ(PixelOf(corner, 239, 176), 8) << "nothing left of the last cell";
        EXPECT_EQ(MapWindowDiffering(Captured(dir, "parked.png"), nobrush), 56) << "the pointer alone, nothing drawn";
        EXPECT_EQ(PixelOf(Captured(dir, "picker.png"), 40, 32), 32 + 26) << "picker place (2, 2), no outline";
    }
}

//-----------------------------------------------------------------------------
// The pointer's cell in the title
//-----------------------------------------------------------------------------

// A 6 x 4 level in the 16 x 12 window: a tile, a value beyond the sheet, an empty cell,
// cells beyond the level; the unsaved mark before the cell; nothing in the picker or
// with the pointer off the map.
TEST(WorldeditTitle, NamesTheCellUnderThePointerAndItsValue) {
    EditorDir dir;
    Cells cells = Blank(6, 4);
    cells[0][1] = 5;
    cells[3][2] = 34;
    dir.World(LevelText(TNames, cells), 30);
    Script s;
    s.ThroughDialog(LoadButton, 0);
    const struct {
        Point at;
        const char* name;
    } spots[] = {{{24, 8}, "tile.png"}, {{40, 56}, "beyond.png"}, {{8, 8}, "empty.png"},
                 {{100, 8}, "outside.png"}, {{8, 70}, "below.png"}, {{300, 100}, "off.png"}};
    for (const auto& spot : spots) {
        s.Mouse(spot.at.x, spot.at.y, 0);
        s.Wait(5);
        s.Capture(spot.name);
    }
    BrushOfTileTwelve(s);
    s.Click({8, 8}, 1, 20);
    s.Capture("changed.png");
    s.Click(TilesButton);
    s.Mouse(24, 8, 0);
    s.Wait(5);
    s.Capture("picker.png");
    s.Click(TilesButton);
    s.Quit();
    s.Click({160, 135}, 1, 30);   // Discard in the unsaved-changes box
    ASSERT_EQ(RunEditor(dir, s).exitCode, 0);
    const std::string name = "worldedit " + Dash + " T.LEV";
    EXPECT_EQ(Captured(dir, "tile.png").title, name + " " + Dash + " 1, 0: tile 5");
    EXPECT_EQ(Captured(dir, "beyond.png").title, name + " " + Dash + " 2, 3: tile 34, not in the sheet");
    EXPECT_EQ(Captured(dir, "empty.png").title, name + " " + Dash + " 0, 0: empty");
    EXPECT_EQ(Captured(dir, "outside.png").title, name + " " + Dash + " 6, 0: outside the level");
    EXPECT_EQ(Captured(dir, "below.png").title, name + " " + Dash + " 0, 4: outside the level");
    EXPECT_EQ(Captured(dir, "off.png").title, name);
    EXPECT_EQ(Captured(dir, "changed.png").title, name + " * " + Dash + " 0, 0: tile 12");
    EXPECT_EQ(Captured(dir, "picker.png").title, name + " *");
}
