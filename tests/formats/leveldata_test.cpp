// tests/formats/leveldata_test.cpp -- the level's data file: what it reads, what it
// refuses (with the line and the fault), and that its writer's text reads back the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/leveldata.h"

namespace {

// Feeds level data texts to ReadLevelData through a helper that copies the string's bytes, then
// checks the filled LevelData, or the DataFault and that the data is back at its defaults.
// Positions are compared in units of 1/4096 of a cell. The object and file size limits are tried
// at the last value taken and one past it. The writer's text is compared word for word and read
// back.
bool Read(const std::string& text, LevelData& data, DataFault& fault) {
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    return ReadLevelData(bytes, data, fault);
}

}  // namespace

TEST(LevelData, ReadsEveryLineForm) {
    LevelData data;
    DataFault fault;
    // The text mixes what the reader has to take: CR LF, a lone LF and a lone CR as line ends,
    // leading blanks, a trailing comment, an empty line, and words in any letter case.
    ASSERT_TRUE(Read("# a comment\r\n"
                     "  START 12.5 -3 64   # trailing comment\r\n"
                     "\r\n"
                     "ship 1.25 2 0 Idle 0\n"
                     "ship 0 0 255 turret 1 throw 0\r"
                     "Ship -4.000244 0.5 7 OrbitOrigin 0 THROW 12\r\n"
                     "ship 3 3 1 OrbitFirstShip 1\r\n"
                     "powerup 9 8 SpreadFire\r\n"
                     "powerup 9 9 random\r\n"
                     "powerup 0 0 engineboost\r\n"
                     "goal ships\r\n"
                     "Music theme_2.mus\r\n",
                     data, fault))
        << fault.line << ": " << fault.what;
    EXPECT_EQ(data.music, "THEME_2.MUS");
    EXPECT_TRUE(data.hasStart);
    // 12.5 * 4096 is 51200 units and x changes sign; y keeps the sign of the text.
    EXPECT_EQ(data.startX, -12 * 4096 - 2048);   // columns run against world x
    EXPECT_EQ(data.startY, -3 * 4096);
    EXPECT_EQ(data.startHeading, 64);
    ASSERT_EQ(data.ships.size(), 4u);
    // A ship line without a throw part gets DefaultThrown, which differs from the explicit throw 0
    // of the next ship.
    EXPECT_EQ(data.ships[0], (DataShip{-5120, 8192, 0, DataIdle, 0, DefaultThrown}));
    EXPECT_EQ(data.ships[1], (DataShip{0, 0, 255, DataTurret, 1, 0}));
    EXPECT_EQ(data.ships[2], (DataShip{16385, 2048, 7, DataOrbitOrigin, 0, 12}));   // -4.000244 rounds to 1/4096
    EXPECT_EQ(data.ships[3], (DataShip{-12288, 12288, 1, DataOrbitFirstShip, 1, DefaultThrown}));
    ASSERT_EQ(data.powerUps.size(), 3u);
    EXPECT_EQ(data.powerUps[0], (DataPowerUp{-9 * 4096, 8 * 4096, 3}));
    EXPECT_EQ(data.powerUps[1].kind, RandomPowerUp);
    EXPECT_EQ(data.powerUps[2].kind, 6);
    EXPECT_TRUE(data.goalShips);
    // Four ships, three power-ups and the numbers thrown in file order, 5 and 5 being
    // DefaultThrown, make 29.
    EXPECT_EQ(DataObjectCount(data), 4 + 3 + 5 + 0 + 12 + 5);
}

TEST(LevelData, AnEmptyFileOrOnlyCommentsGivesNoObjectsAndTheDefaultStart) {
    // In the last text Ctrl-Z ends the file before the ship line, which would otherwise be
    // refused.
    for (const std::string text : {"", "# nothing\r\n\r\n", "   \t\r\n", "\x1A" "ship x"}) {
        LevelData data;
        DataFault fault;
        ASSERT_TRUE(Read(text, data, fault)) << fault.what;
        EXPECT_EQ(data, LevelData());
        EXPECT_EQ(data.startHeading, 192);
    }
}

// Each kind of fault: the line it is found on and words of its message.
struct FaultCase {
    std::string text;
    int line;
    std::string words;
};
// Several rows sit just outside a range: heading 256 and -1, sprite 2, 161 thrown. Seven decimals
// are refused where the six of -4.000244 above are taken. A ship goal without a ship is reported
// on the goal's own line.
const FaultCase FaultCases[] = {
    {"shipp 1 2 3 Idle 0\r\n", 1, "unknown word \"shipp\""},
    {"# c\r\nship 1 2 3 Idle\r\n", 2, "too few words"},
    {"ship 1 2 3 Idle 0 throw\r\n", 1, "too few words for \"throw n\""},
    {"ship 1 2 3 Idle 0 throw 1 2\r\n", 1, "too many words"},
    {"ship 1 2 3 Idle 0 toss 1\r\n", 1, "unknown word \"toss\""},
    {"ship 1 2 256 Idle 0\r\n", 1, "heading \"256\""},
    {"ship 1 2 -1 Idle 0\r\n", 1, "heading \"-1\""},
    {"ship 1 2 3 Spin 0\r\n", 1, "unknown behaviour \"Spin\""},
    {"ship 1 2 3 Idle 2\r\n", 1, "sprite \"2\""},
    {"ship 1 2 3 Idle 0 throw 161\r\n", 1, "number thrown \"161\""},
    {"ship 32768 2 3 Idle 0\r\n", 1, "x position \"32768\""},
    {"ship 1 -32767.5 3 Idle 0\r\n", 1, "y position \"-32767.5\""},
    {"ship 1. 2 3 Idle 0\r\n", 1, "x position \"1.\""},
    {"ship 1 2.1234567 3 Idle 0\r\n", 1, "y position"},
    {"ship $10 2 3 Idle 0\r\n", 1, "x position \"$10\""},
    {"powerup 1 2 Shield\r\n", 1, "unknown power-up kind \"Shield\""},
    {"powerup 1 2\r\n", 1, "too few words"},
    {"start 1 2 3\r\nstart 1 2 3\r\n", 2, "second start (the first is on line 1)"},
    {"ship 1 2 3 Idle 0\r\ngoal ships\r\ngoal ships\r\n", 3, "second goal"},
    {"goal time\r\n", 1, "unknown goal \"time\""},
    {"powerup 1 1 Jump\r\ngoal ships\r\n", 2, "\"goal ships\" with no ship"},
    {"start 1 2 3\r\nship 1\x01 2 3 Idle 0\r\n", 2, "control character (code 1)"},
    {"music THEME\r\n", 1, "the music \"THEME\" is not a music file's name"},
    {"music THEME.WAV\r\n", 1, "the music \"THEME.WAV\" is not a music file's name"},
    {"music .MUS\r\n", 1, "is not a music file's name"},
    {"music NINELETTR.MUS\r\n", 1, "is not a music file's name"},
    {"music ../X.MUS\r\n", 1, "is not a music file's name"},
    {"music A.MUS B.MUS\r\n", 1, "too many words for \"music NAME.MUS\""},
    {"music A.MUS\r\nmusic B.MUS\r\n", 2, "second music line (the first is on line 1)"},
    {"musik A.MUS\r\n", 1, "unknown word \"musik\" (start, ship, powerup, goal or music)"},
};

TEST(LevelData, EachFaultIsRefusedWithItsLineAndGivesNoObjects) {
    for (const FaultCase& c : FaultCases) {
        SCOPED_TRACE(c.text);
        LevelData data;
        // Set beforehand to show that a refused read clears the caller's data; a fresh LevelData
        // would pass the last check even if nothing were reset.
        data.goalShips = true;
        DataFault fault;
        EXPECT_FALSE(Read(c.text, data, fault));
        EXPECT_EQ(fault.line, c.line);
        EXPECT_NE(fault.what.find(c.words), std::string::npos) << fault.what;
        EXPECT_EQ(data, LevelData());
    }
}

TEST(LevelData, TheObjectTableLimitCountsShipsPowerUpsAndThrows) {
    // 31 ships with five each make 186; the line that passes the limit is the fault's.
    std::string text;
    for (int i = 0; i < 26; ++i) text += "ship 1 1 0 Idle 0\r\n";   // 26 * 6 = 156
    text += "powerup 1 1 Jump\r\npowerup 1 1 Jump\r\npowerup 1 1 Jump\r\npowerup 1 1 Jump\r\n";   // 160
    LevelData data;
    DataFault fault;
    ASSERT_TRUE(Read(text, data, fault)) << fault.what;
    EXPECT_EQ(DataObjectCount(data), MaxDataObjects);
    EXPECT_FALSE(Read(text + "powerup 2 2 random\r\n", data, fault));
    EXPECT_EQ(fault.line, 31);
    EXPECT_NE(fault.what.find("more objects than the object table holds: 161"), std::string::npos) << fault.what;
    // 160 is a valid number to throw, unlike the 161 in FaultCases, but the ship itself makes it
    // 161 objects, so the table's limit refuses it.
    EXPECT_FALSE(Read("ship 1 1 0 Idle 0 throw 160\r\n", data, fault));
    EXPECT_EQ(fault.line, 1);
}

TEST(LevelData, AFileLongerThanTheLimitIsRefused) {
    // One long comment has nothing else to refuse, so the length alone decides; one character
    // fewer is exactly MaxDataFileBytes and is taken.
    const std::string text(MaxDataFileBytes + 1, '#');
    LevelData data;
    DataFault fault;
    EXPECT_FALSE(Read(text, data, fault));
    EXPECT_NE(fault.what.find("longer than 64 KiB"), std::string::npos);
    EXPECT_TRUE(Read(text.substr(1), data, fault));
}

TEST(LevelData, TheWrittenTextReadsBackTheSameAndIsReadable) {
    LevelData data;
    data.hasStart = true;
    data.startX = -(12 * 4096 + 2048);
    data.startY = 20 * 4096 + 2048;
    data.startHeading = 192;
    // The second ship throws the default 5, so its line is written without a throw part, while 0
    // is written out. Its x of -12289 units is written as 3.0002, and 3.0002 * 4096 = 12288.8
    // rounds back to 12289.
    data.ships = {{-2048, 2048, 64, DataTurret, 0, 0}, {-(3 * 4096 + 1), -1, 0, DataOrbitFirstShip, 1, 5}};
    data.powerUps = {{-4096, 4096, 3}, {0, 0, RandomPowerUp}};
    data.goalShips = true;
    data.music = "THEME2.MUS";
    const std::string text = LevelDataTextOf(data);
    EXPECT_EQ(text,
              "# Vektorwhirl level data: start, ships, power-ups and goal\r\n"
              "start 12.5 20.5 192\r\n"
              "ship 0.5 0.5 64 Turret 0 throw 0\r\n"
              "ship 3.0002 -0.0002 0 OrbitFirstShip 1\r\n"
              "powerup 1 1 SpreadFire\r\n"
              "powerup 0 0 random\r\n"
              "goal ships\r\n"
              "music THEME2.MUS\r\n");
    LevelData back;
    DataFault fault;
    ASSERT_TRUE(Read(text, back, fault)) << fault.what;
    EXPECT_EQ(back, data);
}

TEST(LevelData, EveryPositionInUnitsComesBackFromItsText) {
    // Four decimals hold 1/4096 of a cell: every fraction of a few cells round-trips.
    for (int32_t units = -3 * 4096; units <= 3 * 4096; ++units) {
        LevelData data, back;
        // Only x changes sign in the text, so both columns show the same number. Rounding to four
        // decimals is off by at most 0.00005 * 4096 = 0.2 units, under the half unit that would
        // reach a neighbour.
        data.powerUps = {{units, -units, 0}};
        DataFault fault;
        ASSERT_TRUE(Read(LevelDataTextOf(data), back, fault)) << units;
        ASSERT_EQ(back, data) << units << " " << DataCellText(units);
    }
}

TEST(LevelData, OwnDataFileNames) {
    EXPECT_EQ(OwnDataFileName("VEKTRO05.LEV"), "VEKTRO05.DAT");
    EXPECT_EQ(OwnDataFileName("arena.lev"), "arena.dat");
    EXPECT_EQ(OwnDataFileName("ARENA"), "ARENA.DAT");
    // The dot in the directory A.B must not be taken for the start of the ending.
    EXPECT_EQ(OwnDataFileName("dir/A.B/VEKTRO07.LEV"), "VEKTRO07.DAT");
}
