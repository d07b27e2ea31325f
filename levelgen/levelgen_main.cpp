// levelgen/levelgen_main.cpp -- the level generator: asks for a level number, a width and
// a height on the text console and writes a level file of that size in which every cell
// is empty (255).
//
// A level number outside 0..99, a width outside 0..32766, a height outside 0..1022 or a
// map of more than 65535 cells (sizes the game cannot load) is refused with a message
// naming the limit, no file is written, and the program ends with exit code 97.
//
// Every screen write and every file operation is tested at once. The first failure ends
// the program with a run-time error whose number is also the exit code: 106 for an answer
// that is not a whole number, 100 when the input ends before an answer, the DOS error
// number for a file or screen write that fails (101 for a full disk). The report names
// the error and what was being done; the level file is written under a temporary name and
// only takes its own name once it is whole, so a failure never leaves a partial level.
#include "formats/levelfile.h"
#include "levelgen/levelgen.h"
#include "platform/pc/console.h"
#include "platform/pc/dosfile.h"
#include "platform/pc/machine.h"
#include "platform/pc/runtime.h"

#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace {

//-----------------------------------------------------------------------------
// Texts
//-----------------------------------------------------------------------------
constexpr std::string_view TitleLine =
    "                       <- Vektorwhirl Level Generator! ->                       ";
static_assert(TitleLine.size() == 80, "the title fills the top row of an 80-column screen");

constexpr const char* LevelPrompt = "Enter the number of the level you want to create: ";
constexpr const char* WidthPrompt = "Enter the Width of the map: ";
constexpr const char* HeightPrompt = "Enter the Height of the map: ";
constexpr uint8_t EmptyCell = 255;   // the value of a cell with no tile
constexpr const char* LevelRangeMessage = "The level number must be between 0 and 99!";

// Text colours of the dialogue.
constexpr uint8_t TitleForeground = 10;    // light green
constexpr uint8_t TitleBackground = 1;     // blue
constexpr uint8_t NormalForeground = 7;    // light grey
constexpr uint8_t NormalBackground = 0;    // black

// Run-time error numbers the generator raises itself.
constexpr int DiskReadError = 100;         // the input ended before an answer
constexpr int DiskWriteError = 101;        // a write failed without a more exact number
constexpr int InvalidNumericFormat = 106;  // an answer that is not a whole number

struct RunErrorName {
    int number;
    const char* name;
};
constexpr RunErrorName RunErrorNames[] = {
    {2, "file not found"},
    {3, "path not found"},
    {4, "too many open files"},
    {5, "file access denied"},
    {100, "disk read error"},
    {101, "disk write error"},
    {103, "file not open"},
    {106, "invalid numeric format"},
};
static_assert(std::size(RunErrorNames) == 8, "one row per error number the generator can report");

//-----------------------------------------------------------------------------
// State
//-----------------------------------------------------------------------------
ExitHandler previousExitHandler;          // the exit handler that was current before ours
std::string failureText;                  // what failed, for the report; empty for faults of the host
bool promptPending;                       // a prompt is shown and no answer line has been read behind it
std::string levelFileName;                // the name of the level file, once the level number is known
DosFile* levelFile;                       // the level file while it is being written
uint8_t cellLine[MaxCellLineBytes];       // one cell line of the level being written, with its CR LF

//-----------------------------------------------------------------------------
// Failures
//-----------------------------------------------------------------------------
const char* RunErrorNameOf(int number) {
    for (const RunErrorName& row : RunErrorNames) {
        if (row.number == number) {
            return row.name;
        }
    }
    return "DOS error";
}

// Ends the program with run-time error `number`; `what` says what could not be done.
[[noreturn]] void Fail(int number, std::string what) {
    failureText = std::move(what);
    RunError(number);
}

// The DOS error number of the file or console call that just failed. A failure that
// came without a number is still a failure: it must not end the program with code 0.
int LastDosError() {
    const int number = DosError();
    return number != 0 ? number : DiskWriteError;
}

// Reports a run-time error the generator raised and abandons a level file that is not
// whole; the platform's handler then ends the program with the error's number.
void LevelgenExitHandler() {
    if (levelFile != nullptr) {
        DosAbandon(levelFile);
        levelFile = nullptr;
    }
    if (ErrorAddressSet && !failureText.empty()) {
        SetBreakChecking(false);
        if (promptPending) {
            ConsoleWriteLine();
        }
        ConsoleWriteLine("Runtime error " + std::to_string(ExitCode) + " (" + RunErrorNameOf(ExitCode) +
                         "): " + failureText + ".");
        ErrorAddressSet = false;   // reported here, in words, instead of by address
    }
    previousExitHandler();
}

//-----------------------------------------------------------------------------
// Console
//-----------------------------------------------------------------------------
void CheckConsole() {
    if (!ConsoleOk()) {
        Fail(LastDosError(), "cannot write to the screen");
    }
}

void Write(std::string_view text) {
    ConsoleWrite(text);
    CheckConsole();
}

void WriteLine(std::string_view text = {}) {
    ConsoleWriteLine(text);
    CheckConsole();
}

// An answer the generator does not take: its message, and the end with
// RefusedAnswerExitCode.
[[noreturn]] void Refuse(const std::string& message) {
    WriteLine(message);
    Halt(RefusedAnswerExitCode);
}

bool IsBlank(char c) {
    return uint8_t(c) <= 32;   // blanks, tabs and the other control characters
}

// Shows the prompt and reads a whole number behind it: blanks, tabs and empty lines
// before the answer are skipped, the answer is the run of non-blank characters that
// follows, and the rest of its line is thrown away.
int16_t Ask(const char* prompt) {
    Write(prompt);
    promptPending = true;
    std::string line;
    for (;;) {
        if (!ConsoleReadLine(line)) {
            Fail(DiskReadError, "the input ended before an answer was given");
        }
        size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) {
            ++first;
        }
        if (first == line.size()) {
            continue;   // an empty answer line: wait for the next one
        }
        size_t end = first;
        while (end < line.size() && !IsBlank(line[end])) {
            ++end;
        }
        promptPending = false;
        int16_t value = 0;
        const AnswerKind kind = ConvertAnswer(std::string_view(line).substr(first, end - first), value);
        if (kind == AnswerKind::NotANumber) {
            Fail(InvalidNumericFormat, "the answer is not a whole number");
        }
        if (kind == AnswerKind::OutOfRange) {
            Fail(InvalidNumericFormat, "the answer is outside -32768 to 32767");
        }
        return value;
    }
}

//-----------------------------------------------------------------------------
// The level file
//-----------------------------------------------------------------------------
void WriteLevelBytes(const void* data, uint32_t size) {
    if (!DosWrite(levelFile, data, size)) {
        Fail(LastDosError(), "cannot write " + levelFileName);
    }
}

// Ctrl+C while the level is written: the unfinished file is thrown away and the program
// ends as a break at the console does.
[[noreturn]] void StopWriting() {
    DosAbandon(levelFile);
    levelFile = nullptr;
    ConsoleWriteLine("^C");   // a pending break ends the program right here
    Halt(255);
}

// Writes the blank level of the given size under levelFileName, replacing an old one.
void WriteBlankLevel(int16_t width, int16_t height) {
    levelFile = DosCreate(levelFileName.c_str());
    if (levelFile == nullptr) {
        Fail(LastDosError(), "cannot create " + levelFileName);
    }
    const std::string header = LevelHeaderText(width, height);
    WriteLevelBytes(header.data(), uint32_t(header.size()));

    // Every cell line is the same: build it once, write it once per row.
    const int32_t cells = CellsPerLine(width);
    std::string field;
    AppendLevelCell(field, EmptyCell);
    for (int32_t column = 0; column < cells; ++column) {
        std::memcpy(cellLine + column * CellTextBytes, field.data(), CellTextBytes);
    }
    const int32_t lineBytes = cells * CellTextBytes + 2;
    cellLine[lineBytes - 2] = '\r';
    cellLine[lineBytes - 1] = '\n';

    const int32_t lines = CellLineCount(height);   // the bound is taken once
    for (int32_t row = 0; row < lines; ++row) {
        if (CloseRequested()) {
            StopWriting();
        }
        WriteLevelBytes(cellLine, uint32_t(lineBytes));
    }

    DosFile* whole = levelFile;
    levelFile = nullptr;
    if (!DosClose(whole)) {
        Fail(LastDosError(), "cannot write " + levelFileName);
    }
}

}  // namespace

void ProgramMain() {
    previousExitHandler = SetExitHandler(LevelgenExitHandler);

    ConsoleClearScreen();
    CheckConsole();
    ConsoleSetColours(TitleForeground, TitleBackground);
    CheckConsole();
    Write(TitleLine);   // fills the top row; the cursor wraps to the second
    ConsoleSetColours(NormalForeground, NormalBackground);
    CheckConsole();
    WriteLine();        // the second row stays empty

    // An answer outside what the game loads is refused at once: nothing is written, and
    // the exit code says it failed.
    const int16_t level = Ask(LevelPrompt);
    if (level < LowestLevel || level > HighestLevel) {
        Refuse(LevelRangeMessage);
    }
    levelFileName = LevelFileName(level);

    const int16_t width = Ask(WidthPrompt);
    if (width < 0 || width > HighestWidth) {
        Refuse("The width must be between 0 and " + std::to_string(HighestWidth) + "!");
    }
    const int16_t height = Ask(HeightPrompt);
    if (height < 0 || height > HighestHeight) {
        Refuse("The height must be between 0 and " + std::to_string(HighestHeight) + "!");
    }
    const int32_t cells = (int32_t(width) + 1) * (int32_t(height) + 1);
    if (cells > MostCells) {
        Refuse("A map may have at most " + std::to_string(MostCells) + " cells: (width + 1) x (height + 1) is " +
               std::to_string(cells) + "!");
    }
    WriteBlankLevel(width, height);
}
