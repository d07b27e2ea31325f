// tests/game/game_e2e_test.cpp -- VEKTRO run as a user runs it, on the headless machine:
// the command line, the loaders' messages and limits, the banners and the frame-rate line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/fixture.h"

namespace {

const std::string Rule = [] {
    std::string r;
    for (int i = 0; i < 80; ++i)
        r += "\u2500";
    return r;
}();
const std::string Opening = Rule + " Vektorwhirl Version 0.88\u00df\n" + Rule;
const std::string Closing = Rule + " Vektorwhirl Version 0.88\u00df\n" + Rule + "\n" +
                            "Type \"VEKTRO -H\" for player info\n";

// What the game wrote after its opening banner (which every run shows first).
std::string AfterOpening(const std::string& output) {
    EXPECT_EQ(output.substr(0, Opening.size()), Opening);
    return output.substr(std::min(output.size(), Opening.size()));
}

struct GameDir {
    std::string path = MakeTempDir("game");
    GameDir() { WriteFixture(path); }
    ~GameDir() { RemoveTree(path); }
};

// Runs VEKTRO with a script that holds the quit key (Q) after a while.
ProgramRun RunGame(const std::string& dir, const std::vector<std::string>& args,
                   const std::string& script = "40 down 16\n") {
    WriteFile(dir + "/script.txt", script);
    return RunProgram(VEKTRO_PATH, args, dir, {{"VW_SCRIPT", dir + "/script.txt"}});
}

struct CommandLineCase {
    std::vector<std::string> args;
    std::string expected;   // everything after the opening banner
};

}  // namespace

TEST(GameCommandLine, MessagesAndLevelFileNames) {
    const std::string missing5 = "Loading bitmaps: Successful!\nLoading map: Cannot find file: VEKTRO05.LEV\n";
    const CommandLineCase cases[] = {
        {{"5"}, "Starting on level 5.\n" + missing5},
        {{"007"}, "Starting on level 007.\nLoading bitmaps: Successful!\nLoading map: Cannot find file: VEKTRO07.LEV\n"},
        {{"+7"}, "Starting on level +7.\nLoading bitmaps: Successful!\nLoading map: Cannot find file: VEKTRO07.LEV\n"},
        {{"$C"}, "Starting on level $C.\nLoading bitmaps: Successful!\nLoading map: Cannot find file: VEKTRO12.LEV\n"},
        {{"123"}, "Starting on level 123.\nLoading bitmaps: Successful!\nLoading map: Cannot find file: VEKTRO123.LEV\n"},
        {{"-5"}, "Unrecognized flag: -5\n"},
        {{"-"}, "Unrecognized flag: -\n"},
        {{"/"}, "Unrecognized flag: /\n"},
        {{"-x"}, "Unrecognized flag: -x\n"},
        {{"abc"}, "Invalid level number: abc\n"},
        {{"12abc"}, "Invalid level number: 12abc\n"},
        {{"70000"}, "Invalid level number: 70000\n"},
        {{"3", "8"}, "Starting on level 3.\nStarting on level 8.\nLoading bitmaps: Successful!\n"
                     "Loading map: Cannot find file: VEKTRO08.LEV\n"},
        {{"-R", "/j", "5"}, "RapidFire enabled!\nZylen Velocity bar enabled!\nStarting on level 5.\n" + missing5},
        {{"-Rapid", "5"}, "RapidFire enabled!\nStarting on level 5.\n" + missing5},
        {{"/h", "5"}, "Displaying help screen!\nStarting on level 5.\n" + missing5},
        {{"5", "abc"}, "Starting on level 5.\nInvalid level number: abc\n"},
        {{"-R", "-q", "5"}, "RapidFire enabled!\nUnrecognized flag: -q\n"},
    };
    GameDir dir;
    for (const CommandLineCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        const ProgramRun run = RunGame(dir.path, c.args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(AfterOpening(run.output), c.expected);
    }
}

TEST(GameRun, PlaysAndQuitsWithBannersAndFrameRate) {
    GameDir dir;
    const ProgramRun run = RunGame(dir.path, {}, "2400 down 16\n");
    EXPECT_EQ(run.exitCode, 0);
    const std::string start = Opening + "Loading bitmaps: Successful!\nLoading map: Successful!\n";
    ASSERT_EQ(run.output.substr(0, start.size()), start);
    const std::string rest = run.output.substr(start.size());
    ASSERT_EQ(rest.substr(0, Closing.size()), Closing) << rest;
    // 600 frames of 4 ticks, the first one a single tick.
    EXPECT_EQ(rest.substr(Closing.size()), "\nAverage Frames Per Second: 60.08\n\n");
}

TEST(GameRun, QuitHeldFromTheStartRunsNoFrame) {
    GameDir dir;
    const ProgramRun run = RunGame(dir.path, {}, "1 down 16\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(AfterOpening(run.output), "Loading bitmaps: Successful!\nLoading map: Successful!\n" + Closing);
}

TEST(GameRun, WindowCloseEndsThroughNormalShutdown) {
    GameDir dir;
    const ProgramRun run = RunGame(dir.path, {"-H"}, "100 close\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find(Closing), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Vektorwhirl command line syntax: \n  VEKTRO [LevelNumber] [-R] [-J]\n\n"
                              "LevelNumber - Specifies the level (0-1)\n -R         - Enables rapid fire (Cheating!)\n"
                              " -J         - Enables the Zylen velocity bar mode\n -H         - Display this screen\n"),
              std::string::npos)
        << run.output;
}

TEST(GameRun, CtrlCEndsThroughNormalShutdown) {
    GameDir dir;
    WriteFile(dir.path + "/script.txt", "");
    const ProgramRun run = RunProgram(VEKTRO_PATH, {}, dir.path,
                                      {{"VW_SCRIPT", dir.path + "/script.txt"}, {"VW_TICK_LIMIT", "0"}}, "", 60, 500);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find(Closing + "\nAverage Frames Per Second: "), std::string::npos) << run.output;
}

TEST(GameRun, CapturesTheGraphicsScreen) {
    GameDir dir;
    const ProgramRun run = RunGame(dir.path, {}, "20 capture shot.png\n40 down 16\n");
    EXPECT_EQ(run.exitCode, 0);
    IndexedImage image;
    ASSERT_TRUE(ReadIndexedPng(dir.path + "/shot.png", image));
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 200);
    EXPECT_EQ(image.palette.size(), 768u);
    // Colour 1 of the fixture palette is (1, 0, 62) in DAC units.
    EXPECT_EQ(image.palette[3], (1 * 255 + 31) / 63);
    EXPECT_EQ(image.palette[5], (62 * 255 + 31) / 63);
}

// A level whose palette file is missing is shown in the standard VGA colours; a short
// palette file gives its own colours and leaves the rest standard.
TEST(GameRun, MissingOrShortPaletteFallsBackToTheStandardColours) {
    for (const int paletteBytes : {-1, 3}) {
        SCOPED_TRACE(paletteBytes);
        GameDir dir;
        if (paletteBytes < 0)
            std::remove((dir.path + "/VEKTRO.PAL").c_str());
        else
            WriteFile(dir.path + "/VEKTRO.PAL", std::string(size_t(paletteBytes), char(63)));
        const ProgramRun run = RunGame(dir.path, {}, "20 capture shot.png\n40 down 16\n");
        EXPECT_EQ(run.exitCode, 0);
        IndexedImage image;
        ASSERT_TRUE(ReadIndexedPng(dir.path + "/shot.png", image));
        ASSERT_EQ(image.palette.size(), 768u);
        const int white = paletteBytes < 0 ? 0 : 255;   // colour 0: black, or white from the file
        EXPECT_EQ(image.palette[0], white);
        EXPECT_EQ(image.palette[3 * 1 + 2], 170);        // colour 1: the standard blue
        EXPECT_EQ(image.palette[3 * 15 + 0], 255);       // colour 15: white
    }
}

//-----------------------------------------------------------------------------
// Loader messages and limits
//-----------------------------------------------------------------------------

struct FileCase {
    const char* name;       // file to write (or remove when contents is null)
    const char* contents;
    std::string expected;   // the output after "Loading bitmaps: "
};

TEST(GameLoaders, MessagesOfMissingAndBadFiles) {
    const std::string ok = "Successful!\nLoading map: ";
    const FileCase cases[] = {
        {"VK_WEAP.TIL", nullptr, "Cannot find file: VK_WEAP.TIL\n"},
        {"VK_SHIP.TIL", nullptr, "Cannot find file: VK_SHIP.TIL\n"},
        {"VK_PUps.TIL", "", "Out of memory error loading VK_PUps.TIL\nTryed to allocate 0 bytes\n"},
        {"VK_BACK.TIL", nullptr, ok + "Cannot find file: VK_BACK.TIL\n"},
        {"VEKTRO00.LEV", nullptr, ok + "Cannot find file: VEKTRO00.LEV\n"},
        {"VEKTRO00.LEV", "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n3 1023\r\n",
         ok + "Map heights greater than 1024 tall are not supported!\n"},
        {"VEKTRO00.LEV", "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n-1 3\r\n",
         ok + "Could not allocate 0 bytes of memory to hold the map!\n"
              "VEKTRO00.LEV: the map has no cells (sizes -1 3; the smallest map, 0 0, has one cell)\n"},
        {"VEKTRO00.LEV", "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n4 -1\r\n",
         ok + "Could not allocate 0 bytes of memory to hold the map!\n"
              "VEKTRO00.LEV: the map has no cells (sizes 4 -1; the smallest map, 0 0, has one cell)\n"},
        {"VEKTRO00.LEV", "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n-1 -1\r\n",
         ok + "Could not allocate 0 bytes of memory to hold the map!\n"
              "VEKTRO00.LEV: the map has no cells (sizes -1 -1; the smallest map, 0 0, has one cell)\n"},
        {"VEKTRO00.LEV", "VEKTRO.PAL\r\n\r\nX\r\n0 0\r\n 255\r\n",
         ok + "Cannot find file: \nVEKTRO00.LEV: its second line, the name of the tile sheet, is empty\n"},
        {"VEKTRO00.LEV", "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n-3 4\r\n", ok + "Map sizes below zero are not supported!\n"},
        {"VEKTRO00.LEV", "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n4 -7\r\n", ok + "Map sizes below zero are not supported!\n"},
        {"VEKTRO00.LEV", "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n255 255\r\n",
         ok + "Maps larger than 65535 cells are not supported!\n"},
        {"VEKTRO00.LEV", "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n32767 0\r\n", ok + "Map sizes below zero are not supported!\n"},
        {"VEKTRO00.LEV", "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n65534 0\r\n", ok + "Map sizes below zero are not supported!\n"},
        {"VEKTRO00.LEV", "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n300 217\r\n",
         ok + "Maps larger than 65535 cells are not supported!\n"},
        {"VEKTRO00.LEV", "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n1000 700\r\n",
         ok + "Maps larger than 65535 cells are not supported!\n"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.contents ? c.contents : "(missing)"));
        GameDir dir;
        if (c.contents)
            WriteFile(dir.path + "/" + c.name, c.contents);
        else
            std::remove((dir.path + "/" + c.name).c_str());
        const ProgramRun run = RunGame(dir.path, {});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(AfterOpening(run.output), "Loading bitmaps: " + c.expected);
    }
}

// Files that are no level at all (sparse, all zero bytes) say so with the level's name.
TEST(GameLoaders, FilesThatAreNoLevelAreNamed) {
    struct SizeCase {
        off_t bytes;
        std::string expected;   // the output after "Loading map: "
    };
    const SizeCase cases[] = {
        {off_t(2) << 30, "VEKTRO05.LEV: level files larger than 64 MB (67108864 bytes) are not supported!\n"},
        {(off_t(64) << 20) + 1, "VEKTRO05.LEV: level files larger than 64 MB (67108864 bytes) are not supported!\n"},
        {off_t(1) << 20, "Cannot find file: \nVEKTRO05.LEV: its second line, the name of the tile sheet, is empty\n"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        GameDir dir;
        const std::string level = dir.path + "/VEKTRO05.LEV";
        WriteFile(level, "");
        ASSERT_EQ(truncate(level.c_str(), c.bytes), 0);
        const ProgramRun run = RunGame(dir.path, {"5"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(AfterOpening(run.output), "Starting on level 5.\nLoading bitmaps: Successful!\nLoading map: " + c.expected);
    }
}

// The world draws fixed tiles from the sprite sheets (ships 0..1, weapons 0..40,
// power-ups 0..6): a shorter sheet is refused before anything is drawn from it, and one of
// exactly that size plays.
TEST(GameLoaders, ShortSpriteSheets) {
    struct SheetCase {
        const char* name;
        int tiles;
        std::string expected;   // the output after "Loading bitmaps: "; empty: it plays
    };
    const SheetCase cases[] = {
        {"VK_SHIP.TIL", 1, "Too few tiles in VK_SHIP.TIL: 1 found, 2 needed\n"},
        {"VK_WEAP.TIL", 1, "Too few tiles in VK_WEAP.TIL: 1 found, 41 needed\n"},
        {"VK_WEAP.TIL", 2, "Too few tiles in VK_WEAP.TIL: 2 found, 41 needed\n"},
        {"VK_WEAP.TIL", 40, "Too few tiles in VK_WEAP.TIL: 40 found, 41 needed\n"},
        {"VK_PUps.TIL", 1, "Too few tiles in VK_PUps.TIL: 1 found, 7 needed\n"},
        {"VK_PUps.TIL", 6, "Too few tiles in VK_PUps.TIL: 6 found, 7 needed\n"},
        {"VK_SHIP.TIL", 2, ""},
        {"VK_WEAP.TIL", 41, ""},
        {"VK_PUps.TIL", 7, ""},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.tiles) + " tiles");
        GameDir dir;
        WriteFile(dir.path + "/" + c.name, Tiles(c.tiles, 9) + std::string(100, 9));
        // Shoots, fires a missile and flies long enough to draw every kind of sprite.
        const ProgramRun run = RunGame(dir.path, {}, "10 down 57\n10 down 28\n10 down 72\n400 down 16\n");
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        if (c.expected.empty()) {
            EXPECT_NE(run.output.find("Loading map: Successful!\n"), std::string::npos) << run.output;
            EXPECT_NE(run.output.find(Closing), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(AfterOpening(run.output), "Loading bitmaps: " + c.expected);
        }
        EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
    }
}

// A FIFO (or a device) where a data file should be is no file: it is "not found" at once,
// never waited on. The tick limit would end a game that waited at a safe point; a game
// stuck in the host's open() would run into the time-out of the run instead.
TEST(GameLoaders, FifoInPlaceOfADataFile) {
    const std::string ok = "Loading bitmaps: Successful!\nLoading map: ";
    const std::pair<const char*, std::string> cases[] = {
        {"VEKTRO00.LEV", ok + "Cannot find file: VEKTRO00.LEV\n"},
        {"VK_WEAP.TIL", "Loading bitmaps: Cannot find file: VK_WEAP.TIL\n"},
        {"VK_BACK.TIL", ok + "Cannot find file: VK_BACK.TIL\n"},
        {"VEKTRO.INI", "Could not load VEKTRO.INI\n"},
        {"VEKTRO.PAL", ok + "Successful!\n"},   // a palette that cannot be read is not reported
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        GameDir dir;
        ASSERT_TRUE(MakeFifo(dir.path + "/" + name));
        WriteFile(dir.path + "/script.txt", "30 down 16\n");
        const ProgramRun run = RunProgram(VEKTRO_PATH, {}, dir.path,
                                          {{"VW_SCRIPT", dir.path + "/script.txt"}, {"VW_TICK_LIMIT", "600"}},
                                          "", 20);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(AfterOpening(run.output).substr(0, expected.size()), expected);
    }
}

// Number tokens of a level are read whole however long: a zero-padded H of 1023 is
// refused as too tall, and 64 digits followed by a letter are no number (so that it and
// every later number read 0 and the level loads).
TEST(GameLoaders, LongNumberTokensAreReadWhole) {
    const std::string head = "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n";
    const std::pair<std::string, std::string> cases[] = {
        {head + "3 " + std::string(70, '0') + "1023\r\n", "Map heights greater than 1024 tall are not supported!\n"},
        {head + std::string(70, '0') + "300 " + std::string(66, '0') + "217\r\n",
         "Maps larger than 65535 cells are not supported!\n"},
        {head + std::string(64, '0') + "x 1023\r\n", "Successful!\n"},
        {head + "1 " + std::string(64, '1') + "x\r\n", "Successful!\n"},
    };
    for (const auto& [level, expected] : cases) {
        SCOPED_TRACE(level);
        GameDir dir;
        WriteFile(dir.path + "/VEKTRO00.LEV", level);
        const ProgramRun run = RunGame(dir.path, {}, "30 down 16\n");
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(AfterOpening(run.output).substr(0, 42 + expected.size()),
                  "Loading bitmaps: Successful!\nLoading map: " + expected);
    }
}

TEST(GameLoaders, MissingKeyMapping) {
    GameDir dir;
    std::remove((dir.path + "/VEKTRO.INI").c_str());
    const ProgramRun run = RunGame(dir.path, {});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(AfterOpening(run.output), "Could not load VEKTRO.INI\n");
}

// Levels that load: odd layouts, early ends, bad tokens, a missing palette, a file found
// under other letter case. None may crash or read outside a buffer.
TEST(GameLoaders, LevelsThatLoad) {
    const char* const levels[] = {
        "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n0 0\r\n   1\r\n",
        "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n1\r\n1\r\n0\r\n1\r\n2\r\n3\r\n",
        "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n3 3\r\n",                         // ends early: cells 0
        "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n3 3\r\n1 2 x 3 4\r\n",            // a bad token
        "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\nW H\r\n",                          // W, H not numbers
        "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n2 2\r\n256 -1 $FF 999999999999 1 2 3 4 5\r\n",
        "NOPE.PAL\r\nvk_back.til\r\nX\r\n1 1\r\n0 1 2 3\r\n",                 // missing palette, other case
        "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n1 1\r\n0 1\x1a 2 3\r\n",           // Ctrl-Z ends the file
        "VEKTRO.PAL\nVK_BACK.TIL\nX\n1 1\n0 1 2 3\n",                         // LF line ends
        "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n239 239\r\n",                      // large map, all tile 0
        "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n32766 1\r\n",                      // the widest map, two rows
        "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n254 256\r\n",                      // 65535 cells
        "VEKTRO.PAL\r\nVK_BACK.TIL\r\nX\r\n63 1022\r\n",                      // 1023 rows
    };
    for (const char* level : levels) {
        SCOPED_TRACE(level);
        GameDir dir;
        WriteFile(dir.path + "/VEKTRO00.LEV", level);
        const ProgramRun run = RunGame(dir.path, {}, "30 down 16\n");
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_NE(run.output.find("Loading map: Successful!\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(Closing), std::string::npos) << run.output;
    }
}

// A level sheet that is longer than the 81-tile store, and a palette longer than 768
// bytes, load without overflowing.
TEST(GameLoaders, OversizedSheetAndPalette) {
    GameDir dir;
    WriteFile(dir.path + "/VK_BACK.TIL", Tiles(200, 3));
    WriteFile(dir.path + "/VEKTRO.PAL", std::string(5000, 9));
    const ProgramRun run = RunGame(dir.path, {}, "30 down 16\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("Loading map: "), std::string::npos);
}

// Memory running out is reported in the game's own words, after the machine has been given
// back, and the exit code is still 0.
TEST(GameFatalErrors, OutOfMemoryAnywhere) {
    struct Case { const char* limit; std::string expected; };
    const Case cases[] = {
        {"2000", "Loading bitmaps: Insufficeint memory!\n"},
        {"20000", "Loading bitmaps: Successful!\nLoading map: Successful!\nInsufficeint memory!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        GameDir dir;
        WriteFile(dir.path + "/script.txt", "40 down 16\n");
        const ProgramRun run = RunProgram(VEKTRO_PATH, {}, dir.path,
                                          {{"VW_SCRIPT", dir.path + "/script.txt"}, {"VW_MEMORY_LIMIT", c.limit}});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(AfterOpening(run.output), c.expected);
        EXPECT_EQ(run.errors, "");
    }
}
