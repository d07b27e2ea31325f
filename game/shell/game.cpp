// game/shell/game.cpp -- VEKTRO from start to exit.
#include "game/shell/game.h"

#include <cstdio>
#include <string>

#include "game/services/keyboard.h"
#include "game/services/random.h"
#include "game/services/timer.h"
#include "game/shell/goal.h"
#include "game/shell/keymap.h"
#include "game/shell/level.h"
#include "game/shell/mainloop.h"
#include "formats/number.h"
#include "game/shell/options.h"
#include "game/view/sine.h"
#include "game/view/sound.h"
#include "game/view/tilesheet.h"
#include "game/view/view.h"
#include "game/world/objects.h"
#include "game/world/world.h"
#include "gfx/palette.h"
#include "gfx/screen.h"
#include "platform/pc/console.h"
#include "platform/pc/dosfile.h"
#include "platform/pc/machine.h"
#include "platform/pc/runtime.h"

// LevelText, LevelFileName and LevelNumber describe the same level and have to change together.
// With no level argument they stay at "00", "VEKTRO00.LEV" and 0.
std::string LevelText;
std::string LevelFileName;
int32_t LevelNumber;
// Allocated once in StartGame and kept when StartNextLevel changes levels.
uint8_t* BackBuffer;

namespace {

ExitHandler previousExitHandler;   // the exit handler in force before ours

// Eighty characters fill one row of an 80-column text screen, so the banners can follow it without
// a line end.
const std::string RuledLine(80, '\xC4');
const std::string VersionText = "0.88\xE1";

// The command-line syntax printed after the closing banner when help was asked for.
constexpr const char* SyntaxLines[] = {
    "Vektorwhirl command line syntax: ",
    "  VEKTRO [LevelNumber] [-R] [-J]",
    "",
    "LevelNumber - Specifies the level (0-1)",
    " -R         - Enables rapid fire (Cheating!)",
    " -J         - Enables the Zylen velocity bar mode",
    " -H         - Display this screen",
};
static_assert(sizeof(SyntaxLines) / sizeof(SyntaxLines[0]) == 7);

// The flags: the second character of an argument that starts with "-" or "/".
struct Flag {
    char letter;            // upper case
    // The global that the flag switches on; no flag switches one off.
    bool* option;
    const char* message;
};
// A new flag needs an entry here and a line in SyntaxLines, with the count in both static_asserts
// raised.
constexpr Flag Flags[] = {
    {'R', &RapidFireOption, "RapidFire enabled!"},
    {'J', &ZylenBarMode, "Zylen Velocity bar enabled!"},
    {'H', &HelpRequested, "Displaying help screen!"},
};
static_assert(sizeof(Flags) / sizeof(Flags[0]) == 3);

void WriteOpeningBanner() {
    ConsoleWrite(RuledLine);
    ConsoleWriteLine(" Vektorwhirl Version " + VersionText);
    ConsoleWrite(RuledLine);
}

void WriteClosingBanner() {
    ConsoleWrite(RuledLine);
    ConsoleWriteLine(" Vektorwhirl Version " + VersionText);
    ConsoleWriteLine(RuledLine);
    ConsoleWriteLine("Type \"VEKTRO -H\" for player info");
}

// Only the second character counts, so "-r", "/R" and "-rapid" all enable rapid fire. A lone "-"
// has no letter and ends the program like an unknown flag.
void ProcessFlag(const std::string& argument) {
    if (argument.size() >= 2) {
        char letter = argument[1];
        if (letter >= 'a' && letter <= 'z')
            letter = char(letter - 'a' + 'A');
        for (const Flag& flag : Flags) {
            if (flag.letter == letter) {
                *flag.option = true;
                ConsoleWriteLine(flag.message);
                return;
            }
        }
    }
    ConsoleWriteLine("Unrecognized flag: " + argument);
    Halt(0);
}

void ProcessLevelNumber(const std::string& argument) {
    LevelText = argument.substr(0, 255);
    int32_t level = 0;
    // Level numbers are 16-bit; a larger one is refused rather than cut to its low bits.
    if (!ParseWholeNumber(argument, level) || level < INT16_MIN || level > INT16_MAX) {
        ConsoleWriteLine("Invalid level number: " + argument);
        Halt(0);
    }
    ConsoleWriteLine("Starting on level " + argument + ".");
    // Replaces the typed text with the form used in file names: "7" becomes "07", which leads to
    // VEKTRO07.LEV. When several numbers are given, the last one wins.
    LevelText = FormatLevelText(level);
    LevelNumber = level;
}

// Gives back what start-up took from the machine, whatever state the run is in.
void RestoreMachine() {
    if (TimerInstalled())
        StopTimer();
    if (KeyboardInstalled())
        RemoveKeyboard();
    // Mode 3 is the colour text mode; it is left alone when already set, as after a failure during
    // loading.
    if (videoMode != 3)
        SetTextMode();
}

}  // namespace

// Level 5 gives " 5" and then "05"; 12 and 123 have no leading blank and stay as they are.
std::string FormatLevelText(int32_t level) {
    char text[16];
    std::snprintf(text, sizeof text, "%2d", int(level));
    if (text[0] == ' ')
        text[0] = '0';
    return text;
}

// The factor 240 is the timer rate set in StartGame: 700 frames in 2400 ticks give 70.00. The
// caller must make sure that ticks is not 0.
std::string AverageFrameRateText(uint32_t frames, int32_t ticks) {
    char text[64];
    std::snprintf(text, sizeof text, "%2.2f", double(frames) / double(ticks) * 240.0);
    return text;
}

void ProcessCommandLine() {
    for (int i = 1; i <= ParamCount(); ++i) {
        const std::string argument = ParamStr(i);
        // The first character alone decides, so "-1" is taken as a flag and refused, not read as a
        // level number.
        if (!argument.empty() && (argument[0] == '-' || argument[0] == '/'))
            ProcessFlag(argument);
        else
            ProcessLevelNumber(argument);
    }
}

void GameExitHandler() {
    if (ErrorAddressSet) {
        // The services and the screen go back first, so that the report is seen on the
        // text console and nothing is left hooked.
        RestoreMachine();
        if (ExitCode == 203) {
            ConsoleWriteLine("Insufficeint memory!");
        } else {
            ConsoleWriteLine("Fatal Error #" + std::to_string(ExitCode));
            const std::string segment = ErrorAddress.inMainProgram ? std::string("CS")
                                                                    : std::to_string(ErrorAddress.segment);
            ConsoleWriteLine("Address = " + segment + ":" + std::to_string(ErrorAddress.offset));
        }
        // With the error reported and cleared here, the previous handler sees an ordinary end with
        // exit code 0.
        ExitCode = 0;
        ErrorAddressSet = false;
        ErrorAddress = {};
    } else {
        RestoreMachine();
    }
    previousExitHandler();
}

void StartGame() {
    // The game reads Ctrl+C as the wish to end, never as a break of the program.
    SetBreakChecking(false);

    WriteOpeningBanner();
    LevelText = "00";
    ProcessCommandLine();
    LevelFileName = "VEKTRO" + LevelText + ".LEV";
    // Set before the video mode, keyboard and timer are touched, so that a later failure still
    // gives them back.
    previousExitHandler = SetExitHandler(GameExitHandler);

    LoadKeyMapping();
    SeedRandom();
    BuildSineTable();

    ConsoleWrite("Loading bitmaps: ");
    // The world draws fixed tile numbers from these: a shorter sheet is refused here.
    LoadSpriteSheet("VK_SHIP.TIL", ShipSheet, ShipTilesDrawn);
    LoadSpriteSheet("VK_WEAP.TIL", WeaponSheet, WeaponTilesDrawn);
    LoadSpriteSheet("VK_PUps.TIL", PowerUpSheet, PowerUpTilesDrawn);
    ConsoleWriteLine("Successful!");

    ConsoleWrite("Loading map: ");
    LoadLevel(LevelFileName);
    ConsoleWriteLine("Successful!");
    LoadLevelData();
    LoadSoundEffects();

    InitObjectTable();
    PlacePlayerStart();

    // The mode changes only after the files are loaded, so that their progress and error messages
    // appear on the text console.
    SetGraphicsMode();
    SetNegativeSync();
    BackBuffer = static_cast<uint8_t*>(Allocate(BackBufferBytes));
    drawTarget = BackBuffer;
    SetPalette(0, 256, LevelPalette);
    InstallKeyboard(false);
    StartTimer(240);
    // Must follow StartTimer, which sets the hook to CountTicks itself.
    SetTickHook(PaletteCycleTick);
    PopulateLevel();
    StartLevelGoal();
    StartLevelMusic(LevelNumber);
    if (HelpRequested)
        ShowHelpScreens();
}

bool StartNextLevel() {
    if (LevelNumber >= INT16_MAX)
        return false;
    const std::string text = FormatLevelText(LevelNumber + 1);
    const std::string name = "VEKTRO" + text + ".LEV";
    // Opening the file only tests that it exists, before anything of the current level is given
    // up; LoadLevel opens it again by name.
    DosFile* file = DosOpen(name.c_str());
    if (file == nullptr)
        return false;
    DosClose(file);

    // The cycler works on the level's palette: it rests while the palette is replaced.
    SetTickHook(CountTicks);
    ReleaseAllObjects();
    // Must come before LoadLevel, because the size to release is computed from the old columns and
    // rows in TileMap.
    ReleaseMap();
    // LoadLevel points LevelPalette at a new allocation, so the old block is remembered here and
    // released once it has been replaced.
    uint8_t* const oldPalette = LevelPalette;
    LevelNumber = LevelNumber + 1;
    LevelText = text;
    LevelFileName = name;
    LoadLevel(LevelFileName);
    Release(oldPalette, PaletteBytes);
    LoadLevelData();
    InitObjectTable();
    PlacePlayerStart();
    SetPalette(0, 256, LevelPalette);
    ForgetMapPictures();
    PopulateLevel();
    StartLevelGoal();
    StartLevelMusic(LevelNumber);
    // Palette cycling resumes only now that the new palette is loaded and set.
    SetTickHook(PaletteCycleTick);
    return true;
}

void EndGame() {
    ReleaseAllObjects();
    ReleaseMap();
    StopTimer();
    RemoveKeyboard();
    // Text mode comes back before the banner and figures are written, so that they land on the
    // text screen.
    SetTextMode();

    WriteClosingBanner();
    // Also keeps the division in AverageFrameRateText away from zero when no ticks were counted.
    if (TotalTicks > 0) {
        ConsoleWriteLine();
        ConsoleWriteLine("Average Frames Per Second: " + AverageFrameRateText(FrameCount, TotalTicks));
        ConsoleWriteLine();
    }
    if (HelpRequested) {
        ConsoleWriteLine();
        for (const char* line : SyntaxLines)
            ConsoleWriteLine(line);
    }
}

void RunGame() {
    StartGame();
    RunMainLoop();
    EndGame();
    // EndGame has already removed the timer and keyboard handlers, so RestoreMachine finds neither
    // installed when the exit handler runs.
    Halt(0);
}
