// tests/assets/data_test.cpp -- the bundled data files, read as the game and the editor
// read them: sizes, tile counts, the tiles the code draws, the levels, the palette and the
// key mapping file.
#include "tests/assets/data_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace {

//-----------------------------------------------------------------------------
// Sizes and tile counts
//-----------------------------------------------------------------------------

struct FileCase {
    const char* name;
    // A file size that is not a multiple of this fails the remainder check, so a tile or palette
    // cut short is caught.
    size_t unit;        // the file is a whole number of these
    // Both bounds are inclusive; equal bounds, as for the palette, fix the size exactly.
    size_t minUnits;
    size_t maxUnits;
};
// Each sheet's minimum is one more than the highest tile listed for it in UsedTileCases: tile 40
// of VK_WEAP.TIL needs 41 tiles of 256 bytes, tile 3 of VK_BACK.TIL needs 4.
const FileCase FileCases[] = {
    {"VEKTRO.PAL", 768, 1, 1},
    {"VK_SHIP.TIL", 256, 2, 255},
    {"VK_WEAP.TIL", 256, 41, 255},
    {"VK_PUps.TIL", 256, 7, 255},
    {"VK_BACK.TIL", 256, 4, 81},
};

TEST(DataFiles, ExistWithWholeRecordsAndEnoughTiles) {
    for (const FileCase& c : FileCases) {
        SCOPED_TRACE(c.name);
        const Bytes data = ReadData(c.name);
        // The emptiness check has to come first: ReadData gives an empty vector for a file it
        // cannot open, and 0 % unit is 0, so the remainder check alone would pass.
        ASSERT_FALSE(data.empty()) << "missing or empty";
        EXPECT_EQ(data.size() % c.unit, 0u);
        EXPECT_GE(data.size() / c.unit, c.minUnits);
        EXPECT_LE(data.size() / c.unit, c.maxUnits);
    }
}

//-----------------------------------------------------------------------------
// Tiles the game draws
//-----------------------------------------------------------------------------

struct UsedTiles {
    const char* sheet;
    // Zero-based tile numbers; tile n occupies bytes n * 256 to n * 256 + 255 of the sheet.
    std::vector<int> tiles;
};
// A tile added here may also need a higher minimum in FileCases.
const UsedTiles UsedTileCases[] = {
    {"VK_SHIP.TIL", {0, 1}},                                   // player and ships 1, 3, turret; ship 2
    {"VK_WEAP.TIL", {0, 3, 24, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40}},   // shot, missile, explosion
    {"VK_PUps.TIL", {0, 1, 2, 3, 4, 5, 6}},                    // the seven kinds
    {"VK_BACK.TIL", {0, 1, 3}},                                // empty first cell; help wallpapers
};

TEST(DataFiles, EveryTileTheGameDrawsIsThereAndNotBlank) {
    for (const UsedTiles& c : UsedTileCases) {
        const Bytes sheet = ReadData(c.sheet);
        for (int tile : c.tiles) {
            SCOPED_TRACE(testing::Message() << c.sheet << " tile " << tile);
            // TileIsBlank indexes the sheet without a bounds check, so this has to be fatal. A
            // sheet that could not be read holds 0 tiles and stops here too.
            ASSERT_LT(size_t(tile), sheet.size() / 256);
            EXPECT_FALSE(TileIsBlank(sheet, tile));
        }
    }
}

TEST(DataFiles, SpritesStayWithinTheirTurningCircle) {
    // Sprites turn about pixel (8, 8) inside a square of 17 x 17 screen pixels, so a pixel
    // further than 8 from the centre would be cut off at some headings.
    const char* sheets[] = {"VK_SHIP.TIL", "VK_WEAP.TIL", "VK_PUps.TIL"};
    for (const char* name : sheets) {
        const Bytes sheet = ReadData(name);
        for (size_t t = 0; t < sheet.size() / 256; ++t) {
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    // Colour 0 counts as no pixel, the same rule TileIsBlank uses.
                    if (sheet[t * 256 + size_t(y * 16 + x)] == 0) continue;
                    SCOPED_TRACE(testing::Message() << name << " tile " << t << " pixel " << x << "," << y);
                    // The centre is not in the middle of the 0..15 range, so the sides differ: in
                    // column 0 only (0, 8) may be painted, as 64 + 0 = 64, while (15, 8) gives
                    // just 49. The corner (15, 15) gives 49 + 49 = 98 and must stay empty.
                    EXPECT_LE((x - 8) * (x - 8) + (y - 8) * (y - 8), 64);
                }
            }
        }
    }
}

//-----------------------------------------------------------------------------
// Levels
//-----------------------------------------------------------------------------

const char* const LevelNames[] = {"VEKTRO00.LEV", "VEKTRO01.LEV"};

TEST(Levels, ParseWithinTheEditorsGridAndUseOnlyDrawnTiles) {
    const Bytes sheet = ReadData("VK_BACK.TIL");
    const long tileCount = long(sheet.size() / 256);
    for (const char* name : LevelNames) {
        SCOPED_TRACE(name);
        const Level level = ReadLevel(ReadData(name));
        // ReadLevel leaves wellFormed false on every early return, so past this point cells holds
        // exactly (w + 1) * (h + 1) numbers.
        ASSERT_TRUE(level.wellFormed);
        EXPECT_EQ(level.names[0], "VEKTRO.PAL");
        EXPECT_EQ(level.names[1], "VK_BACK.TIL");
        EXPECT_EQ(level.names[2], "VK_DATA.DAT");
        EXPECT_LE(level.w, 240);
        EXPECT_LE(level.h, 240);
        // A set, so that a tile repeated over the map is examined once.
        std::set<long> used;
        for (long cell : level.cells) {
            // 255 marks an empty cell and is no tile number; it is therefore kept out of the used
            // set below.
            EXPECT_TRUE(cell == 255 || (cell >= 0 && cell < tileCount)) << cell;
            if (cell != 255) used.insert(cell);
        }
        for (long tile : used) {
            // The range check above does not end the test, so a number past the end of the sheet
            // can still get here; it must not reach TileIsBlank.
            if (tile < tileCount) {
                EXPECT_FALSE(TileIsBlank(sheet, int(tile))) << "tile " << tile;
            }
        }
    }
}

TEST(Levels, FollowTheWritersLayout) {
    // CR LF everywhere; "W H"; then one line per row of four-character right-aligned values.
    for (const char* name : LevelNames) {
        SCOPED_TRACE(name);
        const Bytes data = ReadData(name);
        const Level level = ReadLevel(data);
        ASSERT_TRUE(level.wellFormed);
        std::vector<std::string> lines;
        std::string line;
        for (size_t i = 0; i < data.size(); ++i) {
            if (data[i] == '\n') {
                // The i > 0 test keeps data[i - 1] inside the buffer when the file opens with a
                // line feed.
                ASSERT_TRUE(i > 0 && data[i - 1] == '\r') << "bare line feed at byte " << i;
                lines.push_back(line);
                line.clear();
            } else if (data[i] != '\r') {
                line.push_back(char(data[i]));
            }
        }
        // Lines are stored only at a line feed, so characters left over here belong to an
        // unfinished last line.
        ASSERT_TRUE(line.empty()) << "the last line has no line end";
        // Three name lines and the size line make 4, then h + 1 rows, because w and h are the
        // highest column and row numbers and not counts. With h = 2 that is 7 lines.
        ASSERT_EQ(lines.size(), size_t(4 + level.h + 1));
        EXPECT_EQ(lines[3], std::to_string(level.w) + " " + std::to_string(level.h));
        for (long r = 0; r <= level.h; ++r) {
            std::string expected;
            for (long c = 0; c <= level.w; ++c) {
                char field[8];
                // Values are padded on the left to four characters with no separator: 48 becomes
                // two blanks and "48", 255 one blank and "255". Cells are stored row by row, so
                // with w = 2 the cell in row 1, column 1 is number 1 * 3 + 1 = 4.
                std::snprintf(field, sizeof field, "%4ld", level.cells[size_t(r * (level.w + 1) + c)]);
                expected += field;
            }
            EXPECT_EQ(lines[size_t(4 + r)], expected) << "row " << r;
        }
    }
}

TEST(Levels, FillEveryCellAndDifferFromEachOther) {
    // No empty cells: an empty cell at the start of a screen row would show tile 0 there
    // and black beside it.
    const Level zero = ReadLevel(ReadData(LevelNames[0]));
    const Level one = ReadLevel(ReadData(LevelNames[1]));
    // Pointers in the list avoid copying both levels.
    for (const Level* level : {&zero, &one}) {
        EXPECT_EQ(std::count(level->cells.begin(), level->cells.end(), 255L), 0);
    }
    // Only the cells are compared, since both levels must carry the same three names.
    EXPECT_NE(zero.cells, one.cells);
}

TEST(Levels, StartOnALandingPadInsideTheStation) {
    // The player drops in at map pixel (0, 0), the corner shared by cells (0, 0), (W, 0),
    // (0, H) and (W, H): the four quarters of the landing pad, tiles 48..51.
    for (const char* name : LevelNames) {
        SCOPED_TRACE(name);
        const Level level = ReadLevel(ReadData(name));
        ASSERT_TRUE(level.wellFormed);
        // Valid for c from 0 to w and r from 0 to h; the row stride is w + 1.
        auto cell = [&](long c, long r) { return level.cells[size_t(r * (level.w + 1) + c)]; };
        // The map wraps, so the last row lies above row 0 and the last column left of column 0: 48
        // is the upper left quarter, 49 upper right, 50 lower left and 51 lower right. With w = h
        // = 3 these are cells number 15, 12, 3 and 0.
        EXPECT_EQ(cell(level.w, level.h), 48);
        EXPECT_EQ(cell(0, level.h), 49);
        EXPECT_EQ(cell(level.w, 0), 50);
        EXPECT_EQ(cell(0, 0), 51);
    }
}

//-----------------------------------------------------------------------------
// Palette
//-----------------------------------------------------------------------------

int Component(const Bytes& palette, int colour, int c) { return palette[size_t(colour * 3 + c)]; }

TEST(Palette, HoldsTheSixteenPcColoursFirst) {
    struct Rgb { int r, g, b; };
    const Rgb pc[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    const Bytes palette = ReadData("VEKTRO.PAL");
    // Component does not check its index, so the size must be certain before any colour is read.
    ASSERT_EQ(palette.size(), 768u);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(testing::Message() << "colour " << i);
        EXPECT_EQ(Component(palette, i, 0), pc[i].r);
        EXPECT_EQ(Component(palette, i, 1), pc[i].g);
        EXPECT_EQ(Component(palette, i, 2), pc[i].b);
    }
    // This covers all 256 colours: palette components are six-bit values, 0 to 63, as the VGA
    // takes them.
    for (uint8_t v : palette) EXPECT_LE(v, 63);
}

// Whole-number weights 3, 6 and 1 add up to 10, so comparisons are exact: colour 7 at 42, 42, 42
// gives 420 and white at 63, 63, 63 gives 630.
int Brightness(const Bytes& palette, int colour) {
    return 3 * Component(palette, colour, 0) + 6 * Component(palette, colour, 1) + Component(palette, colour, 2);
}

TEST(Palette, ExhaustColoursRunFromHotToCool) {
    const Bytes palette = ReadData("VEKTRO.PAL");
    // Nine comparisons cover the ten colours 32 to 41. Each must be strictly brighter than the
    // next, so two equal neighbours fail.
    for (int i = 32; i < 41; ++i) {
        SCOPED_TRACE(testing::Message() << "colour " << i);
        EXPECT_GT(Brightness(palette, i), Brightness(palette, i + 1));
    }
}

TEST(Palette, CyclingRunsChangeAndTheMapUsesEveryRun) {
    struct Run { int first, last; };
    // Both ends of a run are inclusive; together the five runs cover 224 to 251 without a gap.
    const Run runs[] = {{224, 231}, {232, 239}, {240, 243}, {244, 247}, {248, 251}};
    const Bytes palette = ReadData("VEKTRO.PAL");
    const Bytes sheet = ReadData("VK_BACK.TIL");
    // Each colour number found anywhere in the sheet, so the lookup per run needs no further scan
    // of the tiles.
    const std::set<uint8_t> used(sheet.begin(), sheet.end());
    for (const Run& run : runs) {
        SCOPED_TRACE(testing::Message() << "run " << run.first << ".." << run.last);
        std::set<int> shades;
        bool painted = false;
        for (int c = run.first; c <= run.last; ++c) {
            // Colours are told apart by brightness alone, so two different colours of equal
            // brightness count as one shade.
            shades.insert(Brightness(palette, c));
            painted = painted || used.count(uint8_t(c));
        }
        EXPECT_GE(shades.size(), 2u) << "a run of one colour shows no movement";
        EXPECT_TRUE(painted) << "no map tile uses the run";
    }
}

TEST(Palette, ColourTwentyThreeMakesAVisibleBandOnEveryMapTile) {
    // The editor's selection outline exclusive-ors colour 23 into the outline pixels of the
    // cells it runs along: the outermost pixels of the tiles.
    const Bytes palette = ReadData("VEKTRO.PAL");
    const Bytes sheet = ReadData("VK_BACK.TIL");
    for (size_t t = 0; t < sheet.size() / 256; ++t) {
        SCOPED_TRACE(testing::Message() << "tile " << t);
        int visible = 0, edge = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Only the outer ring is measured: 4 * 16 - 4 = 60 pixels a tile.
                if (x != 0 && x != 15 && y != 0 && y != 15) continue;
                const int c = sheet[t * 256 + size_t(y * 16 + x)];
                int difference = 0;
                for (int k = 0; k < 3; ++k) {
                    // The largest change in any one component decides, so a strong change in blue
                    // alone is enough. The exclusive-or of a byte with 23 stays within 0..255, so
                    // the second lookup is in range as well.
                    difference = std::max(difference, std::abs(Component(palette, c, k) - Component(palette, c ^ 23, k)));
                }
                ++edge;
                visible += difference >= 12;
            }
        }
        // At least nine tenths, kept in integers: with 60 edge pixels, visible * 10 must reach
        // 540, so at most 6 may change too little.
        EXPECT_GE(visible * 10, edge * 9);
    }
}

TEST(Palette, HelpWallpapersStayDarkerThanTheTextAndItsShadow) {
    // Tiles 1 and 3 lie behind white (15) text with a light grey (7) shadow.
    const Bytes palette = ReadData("VEKTRO.PAL");
    const Bytes sheet = ReadData("VK_BACK.TIL");
    for (int tile : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "tile " << tile);
        for (int i = 0; i < 256; ++i) {
            const int c = sheet[size_t(tile * 256 + i)];
            // The shadow is the darker of the two text colours, so this bound covers the white
            // text too. With colour 7 at 420, a wallpaper colour may reach 210.
            EXPECT_LE(Brightness(palette, c) * 2, Brightness(palette, 7)) << "colour " << c;
        }
    }
}

//-----------------------------------------------------------------------------
// Key mapping file
//-----------------------------------------------------------------------------

// The [KeyboardMapping] section's assignments, normalised as the game's INI reader does:
// blanks go, ";" starts a comment, key names in upper case.
std::map<std::string, std::string> KeyboardMapping(const Bytes& data, bool& onlyCrLf) {
    std::map<std::string, std::string> keys;
    onlyCrLf = true;
    std::string line;
    bool inSection = false;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\n') {
            // Once false it stays false. The line itself was already handled at its carriage
            // return, so the line feed is only checked and dropped.
            onlyCrLf = onlyCrLf && i > 0 && data[i - 1] == '\r';
            continue;
        }
        if (data[i] != '\r') {
            line.push_back(char(data[i]));
            continue;
        }
        std::string stripped;
        // The text "KeyThrust = 72 ; up" comes out as "KeyThrust=72". Only the space character is
        // removed; a tab would stay.
        for (char c : line) {
            if (c == ';') break;
            if (c != ' ') stripped.push_back(c);
        }
        // Cleared before the continue below, or a skipped line would run into the next one.
        line.clear();
        if (stripped == "[KeyboardMapping]") inSection = true;
        else if (!stripped.empty() && stripped[0] == '[') inSection = false;
        // The last equals sign splits the line, so "A=B=5" gives the key "A=B" and the value "5".
        const size_t equals = stripped.rfind('=');
        if (!inSection || equals == std::string::npos) continue;
        std::string key = stripped.substr(0, equals);
        // The cast matters: toupper is undefined for a negative char.
        for (char& c : key) c = char(std::toupper(uint8_t(c)));
        // A key assigned twice keeps its last value.
        keys[key] = stripped.substr(equals + 1);
    }
    // Text after the last carriage return has no line end; it is not read as an assignment either.
    onlyCrLf = onlyCrLf && line.empty();
    return keys;
}

TEST(KeyMapping, MatchesTheHelpPageWithAQuitKeyThatIsNotEsc) {
    struct KeyCase { const char* key; int code; };
    const KeyCase expected[] = {
        {"KEYTURNLEFT", 75}, {"KEYTURNRIGHT", 77}, {"KEYTHRUST", 72}, {"KEYSHOOT", 57},
        {"KEYMISSLE", 28},   {"KEYJUMP", 36},      {"KEYAUTOSTOP", 30}, {"KEYLASER", 38},
    };
    bool onlyCrLf = false;
    const std::map<std::string, std::string> keys = KeyboardMapping(ReadData("VEKTRO.INI"), onlyCrLf);
    EXPECT_TRUE(onlyCrLf) << "every line must end with CR LF";
    // The eight controls below plus KEYQUIT, so a surplus key fails as well as a lost one.
    EXPECT_EQ(keys.size(), 9u);
    std::set<int> codes;
    for (const KeyCase& c : expected) {
        SCOPED_TRACE(c.key);
        // Fatal, because at() throws on a key that is not there.
        ASSERT_TRUE(keys.count(c.key));
        // Compared as text, so a value such as "075" fails where 75 is expected.
        EXPECT_EQ(keys.at(c.key), std::to_string(c.code));
        codes.insert(c.code);
    }
    ASSERT_TRUE(keys.count("KEYQUIT"));
    const int quit = std::atoi(keys.at("KEYQUIT").c_str());
    // atoi gives 0 for text without a number and ignores what follows the digits; turning the
    // result back into text exposes both, as "45x" gives "45".
    EXPECT_EQ(keys.at("KEYQUIT"), std::to_string(quit));
    EXPECT_NE(quit, 1) << "Esc leaves the help pages, so it would quit the game at once";
    EXPECT_GT(quit, 1);
    EXPECT_LT(quit, 128);
    EXPECT_FALSE(codes.count(quit)) << "the quit key doubles as a control";
}

}  // namespace
