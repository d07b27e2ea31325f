// tests/editor/tools_test.cpp -- the designer's tools in process: the fill's area and
// pattern, rectangles, resizing with its undo, where the overview puts a level and what it
// draws, and the key help's lines against the README and the manual page.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/buttons.h"
#include "editor/history.h"
#include "editor/tools.h"
#include "editor/world.h"
#include "gfx/mouse.h"
#include "gfx/screen.h"
#include "platform/pc/video.h"
#include "tests/editor/mouse_reports.h"

#ifndef VW_SOURCE_DIR
#error "VW_SOURCE_DIR names the source tree"
#endif

namespace {

uint8_t paletteStore[768];
uint8_t sheetStore[EditorSheetBytes];

uint8_t& Cell(int c, int r) {
    return WorldGrid[r * GridSide + c];
}

void SetBrush(int16_t width, int16_t height, std::initializer_list<uint8_t> values) {
    brushWidth = width;
    brushHeight = height;
    int k = 0;
    for (uint8_t v : values) {
        Brush[(k / width) * WindowColumns + k % width] = v;
        ++k;
    }
}

// A level of the given size (highest column and row) with every cell `fill`, the grid
// around it 0, a new history.
void Level(int16_t columns, int16_t rows, uint8_t fill = 255) {
    std::memset(WorldGrid, 0, sizeof WorldGrid);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) Cell(c, r) = fill;
    maxCol = columns;
    maxRow = rows;
    worldLoaded = true;
    viewX = viewY = 0;
    pickerMode = false;
    tileCount = 10;
    paletteBuffer = paletteStore;
    tileSheetBuffer = sheetStore;
    ClearHistory();
}

// The level's cells as rows of text, one character a cell ('.' for 255, else 'a' + v).
std::vector<std::string> Picture() {
    std::vector<std::string> rows;
    for (int r = 0; r <= maxRow; ++r) {
        std::string row;
        for (int c = 0; c <= maxCol; ++c) row += Cell(c, r) == 255 ? '.' : char('a' + Cell(c, r));
        rows.push_back(row);
    }
    return rows;
}

void Draw(const std::vector<std::string>& rows) {
    Level(int16_t(rows[0].size() - 1), int16_t(rows.size() - 1));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            Cell(int(c), int(r)) = rows[r][c] == '.' ? 255 : uint8_t(rows[r][c] - 'a');
    ClearHistory();
}

}  // namespace

//-----------------------------------------------------------------------------
// Flood fill
//-----------------------------------------------------------------------------

struct FillCase {
    const char* name;
    std::vector<std::string> before;
    int16_t column, row;
    int16_t brushWidth, brushHeight;
    std::initializer_list<uint8_t> brush;
    std::vector<std::string> after;
    int32_t area;
};

// '.' empty, letters tiles 0.. ('a' is 0).
const FillCase FillCases[] = {
    {"a closed region inside walls",
     {"......", ".bbbb.", ".b..b.", ".b..b.", ".bbbb.", "......"}, 2, 2, 1, 1, {2},
     {"......", ".bbbb.", ".bccb.", ".bccb.", ".bbbb.", "......"}, 4},
    {"an open region reaches the level's edges, not across the diagonal",
     {"..b...", "..b...", "bbb...", "...b..", "......"}, 4, 0, 1, 1, {3},
     {"..bddd", "..bddd", "bbbddd", "dddbdd", "dddddd"}, 20},
    {"the walls themselves",
     {"......", ".bbbb.", ".b..b.", ".bbbb.", "......"}, 1, 1, 1, 1, {0},
     {"......", ".aaaa.", ".a..a.", ".aaaa.", "......"}, 10},
    {"a 2 x 2 pattern anchored at the clicked cell, repeating left and up of it",
     {".....", ".....", ".....", "....."}, 2, 1, 2, 2, {0, 1, 2, 3},
     {"cdcdc", "ababa", "cdcdc", "ababa"}, 20},
    {"a pattern that holds the target value changes only the other cells",
     {"b...", "....", "...."}, 1, 1, 2, 1, {255, 4},
     {"b.e.", "e.e.", "e.e."}, 11},
};

TEST(Fill, TheConnectedCellsTakeThePatternAnchoredAtTheClick) {
    for (const FillCase& c : FillCases) {
        SCOPED_TRACE(c.name);
        Draw(c.before);
        SetBrush(c.brushWidth, c.brushHeight, c.brush);
        EXPECT_EQ(FloodFill(c.column, c.row), c.area);
        EXPECT_EQ(Picture(), c.after);
        EXPECT_EQ(UndoSteps(), 1u);
        ChangedCells changed{};
        ASSERT_TRUE(UndoStep(changed));
        EXPECT_EQ(Picture(), c.before) << "one step takes the whole fill back";
    }
}

TEST(Fill, AFillThatChangesNothingAddsNoStep) {
    Draw({"bbb", "b.b", "bbb"});
    SetBrush(1, 1, {1});
    FloodFill(0, 0);   // the walls are 'b' already
    EXPECT_EQ(UndoSteps(), 0u);
    EXPECT_FALSE(WorldHasUnsavedChanges());
    SetBrush(1, 1, {255});
    FloodFill(1, 1);
    EXPECT_EQ(UndoSteps(), 0u);
}

TEST(Fill, OutsideTheLevelOrWithoutABrushNothingHappens) {
    Draw({"...", "..."});
    SetBrush(1, 1, {1});
    EXPECT_EQ(FloodFill(3, 0), 0);
    EXPECT_EQ(FloodFill(0, 2), 0);
    EXPECT_EQ(FloodFill(-1, 0), 0);
    brushWidth = brushHeight = 0;
    EXPECT_EQ(FloodFill(0, 0), 0);
    EXPECT_EQ(Picture(), (std::vector<std::string>{"...", "..."}));
    EXPECT_EQ(UndoSteps(), 0u);
    EXPECT_EQ(Cell(3, 0), 0) << "the grid beyond the level is not filled";
}

// The grid beyond the level holds the clicked value too (as after a larger level): the
// fill stops at the level's edge all the same.
TEST(Fill, StopsAtTheLevelsEdgeWhateverTheGridHoldsBeyond) {
    Level(3, 2);
    std::memset(WorldGrid, 255, sizeof WorldGrid);
    ClearHistory();
    SetBrush(1, 1, {5});
    EXPECT_EQ(FloodFill(3, 2), 12);
    EXPECT_EQ(Picture(), (std::vector<std::string>{"ffff", "ffff", "ffff"}));
    EXPECT_EQ(Cell(4, 0), 255);
    EXPECT_EQ(Cell(0, 3), 255);
    EXPECT_EQ(Cell(4, 2), 255);
}

// The whole grid as one winding corridor: a path of about 29,000 cells, each a step
// deeper than the last, that a recursive fill would walk as deep; and the full 241 x 241.
TEST(Fill, AWindingCorridorAndTheWholeGridFillCompletely) {
    Level(240, 240);
    for (int r = 1; r < GridSide; r += 2) {
        for (int c = 0; c < GridSide; ++c) Cell(c, r) = 1;   // walls on odd rows
        Cell(r % 4 == 1 ? GridSide - 1 : 0, r) = 255;       // a gap at alternate ends
    }
    ClearHistory();
    SetBrush(1, 1, {2});
    const int32_t corridor = 121 * 241 + 120;
    EXPECT_EQ(FloodFill(0, 0), corridor);
    int filled = 0;
    for (int r = 0; r < GridSide; ++r)
        for (int c = 0; c < GridSide; ++c) filled += Cell(c, r) == 2;
    EXPECT_EQ(filled, corridor);
    EXPECT_EQ(Cell(240, 240), 2) << "the far end of the corridor";

    Level(240, 240);
    SetBrush(1, 1, {3});
    EXPECT_EQ(FloodFill(120, 120), 241 * 241);
    EXPECT_EQ(Cell(0, 0), 3);
    EXPECT_EQ(Cell(240, 240), 3);
}

//-----------------------------------------------------------------------------
// Rectangles
//-----------------------------------------------------------------------------

TEST(Rectangle, AnyCornerOrderCoversTheSameCellsTiledFromTheTopLeft) {
    const std::vector<std::string> expected = {"......", ".ababa", ".cdcdc", ".ababa", "......"};
    const int16_t corners[4][4] = {{1, 1, 5, 3}, {5, 3, 1, 1}, {5, 1, 1, 3}, {1, 3, 5, 1}};
    for (const auto& k : corners) {
        SCOPED_TRACE(testing::Message() << k[0] << "," << k[1] << " to " << k[2] << "," << k[3]);
        Level(5, 4);
        SetBrush(2, 2, {0, 1, 2, 3});
        FillRectangle(k[0], k[1], k[2], k[3]);
        EXPECT_EQ(Picture(), expected);
        EXPECT_EQ(UndoSteps(), 1u);
    }
}

TEST(Rectangle, CellsBeyondTheGridAreDropped) {
    Level(240, 240);
    SetBrush(1, 1, {4});
    FillRectangle(238, 239, 245, 250);
    EXPECT_EQ(Cell(240, 240), 4);
    EXPECT_EQ(Cell(238, 239), 4);
    EXPECT_EQ(Cell(237, 239), 255);
}

//-----------------------------------------------------------------------------
// Resize
//-----------------------------------------------------------------------------

TEST(Resize, CellsInBothSizesStayNewOnesAreEmptyAndUndoGivesTheSizeBack) {
    Draw({"abc", "def"});
    Cell(3, 0) = 7;   // left in the grid beyond the level by an earlier, wider level
    ClearHistory();
    ResizeWorld(4, 2);
    EXPECT_EQ(Picture(), (std::vector<std::string>{"abc..", "def..", "....."}));
    EXPECT_TRUE(WorldHasUnsavedChanges());
    ResizeWorld(1, 0);
    EXPECT_EQ(Picture(), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(UndoSteps(), 2u);

    ChangedCells changed{};
    ASSERT_TRUE(UndoStep(changed));
    EXPECT_EQ(maxCol, 4);
    EXPECT_EQ(maxRow, 2);
    EXPECT_EQ(Picture(), (std::vector<std::string>{"abc..", "def..", "....."}));
    ASSERT_TRUE(UndoStep(changed));
    EXPECT_EQ(Picture(), (std::vector<std::string>{"abc", "def"}));
    EXPECT_EQ(Cell(3, 0), 7);
    EXPECT_FALSE(WorldHasUnsavedChanges()) << "back to the state loaded";
    ASSERT_TRUE(RedoStep(changed));
    ASSERT_TRUE(RedoStep(changed));
    EXPECT_EQ(Picture(), (std::vector<std::string>{"ab"}));
}

// Growing where the grid is empty already changes no cell, and is a step all the same.
TEST(Resize, ASizeChangeAloneIsAStep) {
    Level(3, 3);
    for (int c = 0; c < GridSide; ++c) Cell(c, 4) = 255;
    ClearHistory();
    ResizeWorld(3, 4);
    EXPECT_EQ(UndoSteps(), 1u);
    EXPECT_TRUE(WorldHasUnsavedChanges());
    ResizeWorld(3, 4);
    EXPECT_EQ(UndoSteps(), 1u) << "the same size is no step";
    MarkWorldSaved();
    EXPECT_FALSE(WorldHasUnsavedChanges());
    ChangedCells changed{};
    ASSERT_TRUE(UndoStep(changed));
    EXPECT_EQ(maxRow, 3);
    EXPECT_EQ(changed.firstRow, 4);
    EXPECT_EQ(changed.lastRow, 4);
    EXPECT_TRUE(WorldHasUnsavedChanges());
}

TEST(Resize, TheViewStaysWithinASmallerLevel) {
    Level(100, 100);
    viewX = 80;
    viewY = 85;
    ResizeWorld(50, 20);
    EXPECT_EQ(viewX, 35);
    EXPECT_EQ(viewY, 9);
    ResizeWorld(5, 5);
    EXPECT_EQ(viewX, 0);
    EXPECT_EQ(viewY, 0);
}

//-----------------------------------------------------------------------------
// Eraser
//-----------------------------------------------------------------------------

TEST(Eraser, TheBrushIsOneEmptyCell) {
    SetBrush(3, 2, {1, 2, 3, 4, 5, 6});
    EraserAction();
    EXPECT_EQ(brushWidth, 1);
    EXPECT_EQ(brushHeight, 1);
    EXPECT_EQ(Brush[0], 255);
}

//-----------------------------------------------------------------------------
// Overview
//-----------------------------------------------------------------------------

TEST(Overview, TheLevelIsCentredInWholePixelsACellOrAFraction) {
    struct {
        int16_t maxCol, maxRow;
        int16_t x, y, width, height;
    } const cases[] = {
        {15, 11, 8, 6, 240, 180},      // the window's own size: 15 pixels a cell
        {0, 0, 120, 88, 16, 16},       // one cell: at most a cell's 16 pixels
        {39, 29, 8, 6, 240, 180},      // 6 pixels a cell
        {47, 47, 56, 24, 144, 144},    // 3 pixels a cell: 188 / 48
        {251, 0, 2, 95, 252, 1},       // not in the grid, but in the sums: one pixel a cell
        {240, 185, 7, 3, 241, 186},    // one pixel a cell
        {240, 240, 34, 2, 188, 188},   // more rows than pixels: a fraction
        {100, 240, 89, 2, 78, 188},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxCol << " x " << c.maxRow);
        const OverviewPlace at = OverviewPlaceOf(c.maxCol, c.maxRow);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
        EXPECT_EQ(at.width, c.width);
        EXPECT_EQ(at.height, c.height);
        // The frame around it stays in the window.
        EXPECT_GE(at.x, 1);
        EXPECT_GE(at.y, 1);
        EXPECT_LE(at.x + at.width, 255);
        EXPECT_LE(at.y + at.height, 191);
    }
}

namespace {
Button pool[60];
}  // namespace

class OverviewScreen : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MouseReset());
        SetGraphicsMode();
        InitButtons(60, pool);
        tilesButton = AddTextButton("Tiles", 8, 4, 266, 45, ToggleTilePicker);
        Move(300, 190, 0);
    }
    void TearDown() override {
        MouseRemoveHandler();
        SetTextMode();
    }
    static uint8_t Pixel(int x, int y) { return VideoMemory()[y * 320 + x]; }
};

// Tiles drawn scaled from four pixels a cell, average colours below; empty cells black;
// the level's frame light grey on dark grey; the view's rectangle white.
TEST_F(OverviewScreen, ShowsTilesScaledTheLevelsEdgeAndTheView) {
    Level(39, 29);   // 6 pixels a cell from (8, 6)
    for (int n = 0; n < EditorSheetTiles; ++n) std::memset(sheetStore + n * 256, 100 + n, 256);
    sheetStore[4 * 256 + 13 * 16 + 13] = 7;   // tile 4's texel (13, 13), which its last pixel shows
    Cell(0, 0) = 3;
    Cell(39, 29) = 4;
    viewX = 10;
    viewY = 5;
    DrawOverview();
    EXPECT_EQ(Pixel(8, 6), 103);
    EXPECT_EQ(Pixel(13, 11), 103);
    EXPECT_EQ(Pixel(14, 11), 0) << "an empty cell";
    EXPECT_EQ(Pixel(242, 180), 104);
    EXPECT_EQ(Pixel(247, 185), 7) << "the tile scaled, texel by texel";
    EXPECT_EQ(Pixel(7, 100), 7) << "the level's edge";
    EXPECT_EQ(Pixel(248, 100), 7);
    EXPECT_EQ(Pixel(100, 5), 7);
    EXPECT_EQ(Pixel(100, 186), 7);
    EXPECT_EQ(Pixel(2, 2), 8) << "beyond the level";
    EXPECT_EQ(Pixel(252, 189), 8);
    // The view: cells 10..25 and 5..16.
    EXPECT_EQ(Pixel(68, 50), 15);
    EXPECT_EQ(Pixel(163, 50), 15);
    EXPECT_EQ(Pixel(100, 36), 15);
    EXPECT_EQ(Pixel(100, 107), 15);
    EXPECT_EQ(Pixel(100, 108), 0);
    EXPECT_EQ(Pixel(300, 190), 0) << "nothing beyond the map window";
}

TEST_F(OverviewScreen, SmallCellsTakeTheNearestColourToTheirTilesAverage) {
    Level(47, 47);   // 3 pixels a cell from (56, 24)
    for (int k = 0; k < 256; ++k) {   // every colour its own
        paletteStore[3 * k] = uint8_t(k & 63);
        paletteStore[3 * k + 1] = uint8_t((k >> 6) * 20);
        paletteStore[3 * k + 2] = 0;
    }
    for (int n = 0; n < EditorSheetTiles; ++n)
        for (int t = 0; t < 256; ++t) sheetStore[n * 256 + t] = uint8_t(t < 128 ? 2 : 4);   // halves of colours 2 and 4
    Cell(1, 1) = 5;
    viewX = viewY = 20;   // the view's rectangle away from the cells looked at
    DrawOverview();
    EXPECT_EQ(Pixel(59, 27), 3) << "the average of colours 2 and 4";
    EXPECT_EQ(Pixel(61, 29), 3);
    EXPECT_EQ(Pixel(62, 27), 0);
}

//-----------------------------------------------------------------------------
// Key help
//-----------------------------------------------------------------------------

namespace {
std::string SourceFile(const std::string& path) {
    std::ifstream in(std::string(VW_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

// Each line of the box is a row of the README's table of keys and an entry of the manual
// page's KEYS AND WHEEL, word for word, and neither lists a key the box does not.
TEST(KeyHelp, TheReadmeAndTheManualPageListTheSameLines) {
    const std::string readme = SourceFile("README.md");
    const std::string manual = SourceFile("packaging/man/vektorwhirl-editor.6.in");
    const size_t table = readme.find("| key or mouse | in the editor (F1 shows this list) |\n|---|---|\n");
    ASSERT_NE(table, std::string::npos);
    const size_t end = readme.find("\n\n", table);
    const std::string readmeTable = readme.substr(table, end - table);
    const size_t section = manual.find(".SH KEYS AND WHEEL");
    ASSERT_NE(section, std::string::npos);
    const std::string manualKeys = manual.substr(section, manual.find(".PP", section) - section);
    size_t readmeRows = 0, manualEntries = 0;
    for (size_t at = readmeTable.find("\n| "); at != std::string::npos; at = readmeTable.find("\n| ", at + 1)) ++readmeRows;
    for (size_t at = manualKeys.find(".TP\n"); at != std::string::npos; at = manualKeys.find(".TP\n", at + 1)) ++manualEntries;
    for (const KeyHelpLine& line : KeyHelp) {
        SCOPED_TRACE(std::string(line.keys));
        const std::string row = "\n| " + std::string(line.keys) + " | " + std::string(line.does) + " |";
        const std::string entry = ".TP\n.B " + std::string(line.keys) + "\n" + std::string(line.does) + "\n";
        EXPECT_NE(readmeTable.find(row), std::string::npos) << "README row" << row;
        EXPECT_NE(manualKeys.find(entry), std::string::npos) << "manual page entry\n" << entry;
    }
    EXPECT_EQ(readmeRows, KeyHelp.size());
    EXPECT_EQ(manualEntries, KeyHelp.size());
}
