// tests/services/keymap_test.cpp -- the player's keys from VEKTRO.INI.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "game/shell/keymap.h"
#include "platform/pc/console.h"
#include "platform/pc/runtime.h"
#include "scratch_dir.h"

// For comparing and printing whole mappings in the checks below.
static bool operator==(const KeyMapping& a, const KeyMapping& b) {
    // A field missing from this comparison could differ without failing a test, so a new field of
    // KeyMapping belongs here and in the output operator.
    return a.quit == b.quit && a.thrust == b.thrust && a.turnLeft == b.turnLeft &&
           a.turnRight == b.turnRight && a.jump == b.jump && a.laser == b.laser &&
           a.shoot == b.shoot && a.missile == b.missile && a.autoStop == b.autoStop;
}

static std::ostream& operator<<(std::ostream& out, const KeyMapping& m) {
    // The casts make an 8-bit field print as a number instead of a character.
    return out << "{quit " << int(m.quit) << ", thrust " << int(m.thrust) << ", turnLeft "
               << int(m.turnLeft) << ", turnRight " << int(m.turnRight) << ", jump " << int(m.jump)
               << ", laser " << int(m.laser) << ", shoot " << int(m.shoot) << ", missile "
               << int(m.missile) << ", autoStop " << int(m.autoStop) << "}";
}

namespace {

// Every field set, so that a field the loader leaves alone shows.
constexpr KeyMapping Stale = {99, 99, 99, 99, 99, 99, 99, 99, 99};

// Runs one load on the given file text and returns a copy of the global KeyMap. The file goes into
// the current directory, so a ScratchDir must be alive.
KeyMapping Load(const std::string& file) {
    ScratchDir::Write("VEKTRO.INI", file);
    // Overwriting the result of the previous load means that a 0 found afterwards was written by
    // this one.
    KeyMap = Stale;
    LoadKeyMapping();
    return KeyMap;
}

// KeyMissle is the spelling the loader looks for; a table row below shows that KeyMissile alone
// has no effect. $1E is hexadecimal for 30.
const std::string HelpPageFile =
    "; keys as the help pages name them\r\n"
    "[KeyboardMapping]\r\n"
    "KeyQuit=1\r\n"
    "KeyThrust = 72\r\n"
    "KeyTurnLeft = 75   ; Left\r\n"
    "KeyTurnRight=77\r\n"
    "KeyShoot=57\r\n"
    "KeyMissle=28\r\n"
    "KeyJump=36\r\n"
    "KeyLaser=38\r\n"
    "KeyAutoStop=$1E\r\n";

TEST(LoadKeyMapping, EveryKeyToItsField) {
    ScratchDir dir;
    // The values follow the field order of KeyMapping, not the line order of the file: jump 36 and
    // laser 38 come before shoot 57 and missile 28.
    EXPECT_EQ(Load(HelpPageFile), (KeyMapping{1, 72, 75, 77, 36, 38, 57, 28, 30}));
}

struct FileCase {
    const char* what;
    std::string file;
    // Fields left out of the initialiser are 0, which is also what the loader gives a key that is
    // absent. {1, 2} therefore means quit 1, thrust 2 and seven zeros.
    KeyMapping expected;
};
const FileCase FileCases[] = {
    {"empty file", "", {}},
    {"no KeyboardMapping section", "[Keys]\r\nKeyQuit=1\r\n", {}},
    {"section name in other case", "[keyboardmapping]\r\nKeyQuit=1\r\n", {}},
    {"key names in other case", "[KeyboardMapping]\r\nKEYQUIT=1\r\nkeythrust=2\r\n", {1, 2}},
    {"key given twice: the later wins", "[KeyboardMapping]\r\nKeyJump=36\r\nKeyJump=37\r\n",
     {0, 0, 0, 0, 37}},
    {"two actions on one code", "[KeyboardMapping]\r\nKeyShoot=57\r\nKeyMissle=57\r\n",
     {0, 0, 0, 0, 0, 0, 57, 57}},
    {"the old spelling only", "[KeyboardMapping]\r\nKeyMissile=28\r\n", {}},
    {"LF-only line ends, as Linux editors write", "[KeyboardMapping]\nKeyQuit=1\nKeyThrust=72\n", {1, 72}},
    {"LF-only lines after a CR LF header", "[KeyboardMapping]\r\nKeyQuit=16\nKeyJump=36\n", {16, 0, 0, 0, 36}},
};

TEST(LoadKeyMapping, FilesAndSections) {
    ScratchDir dir;
    for (const FileCase& c : FileCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.file), c.expected);
    }
}

struct ValueCase {
    std::string value;
    uint8_t code;
};
// Numbers are reduced to their low eight bits: 257 gives 1, -1 gives 255, and 4294967297, which is
// 2^32 + 1, gives 1. Text that is not entirely a number gives 0, so 1x and 256 end up alike. A tab
// is not removed as a blank is, which makes "\t1" such a text.
const ValueCase ValueCases[] = {
    {"1", 1},
    {"255", 255},
    {"256", 0},
    {"257", 1},
    {"-1", 255},
    {"+5", 5},
    {"-0", 0},
    {"$1C", 28},
    {"$1c", 28},
    {"$FF", 255},
    {"$100", 0},
    {"-$1", 255},
    {"0000072", 72},
    {"4294967297", 1},              // beyond 32 bits: still the low 8 bits of the number
    {"1 2", 12},                    // blanks outside quotes are gone before conversion
    {"\"1\"", 0},
    {"1x", 0},
    {"x1", 0},
    {"$", 0},
    {"-", 0},
    {"$G", 0},
    {"1C", 0},
    {"", 0},
    {"1.0", 0},
    {"\t1", 0},
    {"--1", 0},
    {"$-1", 0},
};

TEST(LoadKeyMapping, ValuesToTheirLowEightBits) {
    ScratchDir dir;
    for (const ValueCase& c : ValueCases) {
        SCOPED_TRACE("KeyQuit=" + c.value);
        EXPECT_EQ(int(Load("[KeyboardMapping]\r\nKeyQuit=" + c.value + "\r\n").quit), int(c.code));
    }
}

// Shows what the program wrote on the console, where a death test can see it.
ExitHandler previousExitHandler;
void ReportConsole() {
    // The death test matches its pattern against the child's standard error, so the console text
    // has to be copied there.
    std::cerr << ConsoleScreenText() << std::flush;
    // Passes control on to the handler that was in place before, so the exit continues as it would
    // have without this one.
    previousExitHandler();
}

TEST(LoadKeyMappingDeathTest, MissingFileEndsTheProgram) {
    // A fresh directory guarantees that there is no VEKTRO.INI. The statement below runs in a
    // child process, so its exit handler does not stay behind for other tests.
    ScratchDir dir;
    EXPECT_EXIT(
        {
            previousExitHandler = SetExitHandler(ReportConsole);
            LoadKeyMapping();
        },
        testing::ExitedWithCode(0), "Could not load VEKTRO\\.INI");
}

}  // namespace
