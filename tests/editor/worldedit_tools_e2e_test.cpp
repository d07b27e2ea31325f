// tests/editor/worldedit_tools_e2e_test.cpp -- the real worldedit on the headless machine
// with the designer's tools: fill, Shift+drag rectangles, the eraser, a new world, resizing,
// each saved and compared byte for byte and undone; the overview and the key help.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/editor/editor_files.h"
#include "tests/editor/editor_script.h"
#include "tests/support/run_program.h"

namespace {

using Cells = std::vector<std::vector<int>>;

constexpr int KeyFCode = 33, KeyECode = 18, KeyTabCode = 15, KeyNCode = 49, KeyRCode = 19, KeyF1Code = 59;
constexpr int KeySpaceCode = 57, ShiftCode = 42;
constexpr Point HeightUpArrow = {152, 84};   // the size box's up arrow of the height

Cells PatternCells(int columns, int rows) {
    Cells cells = Blank(columns, rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) cells[size_t(r)][size_t(c)] = (3 * c + 7 * r) % 30;
    return cells;
}

// The middle of window cell (c, r).
Point CellPoint(int c, int r) {
    return {16 * c + 8, 16 * r + 8};
}

// Save, a typed name, Enter.
void SaveAs(Script& s, const std::string& name) {
    s.Click(SaveButton);
    s.Type(name);
    s.Key(KeyEnterCode, false, false, 60);
}

// The brush from the picker: a right-drag from place (i1, j1) to (i2, j2) (tile 12 i + j).
void BrushFromPicker(Script& s, int i1, int j1, int i2, int j2) {
    s.Click(TilesButton);
    const Point from = CellPoint(i1, j1), to = CellPoint(i2, j2);
    s.Mouse(from.x, from.y, 2);
    s.Wait(10);
    s.Mouse(to.x, to.y, 2);
    s.Wait(10);
    s.Mouse(to.x, to.y, 0);
    s.Wait(20);
    s.Click(TilesButton);
}

// F, then a left click on window cell (c, r).
void FillAt(Script& s, int c, int r) {
    s.Key(KeyFCode);
    s.Click(CellPoint(c, r), 1, 20);
}

// Shift held, a left drag from window cell to window cell by way of a third, released;
// a capture just before the release when asked.
void ShiftDrag(Script& s, Point from, Point by, Point to, const std::string& capture = "") {
    s.Event("down " + std::to_string(ShiftCode));
    s.Wait(2);
    s.Mouse(from.x, from.y, 1);
    s.Wait(10);
    s.Mouse(by.x, by.y, 1);
    s.Wait(10);
    s.Mouse(to.x, to.y, 1);
    s.Wait(10);
    if (!capture.empty()) s.Capture(capture);
    s.Mouse(to.x, to.y, 0);
    s.Wait(10);
    s.Event("up " + std::to_string(ShiftCode));
    s.Wait(20);
}

// Pixels of the map window (0, 0)-(255, 191) that differ.
int MapWindowDiffering(const IndexedImage& a, const IndexedImage& b) {
    int differing = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) differing += PixelOf(a, x, y) != PixelOf(b, x, y);
    return differing;
}

void ExpectNoTickLimit(const ProgramRun& run) {
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("VW_TICK_LIMIT"), std::string::npos) << "Quit ended it";
}

}  // namespace

//-----------------------------------------------------------------------------
// Fill
//-----------------------------------------------------------------------------

// A closed room of tile 3 walls in an empty level: a fill inside stays inside; a fill
// outside covers everything outside; both repeat a 2 x 1 brush from the clicked cell. A
// fill onto walls of the brush's own tile changes nothing and is no step: the next undo
// takes back the second fill.
TEST(WorldeditFill, ClosedAndOpenRegionsAndAFillThatChangesNothing) {
    EditorDir dir;
    Cells level = Blank(20, 15);
    for (int c = 2; c <= 7; ++c) level[2][size_t(c)] = level[6][size_t(c)] = 3;
    for (int r = 2; r <= 6; ++r) level[size_t(r)][2] = level[size_t(r)][7] = 3;
    const std::string original = LevelText(TNames, level);
    dir.World(original);
    Script s;
    s.ThroughDialog(LoadButton, 0);
    BrushFromPicker(s, 1, 0, 2, 0);   // tiles 12 and 24
    FillAt(s, 4, 4);                  // inside the room
    SaveAs(s, "F1");
    FillAt(s, 10, 10);                // outside it
    SaveAs(s, "F2");
    BrushFromPicker(s, 0, 3, 0, 3);   // tile 3, the walls' own
    FillAt(s, 2, 2);
    SaveAs(s, "F3");
    s.Key(KeyZCode, false, true);
    SaveAs(s, "F4");
    s.Key(KeyZCode, false, true);
    SaveAs(s, "F5");
    s.Quit();
    ExpectNoTickLimit(RunEditor(dir, s));

    Cells inside = level;
    for (int r = 3; r <= 5; ++r)
        for (int c = 3; c <= 6; ++c) inside[size_t(r)][size_t(c)] = (c - 4) % 2 == 0 ? 12 : 24;
    Cells both = inside;
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 20; ++c)
            if (both[size_t(r)][size_t(c)] == 255) both[size_t(r)][size_t(c)] = (c - 10) % 2 == 0 ? 12 : 24;
    EXPECT_EQ(dir.Read("F1.LEV"), LevelText(TNames, inside));
    EXPECT_EQ(dir.Read("F2.LEV"), LevelText(TNames, both));
    EXPECT_EQ(dir.Read("F3.LEV"), LevelText(TNames, both)) << "the walls were tile 3 already";
    EXPECT_EQ(dir.Read("F4.LEV"), LevelText(TNames, inside)) << "undo took the outside fill back in one step";
    EXPECT_EQ(dir.Read("F5.LEV"), original);
}

// F armed shows "Fill" in the panel; F again and Escape take it back, and the click then
// stamps as usual.
TEST(WorldeditFill, FAgainOrEscapeDisarms) {
    EditorDir dir;
    dir.World(LevelText(TNames, Blank(20, 15)));
    Script s;
    s.ThroughDialog(LoadButton, 0);
    BrushFromPicker(s, 1, 0, 1, 0);
    s.Park();
    s.Capture("plain.png");
    s.Key(KeyFCode);
    s.Park();
    s.Capture("armed.png");
    s.Key(KeyFCode);
    s.Park();
    s.Capture("again.png");
    s.Key(KeyFCode);
    s.Key(KeyEscapeCode);
    s.Click(CellPoint(3, 3), 1, 20);   // a stamp, not a fill
    SaveAs(s, "S");
    s.Quit();
    ExpectNoTickLimit(RunEditor(dir, s));
    const IndexedImage plain = Captured(dir, "plain.png"), armed = Captured(dir, "armed.png");
    EXPECT_GT(PixelsDiffering(plain, armed), 0);
    EXPECT_EQ(MapWindowDiffering(plain, armed), 0) << "only the panel says it";
    EXPECT_EQ(PixelsDiffering(plain, Captured(dir, "again.png")), 0);
    Cells stamped = Blank(20, 15);
    stamped[3][3] = 12;
    EXPECT_EQ(dir.Read("S.LEV"), LevelText(TNames, stamped));
}

//-----------------------------------------------------------------------------
// Rectangle
//-----------------------------------------------------------------------------

// Four Shift+drags, one in each direction, with a 2 x 2 brush repeated from each
// rectangle's top-left corner; every one saved, then each undone in turn.
TEST(WorldeditRectangle, AllFourDirectionsEachOneStep) {
    EditorDir dir;
    const std::string original = LevelText(TNames, Blank(20, 15));
    dir.World(original);
    struct Drag {
        Point from, to;
        int left, top, right, bottom;
    };
    const Drag drags[] = {
        {{1, 1}, {4, 3}, 1, 1, 4, 3},        // down and right
        {{9, 5}, {6, 1}, 6, 1, 9, 5},        // up and left
        {{11, 6}, {14, 2}, 11, 2, 14, 6},    // up and right
        {{4, 8}, {1, 11}, 1, 8, 4, 11},      // down and left
    };
    Script s;
    s.ThroughDialog(LoadButton, 0);
    BrushFromPicker(s, 1, 0, 2, 1);   // 12 24 / 13 25
    for (int k = 0; k < 4; ++k) {
        const Drag& d = drags[k];
        const Point by = CellPoint((d.from.x + d.to.x) / 2, d.from.y);
        ShiftDrag(s, CellPoint(d.from.x, d.from.y), by, CellPoint(d.to.x, d.to.y), k == 1 ? "outline.png" : "");
        SaveAs(s, "R" + std::to_string(k + 1));
    }
    for (int k = 4; k >= 1; --k) {
        s.Key(KeyZCode, false, true);
        SaveAs(s, "U" + std::to_string(k - 1));
    }
    s.Quit();
    ExpectNoTickLimit(RunEditor(dir, s));

    std::vector<Cells> states = {Blank(20, 15)};
    for (const Drag& d : drags) {
        Cells next = states.back();
        for (int r = d.top; r <= d.bottom; ++r)
            for (int c = d.left; c <= d.right; ++c)
                next[size_t(r)][size_t(c)] = ((r - d.top) % 2 == 0 ? 12 : 13) + ((c - d.left) % 2 == 0 ? 0 : 12);
        states.push_back(next);
    }
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(dir.Read("R" + std::to_string(k) + ".LEV"), LevelText(TNames, states[size_t(k)])) << "R" << k;
    for (int k = 0; k <= 3; ++k)
        EXPECT_EQ(dir.Read("U" + std::to_string(k) + ".LEV"), LevelText(TNames, states[size_t(k)])) << "U" << k;
    EXPECT_EQ(dir.Read("U0.LEV"), original);

    // While the second drag is held, its outline shows from (6, 1) to (9, 5), over
    // empty cells, in white: exclusive-or 15 on black.
    const IndexedImage outline = Captured(dir, "outline.png");
    EXPECT_EQ(PixelOf(outline, 6 * 16 + 5, 1 * 16), 15);
    EXPECT_EQ(PixelOf(outline, 10 * 16 - 1, 3 * 16 + 5), 15);
    EXPECT_EQ(PixelOf(outline, 7 * 16 + 5, 6 * 16 - 1), 15);
    EXPECT_EQ(PixelOf(outline, 7 * 16 + 5, 3 * 16 + 5), 0) << "inside the outline: not covered yet";
}

//-----------------------------------------------------------------------------
// Eraser
//-----------------------------------------------------------------------------

TEST(WorldeditEraser, EClearsTheBrushToOneEmptyCell) {
    EditorDir dir;
    const Cells level = PatternCells(20, 15);
    dir.World(LevelText(TNames, level));
    Script s;
    s.ThroughDialog(LoadButton, 0);
    BrushFromPicker(s, 1, 0, 2, 1);   // a 2 x 2 brush first
    s.Key(KeyECode);
    s.Click(CellPoint(5, 5), 1, 20);
    s.Mouse(CellPoint(7, 2).x, CellPoint(7, 2).y, 1);   // a drag erases along its way
    s.Wait(10);
    s.Mouse(CellPoint(9, 2).x, CellPoint(9, 2).y, 1);
    s.Wait(10);
    s.Mouse(CellPoint(9, 2).x, CellPoint(9, 2).y, 0);
    s.Wait(20);
    SaveAs(s, "E1");
    s.Key(KeyZCode, false, true);
    SaveAs(s, "E2");
    s.Quit();
    ExpectNoTickLimit(RunEditor(dir, s));
    Cells erased = level;
    erased[5][5] = 255;
    Cells dragged = erased;
    for (int c = 7; c <= 9; ++c) dragged[2][size_t(c)] = 255;   // a stroke leaves no gap
    EXPECT_EQ(dir.Read("E1.LEV"), LevelText(TNames, dragged));
    EXPECT_EQ(dir.Read("E2.LEV"), LevelText(TNames, erased));
}

//-----------------------------------------------------------------------------
// New world and resize
//-----------------------------------------------------------------------------

// Ctrl+N before any load: the size box (its numbers typed), an empty world with the
// generator's names, which Save asks a name for. Saved blank, it is what the generator
// writes for the same answers.
TEST(WorldeditNewWorld, TypedSizeMakesABlankWorldThatSaveNames) {
    EditorDir dir;
    dir.Write("VEKTRO.PAL", PaletteBytes(768));
    dir.Write("VK_BACK.TIL", Tiles(30));
    dir.Write("OLD.LEV", LevelText(TNames, Blank(3, 3)));
    dir.Write("T.PAL", PaletteBytes(768));
    dir.Write("T.TIL", Tiles(30));
    Script s;
    s.Key(KeyNCode, false, true);
    s.Type("9");
    s.Key(KeyTabCode);
    s.Type("5");
    s.Park();
    s.Capture("sizebox.png");
    s.Key(KeyEnterCode, false, false, 40);
    s.Park();
    s.Capture("new.png");
    SaveAs(s, "BLANK");
    BrushFromPicker(s, 1, 0, 1, 0);
    s.Click(CellPoint(3, 2), 1, 20);
    s.Click(CellPoint(9, 5), 1, 20);
    s.Click(CellPoint(10, 5), 1, 20);   // beyond the level: not saved
    SaveAs(s, "ST1");
    s.Click(CellPoint(0, 0), 1, 20);
    // Ctrl+N with changes: the box asks; Escape is Cancel, and the world stays.
    s.Key(KeyNCode, false, true);
    s.Park();
    s.Capture("ask.png");
    s.Key(KeyEscapeCode);
    s.Key(KeySCode, false, true);   // Ctrl+S: under the name it was saved as
    s.Quit();
    ExpectNoTickLimit(RunEditor(dir, s));

    const std::string names = "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n";
    EXPECT_EQ(dir.Read("BLANK.LEV"), LevelText(names, Blank(10, 6)));
    Cells kept = Blank(10, 6);
    kept[2][3] = kept[5][9] = kept[0][0] = 12;
    EXPECT_EQ(dir.Read("ST1.LEV"), LevelText(names, kept));
    EXPECT_EQ(dir.Read("VEKTRO.PAL"), PaletteBytes(768)) << "written back as read";
    EXPECT_EQ(dir.Read("VK_BACK.TIL"), Tiles(30));
    EXPECT_EQ(dir.Read("OLD.LEV"), LevelText(TNames, Blank(3, 3)));
    EXPECT_EQ(Captured(dir, "new.png").title, "worldedit \u2014 new world");
    EXPECT_GT(MapWindowDiffering(Captured(dir, "new.png"), Captured(dir, "ask.png")), 0) << "the question shows";
#ifdef LEVELGEN_PATH
    EditorDir generated;
    const ProgramRun run = RunProgram(LEVELGEN_PATH, {}, generated.path, {}, "4\n9\n5\n");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(dir.Read("BLANK.LEV"), generated.Read("Vektro04.LEV")) << "as the generator writes it";
#endif
}

// Ctrl+S on a new world that has no name gets Save's dialog; Ctrl+Z of a stamp brings it
// back to blank.
TEST(WorldeditNewWorld, CtrlSAsksForANameAndUndoWorks) {
    EditorDir dir;
    dir.Write("VEKTRO.PAL", PaletteBytes(768));
    dir.Write("VK_BACK.TIL", Tiles(30));
    Script s;
    s.Key(KeyNCode, false, true);
    s.Key(KeyEnterCode, false, false, 40);   // the size offered: one window, 15 x 11
    BrushFromPicker(s, 1, 0, 1, 0);
    s.Click(CellPoint(15, 11), 1, 20);
    s.Key(KeySCode, false, true);
    s.Type("A");
    s.Key(KeyEnterCode, false, false, 60);
    s.Key(KeyZCode, false, true);
    s.Key(KeySCode, false, true);
    s.Quit();
    ExpectNoTickLimit(RunEditor(dir, s));
    const std::string names = "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n";
    EXPECT_EQ(dir.Read("A.LEV"), LevelText(names, Blank(16, 12))) << "the undo saved under the name given";
}

// A new world made after loading one with objects has none: its save writes no data file,
// and the loaded world's data file stays as it was.
TEST(WorldeditNewWorld, HasNoObjectsOfTheWorldBefore) {
    EditorDir dir;
    const std::string data = "start 10.5 12.5 128\r\nship 10.5 6.5 64 Idle 1 throw 2\r\npowerup 9.5 11.5 random\r\n";
    dir.World(LevelText("T.PAL\r\nT.TIL\r\nT.DAT\r\n", PatternCells(20, 15)));
    dir.Write("T.DAT", data);
    dir.Write("VEKTRO.PAL", PaletteBytes(768));
    dir.Write("VK_BACK.TIL", Tiles(30));
    Script s;
    s.ThroughDialog(LoadButton, 0);
    s.Key(KeyNCode, false, true);
    s.Key(KeyEnterCode, false, false, 40);
    SaveAs(s, "NEWW");
    s.Quit();
    ExpectNoTickLimit(RunEditor(dir, s));
    EXPECT_EQ(dir.Read("NEWW.LEV"), LevelText("VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n", Blank(20, 15)));
    EXPECT_FALSE(FileExists(dir.path + "/VK_DATA.DAT"));
    EXPECT_EQ(dir.Read("T.DAT"), data);
}

// A new world needs the bundled palette and tiles: without them a box says so and nothing
// changes.
TEST(WorldeditNewWorld, WithoutTheBundledTilesNothingChanges) {
    EditorDir dir;
    dir.World(LevelText(TNames, PatternCells(20, 15)));
    dir.Write("VEKTRO.PAL", PaletteBytes(768));
    const auto before = dir.Files();
    Script s;
    s.ThroughDialog(LoadButton, 0);
    s.Park();
    s.Capture("loaded.png");
    s.Key(KeyNCode, false, true);
    s.Key(KeyEnterCode, false, false, 40);
    s.Park();
    s.Capture("message.png");
    s.Key(KeyEnterCode, false, false, 40);
    s.Park();
    s.Capture("after.png");
    s.Quit();
    ExpectNoTickLimit(RunEditor(dir, s));
    EXPECT_EQ(dir.Files(), before);
    EXPECT_GT(PixelsDiffering(Captured(dir, "loaded.png"), Captured(dir, "message.png")), 0);
    EXPECT_EQ(PixelsDiffering(Captured(dir, "loaded.png"), Captured(dir, "after.png")), 0);
}

// Ctrl+R larger in width and smaller in height, then smaller in width and larger in
// height (typed, and one step of an arrow button): cells in both sizes stay, new ones are
// empty even where an earlier size had cells; undo and redo give the sizes back.
TEST(WorldeditResize, LargerAndSmallerEachOneStep) {
    EditorDir dir;
    const Cells level = PatternCells(20, 15);
    const std::string original = LevelText(TNames, level);
    dir.World(original);
    Script s;
    s.ThroughDialog(LoadButton, 0);
    s.Key(KeyRCode, false, true);
    s.Type("24");
    s.Key(KeyTabCode);
    s.Type("9");
    s.Park();
    s.Capture("resize.png");
    s.Key(KeyEnterCode, false, false, 40);
    SaveAs(s, "R1");
    s.Key(KeyRCode, false, true);
    s.Type("9");
    s.Key(KeyTabCode);
    s.Type("18");
    s.Click(HeightUpArrow, 1, 20);
    s.Key(KeyEnterCode, false, false, 40);
    SaveAs(s, "R2");
    s.Key(KeyZCode, false, true);
    SaveAs(s, "U1");
    s.Key(KeyZCode, false, true);
    SaveAs(s, "U0");
    s.Key(KeyYCode, false, true);
    SaveAs(s, "Y1");
    s.Key(KeyRCode, false, true);   // the box's Cancel changes nothing
    s.Key(KeyEscapeCode);
    SaveAs(s, "C1");
    s.Quit();
    ExpectNoTickLimit(RunEditor(dir, s));

    Cells wider = Blank(25, 10);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 20; ++c) wider[size_t(r)][size_t(c)] = level[size_t(r)][size_t(c)];
    Cells taller = Blank(10, 20);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) taller[size_t(r)][size_t(c)] = level[size_t(r)][size_t(c)];
    EXPECT_EQ(dir.Read("R1.LEV"), LevelText(TNames, wider));
    EXPECT_EQ(dir.Read("R2.LEV"), LevelText(TNames, taller));
    EXPECT_EQ(dir.Read("U1.LEV"), LevelText(TNames, wider));
    EXPECT_EQ(dir.Read("U0.LEV"), original);
    EXPECT_EQ(dir.Read("Y1.LEV"), LevelText(TNames, wider));
    EXPECT_EQ(dir.Read("C1.LEV"), LevelText(TNames, wider));
}

// A smaller size drops the objects beyond it on the sides that shrank, in the same step
// as the size and the cells: undo brings all three back, redo takes them again.
TEST(WorldeditResize, SmallerDropsTheObjectsBeyondItInTheSameStep) {
    EditorDir dir;
    const Cells level = PatternCells(20, 15);
    dir.World(LevelText(TNames, level));
    const std::string head = "# Vektorwhirl level data: start, ships, power-ups and goal\r\n";
    const std::string start = "start 12.5 3.5 192\r\n", inside = "ship 2.5 2.5 0 Idle 0\r\n",
                      east = "ship 10.5 4.5 64 Turret 1\r\n", south = "ship 3.5 13.5 128 Idle 0\r\n",
                      edge = "powerup 9.5 9.5 Laser\r\n", corner = "powerup 18.5 14.5 random\r\n",
                      goal = "goal ships\r\n";
    const std::string all = head + start + inside + east + south + edge + corner + goal;
    dir.Write("T.DAT", all);
    Script s;
    s.ThroughDialog(LoadButton, 0);
    s.Key(KeyRCode, false, true);   // to 10 x 10
    s.Type("9");
    s.Key(KeyTabCode);
    s.Type("9");
    s.Key(KeyEnterCode, false, false, 40);
    SaveAs(s, "R1");
    s.Key(KeyZCode, false, true);
    SaveAs(s, "U0");
    s.Key(KeyYCode, false, true);
    SaveAs(s, "Y1");
    s.Key(KeyZCode, false, true);
    s.Key(KeyRCode, false, true);   // narrower only: to 10 x 15
    s.Type("9");
    s.Key(KeyEnterCode, false, false, 40);
    SaveAs(s, "N1");
    s.Key(KeyZCode, false, true);
    s.Key(KeyRCode, false, true);   // larger: nothing goes
    s.Type("30");
    s.Key(KeyTabCode);
    s.Type("20");
    s.Key(KeyEnterCode, false, false, 40);
    SaveAs(s, "L1");
    s.Quit();
    ExpectNoTickLimit(RunEditor(dir, s));

    const auto cut = [&](int columns, int rows) {
        Cells cells = Blank(columns, rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                if (c < 20 && r < 15) cells[size_t(r)][size_t(c)] = level[size_t(r)][size_t(c)];
        return cells;
    };
    const auto names = [](const std::string& stem) { return "T.PAL\r\nT.TIL\r\n" + stem + ".DAT\r\n"; };
    EXPECT_EQ(dir.Read("R1.LEV"), LevelText(names("R1"), cut(10, 10)));
    EXPECT_EQ(dir.Read("R1.DAT"), head + inside + edge + goal);
    EXPECT_EQ(dir.Read("U0.LEV"), LevelText(names("U0"), level));
    EXPECT_EQ(dir.Read("U0.DAT"), all) << "undo brings the objects back, in their order";
    EXPECT_EQ(dir.Read("Y1.LEV"), LevelText(names("Y1"), cut(10, 10)));
    EXPECT_EQ(dir.Read("Y1.DAT"), head + inside + edge + goal);
    EXPECT_EQ(dir.Read("N1.LEV"), LevelText(names("N1"), cut(10, 15)));
    EXPECT_EQ(dir.Read("N1.DAT"), head + inside + south + edge + goal) << "rows that stay keep their objects";
    EXPECT_EQ(dir.Read("L1.LEV"), LevelText(names("L1"), cut(31, 21)));
    EXPECT_EQ(dir.Read("L1.DAT"), all);
    EXPECT_EQ(dir.Read("T.DAT"), all) << "the loaded data file is left alone";
}

//-----------------------------------------------------------------------------
// Overview and key help
//-----------------------------------------------------------------------------

namespace {
// A level of 40 x 30: the overview gives it 6 pixels a cell from (8, 6).
void OverviewWorld(const EditorDir& dir) {
    dir.World(LevelText(TNames, PatternCells(40, 30)));
}
}  // namespace

// Tab or O shows it; Escape, Tab or O come back as before; a click centres the view on the cell clicked,
// as the arrow keys would have moved it.
TEST(WorldeditOverview, ComesBackUnchangedOrMovesTheViewToTheClick) {
    EditorDir dir;
    OverviewWorld(dir);
    Script s;
    s.ThroughDialog(LoadButton, 0);
    s.Key(KeyRightCode);   // the view at (1, 0)
    s.Park();
    s.Capture("map.png");
    s.Key(KeyTabCode);
    s.Park();
    s.Capture("overview.png");
    s.Key(KeyEscapeCode);
    s.Park();
    s.Capture("escape.png");
    s.Key(KeyTabCode);
    s.Key(KeyTabCode);
    s.Park();
    s.Capture("tab.png");
    s.Key(KeyOCode);   // O opens it as Tab does; O, Tab and Escape each close it
    s.Park();
    s.Capture("o.png");
    s.Key(KeyOCode);
    s.Park();
    s.Capture("o-o.png");
    s.Key(KeyTabCode);
    s.Key(KeyOCode);
    s.Park();
    s.Capture("tab-o.png");
    s.Key(KeyOCode);
    s.Key(KeyTabCode);
    s.Park();
    s.Capture("o-tab.png");
    s.Key(KeyOCode);
    s.Key(KeyEscapeCode);
    s.Park();
    s.Capture("o-escape.png");
    s.Key(KeyTabCode);
    s.Click({8 + 30 * 6 + 3, 6 + 20 * 6 + 3}, 1, 20);   // cell (30, 20): the view at (22, 14)
    s.Park();
    s.Capture("clicked.png");
    SaveAs(s, "SAME");   // the click did not reach the level
    s.Quit();
    ExpectNoTickLimit(RunEditor(dir, s));

    EditorDir keys;
    OverviewWorld(keys);
    Script k;
    k.ThroughDialog(LoadButton, 0);
    k.Key(KeyRightCode, true);
    k.Key(KeyRightCode, true);
    k.Key(KeyRightCode);
    k.Key(KeyRightCode);
    k.Key(KeyDownCode, true);
    for (int n = 0; n < 4; ++n) k.Key(KeyDownCode);
    k.Park();
    k.Capture("moved.png");
    k.Quit();
    ExpectNoTickLimit(RunEditor(keys, k));

    const IndexedImage map = Captured(dir, "map.png");
    EXPECT_GT(MapWindowDiffering(map, Captured(dir, "overview.png")), 1000);
    EXPECT_EQ(PixelsDiffering(Captured(dir, "overview.png"), Captured(dir, "o.png")), 0);
    for (const char* back : {"escape.png", "tab.png", "o-o.png", "tab-o.png", "o-tab.png", "o-escape.png"})
        EXPECT_EQ(PixelsDiffering(map, Captured(dir, back)), 0) << back;
    EXPECT_EQ(PixelsDiffering(Captured(dir, "clicked.png"), Captured(keys, "moved.png")), 0);
    EXPECT_EQ(dir.Read("SAME.LEV"), dir.Read("T.LEV"));
}

// F1 shows the box over the screen; a key or a click closes it and the screen is as
// before; the click reaches nothing beneath.
TEST(WorldeditKeyHelp, AnyKeyOrClickClosesIt) {
    EditorDir dir;
    OverviewWorld(dir);
    Script s;
    s.ThroughDialog(LoadButton, 0);
    BrushFromPicker(s, 1, 0, 1, 0);
    s.Park();
    s.Capture("before.png");
    s.Key(KeyF1Code);
    s.Park();
    s.Capture("help.png");
    s.Key(KeySpaceCode);
    s.Park();
    s.Capture("key.png");
    s.Key(KeyF1Code);
    s.Click(CellPoint(4, 4), 1, 20);
    s.Park();
    s.Capture("click.png");
    s.Quit();
    const ProgramRun run = RunEditor(dir, s);
    ExpectNoTickLimit(run);   // no stamp: nothing to ask about at Quit
    const IndexedImage before = Captured(dir, "before.png");
    EXPECT_GT(PixelsDiffering(before, Captured(dir, "help.png")), 10000);
    EXPECT_EQ(PixelsDiffering(before, Captured(dir, "key.png")), 0);
    EXPECT_EQ(PixelsDiffering(before, Captured(dir, "click.png")), 0);
}
