// tests/editor/world_test.cpp -- the editor's map window on the headless machine:
// scrolling bounds, the brush from selections, stamping, what the window shows, and the
// load and save of a world with the message texts of their failures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/buttons.h"
#include "editor/history.h"
#include "editor/messagebox.h"
#include "editor/world.h"
#include "editor/worldfile.h"
#include "gfx/mouse.h"
#include "gfx/screen.h"
#include "platform/pc/inside.h"
#include "platform/pc/machine.h"
#include "platform/pc/video.h"
#include "tests/editor/mouse_reports.h"
#include "tests/support/run_program.h"

namespace {

// Checks the map window by calling its functions directly and reading back the shared globals, the
// pixels in video memory and the files on disk. The World fixture starts mouse, screen and
// buttons, then calls LoadedWorld to put the editor's globals in a known state. Tests call
// LoadedWorld again for another size, fill or tile count, and set the view or brush only
// afterwards, because it resets both. WorldFiles adds a temporary current directory with a good
// world in it, and compares disk and memory around a load or save through Files and Take.
Button pool[60];
uint8_t paletteStore[768];
uint8_t sheetStore[EditorSheetBytes];

// The editor's state as after start-up, with a world of the given size loaded whose
// cells are all `fill`, and a sheet of `tiles` tiles (tile n filled with colour 100 + n).
void LoadedWorld(int16_t columns, int16_t rows, uint8_t tiles, uint8_t fill = 255) {
    // The whole grid is cleared first, so cells outside the requested size hold 0 and not what an
    // earlier test left there.
    std::memset(WorldGrid, 0, sizeof WorldGrid);
    // Both bounds are inclusive because maxCol and maxRow are last indexes, not counts: 20 and 30
    // give 21 columns by 31 rows. Rows lie GridSide cells apart whatever the level's width.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) WorldGrid[r * GridSide + c] = fill;
    maxCol = columns;
    maxRow = rows;
    worldLoaded = true;
    viewX = viewY = 0;
    pickerMode = false;
    tileCount = tiles;
    // Tiles past tileCount get a colour too, so drawing one by mistake would show up as a
    // non-black pixel. memset keeps only the low byte of the value, so the colours wrap to 0 at
    // tile 156.
    for (int n = 0; n < EditorSheetTiles; ++n) std::memset(sheetStore + n * 256, 100 + n, 256);
    // Only the brush's size is reset; the cells in Brush keep their old values, so a test that
    // sets the size by hand must also fill the cells.
    brushWidth = brushHeight = 0;
    // Counting starts from here, so the expected redraws in a test are those since its latest
    // LoadedWorld call.
    worldViewRedraws = 0;
}

// googletest makes a new fixture object for each test, but the editor's state lives in globals
// that outlast it, so SetUp has to put that state back itself.
class World : public testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, while TearDown still runs.
        ASSERT_TRUE(MouseReset());
        SetGraphicsMode();
        InitButtons(60, pool);
        // The editor's buffer pointers are aimed at static arrays, so tests can compare the bytes
        // directly and nothing has to be freed.
        paletteBuffer = paletteStore;
        tileSheetBuffer = sheetStore;
        tilesButton = AddTextButton("Tiles", 8, 4, 266, 45, ToggleTilePicker);
        // Parks the pointer, with no button down, to the right of the map area, which is 16 by 12
        // cells of 16 pixels: 256 by 192.
        Move(300, 190, 0);
        LoadedWorld(20, 30, 10);
    }
    void TearDown() override {
        MouseRemoveHandler();
        SetTextMode();
    }
    // One byte per pixel and 320 bytes per row, so (16, 16) is offset 16 * 320 + 16 = 5136.
    static uint8_t Pixel(int x, int y) { return VideoMemory()[y * 320 + x]; }
};

//-----------------------------------------------------------------------------
// Scrolling
//-----------------------------------------------------------------------------

struct ScrollCase {
    // Last column and row index of the level, as LoadedWorld takes them.
    int16_t maxCol, maxRow;
    int16_t startX, startY;
    void (*action)();
    // Where the view must end. The fields share their names with the editor's globals, so a test
    // has to write c.viewX for the expected value and viewX for the actual one.
    int16_t viewX, viewY;
    uint32_t redraws;
};
// The furthest view is maxCol - 15 by maxRow - 11, and never below 0, since the window shows 16 by
// 12 cells. For 20 by 30 that is (5, 19), for 240 by 240 it is (225, 229), and for 9 by 5 the view
// stays at 0. The redraws equal the cells actually moved, so a ten-step cut short counts fewer.
const ScrollCase ScrollCases[] = {
    {20, 30, 0, 0, ViewRightTen, 5, 0, 5},     // right-ten from 0 stops at 5 after five redraws
    {20, 30, 5, 0, ViewRightTen, 5, 0, 0},
    {20, 30, 5, 0, ViewRightOne, 5, 0, 0},
    {20, 30, 4, 0, ViewRightOne, 5, 0, 1},
    {20, 30, 0, 0, ViewDownTen, 0, 10, 10},
    {20, 30, 0, 10, ViewDownTen, 0, 19, 9},    // maxRow 30: viewY reaches 19
    {20, 30, 0, 19, ViewDownOne, 0, 19, 0},
    {20, 30, 0, 19, ViewUpTen, 0, 9, 10},
    {20, 30, 0, 3, ViewUpTen, 0, 0, 3},
    {20, 30, 0, 0, ViewUpOne, 0, 0, 0},
    {20, 30, 3, 0, ViewLeftTen, 0, 0, 3},
    {20, 30, 0, 0, ViewLeftOne, 0, 0, 0},
    {9, 5, 0, 0, ViewRightTen, 0, 0, 0},       // smaller than the window: no scrolling
    {9, 5, 0, 0, ViewDownOne, 0, 0, 0},
    {15, 11, 0, 0, ViewRightOne, 0, 0, 0},     // exactly the window
    {16, 12, 0, 0, ViewDownTen, 0, 1, 1},
    {240, 240, 220, 0, ViewRightTen, 225, 0, 5},
    {240, 240, 0, 225, ViewDownTen, 0, 229, 4},
};

}  // namespace

TEST_F(World, ScrollingStaysWithinTheLevelAndRedrawsEveryStep) {
    for (const ScrollCase& c : ScrollCases) {
        SCOPED_TRACE(testing::Message() << c.maxCol << " x " << c.maxRow << " from " << c.startX << ","
                                        << c.startY);
        LoadedWorld(c.maxCol, c.maxRow, 10);
        // The start is set after LoadedWorld, which puts the view back to (0, 0).
        viewX = c.startX;
        viewY = c.startY;
        c.action();
        EXPECT_EQ(viewX, c.viewX);
        EXPECT_EQ(viewY, c.viewY);
        EXPECT_EQ(worldViewRedraws, c.redraws);
    }
}

TEST_F(World, NothingScrollsOrTogglesBeforeAWorldIsLoaded) {
    // The size from SetUp stays at 20 by 30, which would leave room to scroll, so it is the flag
    // alone that must hold the actions back.
    worldLoaded = false;
    for (void (*action)() : {ViewRightTen, ViewDownTen, ViewRightOne, ToggleTilePicker}) action();
    EXPECT_EQ(viewX, 0);
    EXPECT_EQ(viewY, 0);
    EXPECT_FALSE(pickerMode);
    EXPECT_EQ(worldViewRedraws, 0u);
}

//-----------------------------------------------------------------------------
// What the window shows
//-----------------------------------------------------------------------------

// Cells at or above tileCount, like 255, are shown empty: black with four grey corner dots.
TEST_F(World, CellsWithoutATileShowEmptyAndKeepTheirValues) {
    // With 5 tiles the valid cell values are 0 to 4, so 2 is drawn in colour 102 while 7, 254 and
    // 255 count as empty.
    LoadedWorld(20, 30, 5, 255);
    WorldGrid[0] = 2;       // a tile
    WorldGrid[1] = 7;       // not in the sheet
    WorldGrid[2] = 254;     // not in the sheet
    RedrawWorldView();
    EXPECT_EQ(Pixel(5, 5), 102);
    // The left edges of window columns 1 to 3, which hold 7, 254 and the fill value 255; all three
    // must look alike.
    for (int x : {16, 32, 48}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(Pixel(x, 0), 8);
        EXPECT_EQ(Pixel(x + 15, 0), 8);
        EXPECT_EQ(Pixel(x, 15), 8);
        EXPECT_EQ(Pixel(x + 15, 15), 8);
        // The pixel next to a corner is black, so each dot is a single pixel.
        EXPECT_EQ(Pixel(x + 1, 0), 0);
        EXPECT_EQ(Pixel(x + 7, 7), 0);
    }
    // Drawing a cell as empty must not rewrite it: the value still belongs to the level and would
    // be saved.
    EXPECT_EQ(WorldGrid[1], 7);
    EXPECT_EQ(WorldGrid[2], 254);
    // Counts white pixels in the area right of the map instead of comparing glyphs, so the check
    // does not depend on the exact digits or font shapes.
    int white = 0;
    for (int y = 82; y < 92; ++y)
        for (int x = 260; x < 300; ++x) white += Pixel(x, y) == 15;
    EXPECT_GT(white, 10) << "the view coordinates are written";
}

// The picker puts 12 tiles in a column, so the place at column c and row r stands for tile 12 * c
// + r. With 14 tiles the last is 13, at (1, 1), and the place below it is already black.
TEST_F(World, PickerShowsTilesColumnByColumnAndBlackBeyondTheSheet) {
    LoadedWorld(20, 30, 14);
    pickerMode = true;
    RedrawWorldView();
    EXPECT_EQ(Pixel(0, 0), 100);          // tile 0
    EXPECT_EQ(Pixel(0, 16 * 11), 111);    // tile 11: bottom of the first column
    EXPECT_EQ(Pixel(16, 0), 112);         // tile 12: top of the second
    EXPECT_EQ(Pixel(16, 16), 113);
    EXPECT_EQ(Pixel(16, 32), 0);          // tile 14: beyond the sheet
    EXPECT_EQ(Pixel(255, 191), 0);
}

TEST_F(World, WithNoTilesThePickerIsBlackAndEveryCellEmpty) {
    // The cells hold 0, which is still at or above a tileCount of 0, so even the lowest tile
    // number has to show as empty.
    LoadedWorld(20, 30, 0, 0);
    pickerMode = true;
    RedrawWorldView();
    // The samples include corners such as (0, 0) and (15, 0), so the picker's unused places must
    // be plain black, without the grey dots that empty level cells get.
    for (int y = 0; y < 192; y += 5)
        for (int x = 0; x < 256; x += 5) ASSERT_EQ(Pixel(x, y), 0) << x << "," << y;
    pickerMode = false;
    RedrawWorldView();
    EXPECT_EQ(Pixel(0, 0), 8);
    EXPECT_EQ(Pixel(7, 7), 0);
    EXPECT_EQ(Pixel(255, 191), 8);
}

TEST_F(World, TilesButtonStaysDownWhileThePickerShows) {
    ToggleTilePicker();
    EXPECT_TRUE(pickerMode);
    // The button's outermost corner pixel keeps the corner colour while it is pressed; the bevel
    // begins one pixel further in, at (267, 46).
    EXPECT_EQ(Pixel(266, 45), GetButtonCornerColour());
    EXPECT_EQ(Pixel(267, 46), 8) << "pressed: dark top-left edge";
    ToggleTilePicker();
    EXPECT_FALSE(pickerMode);
    EXPECT_EQ(Pixel(267, 46), 15) << "raised: white top-left edge";
    EXPECT_EQ(worldViewRedraws, 2u);
}

//-----------------------------------------------------------------------------
// Selection and stamping
//-----------------------------------------------------------------------------

struct SelectionCase {
    // Pixel positions; dividing by 16 gives the window cell, so (250, 185) is cell (15, 11).
    int startX, startY;           // right button goes down here
    int moveX, moveY;             // dragged to (the driver holds the pointer in its window)
    int16_t width, height;        // brush size
};
// The size counts both end cells. From (40, 40) to (5, 100) the column is held at 2 and the rows
// run from 2 to 6, giving 1 by 5; a drag to (319, 199) is held at the window's last cell, giving
// 16 by 12.
const SelectionCase SelectionCases[] = {
    {40, 40, 40, 40, 1, 1},        // a right-click without moving
    {250, 185, 250, 185, 1, 1},    // bottom-right window cell
    {250, 185, 10, 10, 1, 1},      // from (15, 11) the pointer cannot go left or up
    {40, 40, 5, 100, 1, 5},        // left of the start: held at the start column
    {16, 16, 70, 60, 4, 3},        // (1, 1) to (4, 3)
    {0, 0, 319, 199, 16, 12},      // the whole window
};

TEST_F(World, RightDragFillsTheBrushRightOfAndBelowTheStart) {
    for (const SelectionCase& c : SelectionCases) {
        SCOPED_TRACE(testing::Message() << c.startX << "," << c.startY << " to " << c.moveX << "," << c.moveY);
        LoadedWorld(20, 30, 10);
        Move(c.startX, c.startY, 2);
        // The move and the release are queued before the call because MapWindowAction follows the
        // whole drag itself, and the brush is already filled when it returns.
        MoveLater(2, c.moveX, c.moveY, 2);
        MoveLater(6, c.moveX, c.moveY, 0);
        MapWindowAction();
        EXPECT_EQ(brushWidth, c.width);
        EXPECT_EQ(brushHeight, c.height);
        EXPECT_LE(mouseX, 319);
        // This point lies outside the map window, so it can be reached only if the limits set for
        // the drag have been lifted.
        Move(300, 199, 0);
        EXPECT_EQ(mouseX, 300) << "the pointer is free again after the drag";
        EXPECT_EQ(mouseY, 199);
    }
}

TEST_F(World, BrushTakesPickerPlacesOrLevelCells) {
    LoadedWorld(40, 40, 5);
    pickerMode = true;
    // The arguments are first column, first row, last column and last row, both ends included. In
    // the picker the values come from 12 * column + row: 10 * 12 = 120 and 11 * 12 = 132, with 121
    // and 133 in the row below.
    FillBrush(10, 0, 11, 1);   // places beyond the 5 loaded tiles still give their numbers
    EXPECT_EQ(brushWidth, 2);
    EXPECT_EQ(brushHeight, 2);
    EXPECT_EQ(Brush[0], 120);
    EXPECT_EQ(Brush[1], 132);
    // Brush rows are 16 cells apart whatever the brush's width, so its second row starts at index
    // 16.
    EXPECT_EQ(Brush[16], 121);
    EXPECT_EQ(Brush[17], 133);

    pickerMode = false;
    viewX = 3;
    viewY = 4;
    // With the view at (3, 4), window cell (1, 2) is level cell (4, 6), and that is the one
    // FillBrush must read outside picker mode.
    WorldGrid[(4 + 2) * GridSide + 3 + 1] = 9;
    FillBrush(1, 2, 1, 2);
    EXPECT_EQ(brushWidth, 1);
    EXPECT_EQ(Brush[0], 9);
}

TEST_F(World, LeftButtonStampsTheBrushInMapModeOnly) {
    LoadedWorld(20, 30, 10);
    std::vector<uint8_t> before(WorldGrid, WorldGrid + sizeof WorldGrid);

    // Before any selection a left-click changes nothing.
    Move(40, 40, 1);
    MapWindowAction();
    EXPECT_EQ(std::vector<uint8_t>(WorldGrid, WorldGrid + sizeof WorldGrid), before);

    // The brush is set by hand so that the test depends only on stamping, not on a drag.
    brushWidth = 2;
    brushHeight = 1;
    Brush[0] = 3;
    Brush[1] = 255;
    // Level cell (8, 3), under the brush's second cell, starts as a real tile; otherwise erasing
    // it with 255 would change nothing that could be seen.
    WorldGrid[(1 + 2) * GridSide + 5 + 3] = 4;
    viewX = 5;
    viewY = 1;

    // Both buttons, the middle button and the picker do nothing.
    for (uint16_t buttons : {3, 4}) {
        // The value is a bit mask: 3 is left and right together, 4 the middle button. Only the
        // left button alone may stamp.
        Move(40, 40, buttons);
        MapWindowAction();
    }
    pickerMode = true;
    Move(40, 40, 1);
    MapWindowAction();
    pickerMode = false;
    EXPECT_EQ(WorldGrid[3 * GridSide + 7], 255);
    EXPECT_EQ(worldViewRedraws, 0u);

    // The brush's top-left cell lands under the pointer; 255 erases.
    Move(40, 40, 1);   // window cell (2, 2): level cell (7, 3)
    MapWindowAction();
    EXPECT_EQ(WorldGrid[3 * GridSide + 7], 3);
    EXPECT_EQ(WorldGrid[3 * GridSide + 8], 255);
    EXPECT_EQ(worldViewRedraws, 1u);
}

TEST_F(World, BrushCellsBeyondTheGridAreDropped) {
    LoadedWorld(240, 240, 10, 255);
    // The whole grid is compared, not just the corner, because in a flat array a write past the
    // end of a row can land in a cell of the next one.
    std::vector<uint8_t> before(WorldGrid, WorldGrid + sizeof WorldGrid);
    brushWidth = 4;
    brushHeight = 4;
    std::memset(Brush, 7, sizeof Brush);
    // The view is at (0, 0), so window and level cells coincide here. The 4 by 4 brush would cover
    // columns and rows 239 to 242, of which only 239 and 240 exist.
    StampBrush(239, 239);
    std::vector<uint8_t> expected = before;
    for (int r : {239, 240})
        for (int c : {239, 240}) expected[size_t(r * GridSide + c)] = 7;
    EXPECT_EQ(std::vector<uint8_t>(WorldGrid, WorldGrid + sizeof WorldGrid), expected)
        << "only the four cells inside column and row 240 change";
}

// An undone change that shows in the window leaves the view alone; one a cell beyond any
// of its edges brings it into the window (centred on that axis).
TEST_F(World, UndoMovesTheViewForAChangeJustOutsideIt) {
    struct ViewCase {
        int column, row;
        int16_t viewX, viewY;   // after the undo, from (20, 20)
    };
    // From (20, 20) the window covers columns 20 to 35 and rows 20 to 31. Centring puts the cell 7
    // columns and 5 rows into the window: column 36 gives 29, row 32 gives 27. For (60, 60) that
    // would be (53, 55), which the level's edge cuts to 60 - 15 = 45 and 60 - 11 = 49.
    constexpr ViewCase cases[] = {
        {20, 20, 20, 20}, {35, 31, 20, 20},   // the window's first and last cells
        {36, 25, 29, 20}, {19, 25, 12, 20},   // a column beyond the right and left edges
        {25, 32, 20, 27}, {25, 19, 20, 14},   // a row beyond the bottom and top edges
        {36, 32, 29, 27}, {19, 19, 12, 14},   // corners beyond
        {36, 31, 29, 20}, {35, 32, 20, 27},   // beyond on one axis only
        {60, 60, 45, 49},                     // the level's last cell: the view stops at the edge
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell (" << c.column << ", " << c.row << ")");
        LoadedWorld(60, 60, 10);
        // The history is shared state too; clearing it makes the undo below act on this case's
        // change alone.
        ClearHistory();
        ChangeCell(c.row * GridSide + c.column, 5);
        // The step is closed before the undo so that the change stands as a finished step of its
        // own.
        CloseStep();
        // Set after the change, so the view the undo starts from is the same in each case.
        viewX = viewY = 20;
        UndoAction();
        EXPECT_EQ(WorldGrid[c.row * GridSide + c.column], 255) << "undone";
        EXPECT_EQ(viewX, c.viewX);
        EXPECT_EQ(viewY, c.viewY);
        RedoAction();
        EXPECT_EQ(viewX, c.viewX) << "the redone change shows where the undo left the view";
        EXPECT_EQ(viewY, c.viewY);
    }
    // LoadedWorld does not clear the history, so the last case's step would otherwise still be
    // there for a later test.
    ClearHistory();
}

//-----------------------------------------------------------------------------
// Names and messages
//-----------------------------------------------------------------------------

TEST(WorldFile, PlainFileNames) {
    // A slash, a backslash or a colon anywhere refuses a name, as do "." and ".." themselves;
    // "..PAL" shows that leading dots alone do not.
    const std::pair<const char*, bool> cases[] = {
        {"VEKTRO.PAL", true}, {"vk_back.til", true}, {"..PAL", true}, {"A", true},
        {"", false}, {".", false}, {"..", false}, {"../VEKTRO.PAL", false}, {"DATA\\VEKTRO.PAL", false},
        {"DATA/VEKTRO.PAL", false}, {"C:VEKTRO.PAL", false}, {"/etc/passwd", false}, {"\\VEKTRO.PAL", false},
    };
    for (const auto& [name, plain] : cases) EXPECT_EQ(PlainFileName(name), plain) << name;
}

// Lines hold at most 32 characters. The first line of the long message has 31, so "be" moves to
// the next one. A word longer than a line is not moved but cut where the line ends: "ab " leaves
// room for 29 of the 40 letters, and 11 follow.
TEST(MessageBoxText, WrapsWordsCutsLongOnesAndEndsWithDots) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(MessageBoxLines("Nothing was changed."), Lines({"Nothing was changed."}));
    EXPECT_EQ(MessageBoxLines("The world \"VEKTRO00.LEV\" cannot be opened (file not found).\nNothing was changed."),
              Lines({"The world \"VEKTRO00.LEV\" cannot", "be opened (file not found).", "Nothing was changed."}));
    EXPECT_EQ(MessageBoxLines(std::string(40, 'a')), Lines({std::string(32, 'a'), std::string(8, 'a')}));
    EXPECT_EQ(MessageBoxLines("ab " + std::string(40, 'c')), Lines({"ab " + std::string(29, 'c'), std::string(11, 'c')}));
    // Twenty line breaks and a last word make 21 lines; the surplus is dropped and the last line
    // kept is replaced by the dots.
    const Lines many = MessageBoxLines(std::string(20, '\n') + "x");
    ASSERT_EQ(many.size(), size_t(MessageLines));
    EXPECT_EQ(many.back(), "...");
}

//-----------------------------------------------------------------------------
// Load and save
//-----------------------------------------------------------------------------
namespace {

// Byte i is (13 * i + seed) mod 256, so the sheet can be rebuilt for comparison from its count and
// seed alone; Tiles(1, 3) begins 3, 16, 29.
std::string Tiles(int count, int seed) {
    std::string bytes(size_t(count) * 256, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 13 + size_t(seed)) & 0xFF);
    return bytes;
}

// 256 colours of three bytes each. The values stay within 0 to 63, the six-bit range of the VGA's
// colour registers, so they can be read back from the screen unchanged.
std::string PaletteFile(int seed) {
    std::string bytes(768, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i + size_t(seed)) % 64);
    return bytes;
}

// Three name lines, then the last column and row index, so "2 1" means 3 columns by 2 rows. Each
// cell is padded to four characters, the layout a save writes, which lets a test compare files
// byte for byte.
const std::string GoodLevel = "A.PAL\r\nA.TIL\r\nA.DAT\r\n2 1\r\n   0   1   2\r\n   3 255   4\r\n";

// A scratch directory as the current one, with a good world A.LEV and its files.
class WorldFiles : public World {
protected:
    void SetUp() override {
        World::SetUp();
        previous = std::filesystem::current_path();
        dir = MakeTempDir("worldfile");
        std::filesystem::current_path(dir);
        WriteFile("A.LEV", GoodLevel);
        WriteFile("A.PAL", PaletteFile(1));
        WriteFile("A.TIL", Tiles(3, 1));
        // Undoes the loaded state World::SetUp leaves, so whatever a test finds in the flag, the
        // grid or the palette was put there by its own load.
        worldLoaded = false;
        std::memset(WorldGrid, 0, sizeof WorldGrid);
        std::memset(paletteStore, 0, sizeof paletteStore);
    }
    void TearDown() override {
        // The write limit is global, so it is lifted first, before it can affect anything after
        // this test.
        SetFailWritesAfter(-1);
        // The process leaves the scratch directory before it is removed, since some systems refuse
        // to delete a current directory.
        std::filesystem::current_path(previous);
        RemoveTree(dir);
        World::TearDown();
    }
    // Every file of the directory with its bytes.
    static std::vector<std::pair<std::string, std::string>> Files() {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& e : std::filesystem::directory_iterator("."))
            files.emplace_back(e.path().filename().string(), ReadFile(e.path().string()));
        // Directory iteration has no defined order, so two listings are comparable only once
        // sorted. A leftover temporary file would appear as an extra entry.
        std::sort(files.begin(), files.end());
        return files;
    }
    std::filesystem::path previous;
    std::string dir;
};

// The world's state that a refused load must leave alone.
struct Snapshot {
    std::vector<uint8_t> grid, palette, sheet;
    int16_t maxCol, maxRow, viewX, viewY;
    uint8_t tileCount;
    std::string names;
    bool loaded;
    // Compares all the members in turn, so a field added here is checked by the refusal test
    // without further code.
    bool operator==(const Snapshot&) const = default;
};
Snapshot Take() {
    // The values fill the members by position and must follow the order in which Snapshot declares
    // them.
    return {std::vector<uint8_t>(WorldGrid, WorldGrid + sizeof WorldGrid),
            std::vector<uint8_t>(paletteStore, paletteStore + sizeof paletteStore),
            std::vector<uint8_t>(sheetStore, sheetStore + sizeof sheetStore),
            maxCol, maxRow, viewX, viewY, tileCount,
            paletteFileName + "|" + tileFileName + "|" + dataFileName, worldLoaded};
}

}  // namespace

TEST_F(WorldFiles, LoadTakesTheLevelItsPaletteAndItsTiles) {
    // A view away from the origin, so that the reset to (0, 0) by the load can be seen.
    viewX = 4;
    viewY = 2;
    WorldGrid[5] = 77;   // outside the new level: kept
    ASSERT_EQ(LoadWorldFrom("A.LEV"), "");
    EXPECT_TRUE(worldLoaded);
    EXPECT_EQ(maxCol, 2);
    EXPECT_EQ(maxRow, 1);
    EXPECT_EQ(viewX, 0);
    EXPECT_EQ(viewY, 0);
    EXPECT_EQ(tileCount, 3);
    const uint8_t row0[] = {0, 1, 2}, row1[] = {3, 255, 4};
    EXPECT_EQ(std::memcmp(WorldGrid, row0, 3), 0);
    // The second row of the file belongs GridSide cells on, not directly after the three cells of
    // the first.
    EXPECT_EQ(std::memcmp(WorldGrid + GridSide, row1, 3), 0);
    EXPECT_EQ(WorldGrid[5], 77);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(paletteStore), 768), PaletteFile(1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sheetStore), 3 * 256), Tiles(3, 1));
    uint8_t dac[768];
    GetDacColours(0, 256, dac);
    EXPECT_EQ(std::memcmp(dac, paletteStore, 768), 0) << "the screen takes the level's colours";
    EXPECT_EQ(paletteFileName + "|" + tileFileName + "|" + dataFileName, "A.PAL|A.TIL|A.DAT");
}

TEST_F(WorldFiles, RefusedLoadsSayWhyAndChangeNothing) {
    struct Case { const char* file; std::string bytes; std::string message; };
    const std::string names = "A.PAL\r\nA.TIL\r\nA.DAT\r\n";
    // Each case names the one file to spoil, its new bytes and the exact message. The sizes are
    // last indexes, so "240 241" means 242 rows, one too many. In the "1 2 x 4" case two cells are
    // good before the bad one, yet none of them may reach the grid.
    const Case cases[] = {
        {"B.LEV", "", "The world \"B.LEV\" cannot be opened (file not found).\nNothing was changed."},
        {"A.LEV", names + "240 241\r\n",
         "The world \"A.LEV\" has 242 rows (size 240 241); the editor holds at most 241.\nNothing was changed."},
        {"A.LEV", names + "241 0\r\n",
         "The world \"A.LEV\" has 242 columns (size 241 0); the editor holds at most 241.\nNothing was changed."},
        {"A.LEV", names + "300 200\r\n",
         "The world \"A.LEV\" has 301 columns (size 300 200); the editor holds at most 241.\nNothing was changed."},
        {"A.LEV", names + "-2 3\r\n", "The world \"A.LEV\" has a size below zero (-2 3).\nNothing was changed."},
        {"A.LEV", names + "1 1\r\n1 2 x 4\r\n",
         "The world \"A.LEV\" holds something that is not a whole number.\nNothing was changed."},
        {"A.PAL", "", "The palette \"A.PAL\" cannot be read (file not found).\nNothing was changed."},
        {"A.TIL", "", "The tile sheet \"A.TIL\" cannot be opened (file not found).\nNothing was changed."},
        {"A.TIL", Tiles(256, 2), "The tile sheet \"A.TIL\" has 256 tiles; the editor holds at most 255.\nNothing was changed."},
    };
    ASSERT_EQ(LoadWorldFrom("A.LEV"), "");
    // A successful load would set this back to 0, so a refused one that touches the view is
    // noticed.
    viewX = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Puts all three files back to good ones, so a case fails only through its own change and
        // not the one before.
        WriteFile("A.LEV", GoodLevel);
        WriteFile("A.PAL", PaletteFile(1));
        WriteFile("A.TIL", Tiles(3, 1));
        // A case without bytes stands for a missing file, which is removed here; B.LEV was never
        // written, so there is nothing to remove.
        if (c.bytes.empty() && std::string(c.file) != "B.LEV")
            std::filesystem::remove(c.file);
        else if (!c.bytes.empty())
            WriteFile(c.file, c.bytes);
        const Snapshot before = Take();
        // A spoiled palette or sheet is reached through A.LEV, which names it.
        const std::string level = std::string(c.file).ends_with(".LEV") ? c.file : "A.LEV";
        EXPECT_EQ(LoadWorldFrom(level), c.message);
        EXPECT_TRUE(Take() == before);
    }
}

TEST_F(WorldFiles, SheetsUpTo255TilesAndEmptyOnesLoad) {
    for (int count : {255, 0, 1}) {
        SCOPED_TRACE(count);
        WriteFile("A.TIL", Tiles(count, 3) + "xyz");   // a trailing part of a tile is ignored
        ASSERT_EQ(LoadWorldFrom("A.LEV"), "");
        EXPECT_EQ(tileCount, count);
        ASSERT_EQ(SaveWorldTo("A.LEV"), "");
        // The tile count is the file size divided by 256, rounded down, and a save writes whole
        // tiles only, so the three extra bytes are gone afterwards.
        EXPECT_EQ(ReadFile("A.TIL"), Tiles(count, 3));
    }
}

TEST_F(WorldFiles, SaveWritesAllThreeFilesUnchangedAfterALoad) {
    ASSERT_EQ(LoadWorldFrom("A.LEV"), "");
    const auto before = Files();
    ASSERT_EQ(SaveWorldTo("A.LEV"), "");
    // Covers names as well as bytes, so the save may neither alter a file nor add one.
    EXPECT_EQ(Files(), before);
    WorldGrid[1] = 9;
    ASSERT_EQ(SaveWorldTo("A.LEV"), "");
    EXPECT_EQ(ReadFile("A.LEV"), "A.PAL\r\nA.TIL\r\nA.DAT\r\n2 1\r\n   0   9   2\r\n   3 255   4\r\n");
}

TEST_F(WorldFiles, FailedSavesKeepTheOldFilesAndLeaveNoTemporary) {
    ASSERT_EQ(LoadWorldFrom("A.LEV"), "");
    WorldGrid[1] = 9;
    const auto before = Files();
    // With no bytes allowed, writing the level fails, and the palette and sheet must then stay
    // untouched too.
    SetFailWritesAfter(0);
    EXPECT_EQ(SaveWorldTo("A.LEV"), "The world \"A.LEV\" could not be saved (disk full). No file was changed.");
    EXPECT_EQ(Files(), before);

    // The level goes, the palette does not fit: the level is the new one, the palette
    // and the sheet keep their old bytes where they failed.
    const std::string level = "A.PAL\r\nA.TIL\r\nA.DAT\r\n2 1\r\n   0   9   2\r\n   3 255   4\r\n";
    // The level takes 54 bytes, so 154 are allowed: it fits whole, and the remaining 100 are too
    // few for the 768 bytes of the palette or of the three tiles.
    SetFailWritesAfter(int64_t(level.size()) + 100);
    EXPECT_EQ(SaveWorldTo("A.LEV"),
              "The palette \"A.PAL\" could not be written (disk full); its old file is unchanged.\n"
              "The tile sheet \"A.TIL\" could not be written (disk full); its old file is unchanged.\n"
              "The world itself was saved.");
    auto expected = before;
    for (auto& [name, bytes] : expected)
        if (name == "A.LEV") bytes = level;
    EXPECT_EQ(Files(), expected);
}

TEST_F(WorldFiles, NamesOutsideTheWorldsDirectoryAreNotWrittenOver) {
    std::filesystem::create_directory("sub");
    WriteFile("sub/P.PAL", PaletteFile(5));
    WriteFile("sub/T.TIL", Tiles(2, 5));
    WriteFile("A.LEV", "sub/P.PAL\r\nsub\\T.TIL\r\nA.DAT\r\n0 0\r\n   1\r\n");
    ASSERT_EQ(LoadWorldFrom("A.LEV"), "") << "reading through a path is fine";
    // Changes the single cell from 1 to 0, so the level file shows that it was saved although its
    // palette and sheet were not.
    WorldGrid[0] = 0;
    EXPECT_EQ(SaveWorldTo("A.LEV"),
              "The palette \"sub/P.PAL\" is not a plain file name in the world's directory, so it was not written.\n"
              "The tile sheet \"sub\\T.TIL\" is not a plain file name in the world's directory, so it was not "
              "written.\nThe world itself was saved.");
    // The name lines go back exactly as they were read, with their directory parts and either kind
    // of slash.
    EXPECT_EQ(ReadFile("A.LEV"), "sub/P.PAL\r\nsub\\T.TIL\r\nA.DAT\r\n0 0\r\n   0\r\n");
    EXPECT_EQ(ReadFile("sub/P.PAL"), PaletteFile(5));
    EXPECT_EQ(ReadFile("sub/T.TIL"), Tiles(2, 5));
}
