// tests/levelgen/levelgen_run_test.cpp -- the real levelgen binary, fed on standard input
// in a fresh directory: what it shows, the file it leaves and its exit code.
#include "tests/levelgen/levelgen_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifndef LEVELGEN_PATH
#error "LEVELGEN_PATH names the levelgen binary"
#endif

namespace {

//-----------------------------------------------------------------------------
// What the generator shows and writes
//-----------------------------------------------------------------------------
// Standard output is not a terminal here, so no colour or clearing sequences appear, and
// the console's CR LF reaches the host as its own line end.
const std::string Title =
    std::string(23, ' ') + "<- Vektorwhirl Level Generator! ->" + std::string(23, ' ') + "\n";
const std::string AskLevel = "Enter the number of the level you want to create: ";
const std::string AskWidth = "Enter the Width of the map: ";
const std::string AskHeight = "Enter the Height of the map: ";
const std::string AskAll = AskLevel + AskWidth + AskHeight;
const std::string OutOfRangeLevel = "The level number must be between 0 and 99!\n";
const std::string NotANumber = "Runtime error 106 (invalid numeric format): the answer is not a whole number.\n";
const std::string NotIn16Bits =
    "Runtime error 106 (invalid numeric format): the answer is outside -32768 to 32767.\n";
const std::string InputEnded = "\nRuntime error 100 (disk read error): the input ended before an answer was given.\n";

const std::string NameLines = "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n";

// A blank level of highest column `width` and highest row `height`, built cell by cell.
std::string BlankLevel(int width, int height) {
    std::string text = NameLines + std::to_string(width) + " " + std::to_string(height) + "\r\n";
    for (int row = 0; row <= height; ++row) {
        for (int column = 0; column <= width; ++column) {
            text += " 255";
        }
        text += "\r\n";
    }
    return text;
}

//-----------------------------------------------------------------------------
// Running it
//-----------------------------------------------------------------------------
class LevelgenRun : public testing::Test {
protected:
    void SetUp() override {
        directory = MakeTempDirectory();
        ASSERT_FALSE(directory.empty()) << "no temporary directory";
    }
    void TearDown() override { RemoveDirectory(directory); }

    ProcessOptions Options(const std::string& input) const {
        ProcessOptions options;
        options.program = LEVELGEN_PATH;
        options.directory = directory;
        options.input = input;
        return options;
    }
    ProcessRun Run(const std::string& input) const { return RunProcess(Options(input)); }

    // Empties the directory between the cases of a table.
    void Clear() const {
        for (const std::string& name : DirectoryEntries(directory)) {
            std::remove((directory + "/" + name).c_str());
        }
    }

    std::string directory;   // the current directory of the runs
};

struct DialogueCase {
    const char* label;
    std::string input;
    int exitCode;
    std::string output;     // after the title
    std::string fileName;   // empty: no file may be left
    std::string content;
};

const DialogueCase DialogueCases[] = {
    // file names
    {"level 0", "0\n0\n0\n", 0, AskAll, "Vektro00.LEV", BlankLevel(0, 0)},
    {"level 9", "9\n0\n0\n", 0, AskAll, "Vektro09.LEV", BlankLevel(0, 0)},
    {"level 10", "10\n0\n0\n", 0, AskAll, "Vektro10.LEV", BlankLevel(0, 0)},
    {"level 99", "99\n0\n0\n", 0, AskAll, "Vektro99.LEV", BlankLevel(0, 0)},
    // the level number range
    {"level -1", "-1\n5\n5\n", 0, AskLevel + OutOfRangeLevel, "", ""},
    {"level 100", "100\n5\n5\n", 0, AskLevel + OutOfRangeLevel, "", ""},
    // sizes, byte for byte
    {"0 by 0", "1\n0\n0\n", 0, AskAll, "Vektro01.LEV", NameLines + "0 0\r\n 255\r\n"},
    {"3 by 1", "2\n3\n1\n", 0, AskAll, "Vektro02.LEV",
     NameLines + "3 1\r\n 255 255 255 255\r\n 255 255 255 255\r\n"},
    {"2 by 1", "3\n2\n1\n", 0, AskAll, "Vektro03.LEV", NameLines + "2 1\r\n 255 255 255\r\n 255 255 255\r\n"},
    {"negative width", "4\n-5\n2\n", 0, AskAll, "Vektro04.LEV", NameLines + "-5 2\r\n\r\n\r\n\r\n"},
    {"negative height", "5\n4\n-3\n", 0, AskAll, "Vektro05.LEV", NameLines + "4 -3\r\n"},
    {"width and height -1", "6\n-1\n-1\n", 0, AskAll, "Vektro06.LEV", NameLines + "-1 -1\r\n"},
    {"20 by 15", "7\n20\n15\n", 0, AskAll, "Vektro07.LEV", BlankLevel(20, 15)},
    {"smallest values", "8\n-32768\n-32768\n", 0, AskAll, "Vektro08.LEV", NameLines + "-32768 -32768\r\n"},
    // reading the answers
    {"rest of the line ignored", "12 and more words\n3 4 5\n1 x\n", 0, AskAll, "Vektro12.LEV", BlankLevel(3, 1)},
    {"empty answer lines", "\n   \n\t\n13\n\n\n2\n \t \n1\n", 0, AskAll, "Vektro13.LEV", BlankLevel(2, 1)},
    {"blanks and tabs before", "\t 14\tx\n  2\n\t1\n", 0, AskAll, "Vektro14.LEV", BlankLevel(2, 1)},
    {"DOS line ends", "15\r\n2\r\n1\r\n", 0, AskAll, "Vektro15.LEV", BlankLevel(2, 1)},
    {"signs and hexadecimal", "$10\n+$3\n-$0\n", 0, AskAll, "Vektro16.LEV", BlankLevel(3, 0)},
    {"leading zeros", "007\n+0002\n0001\n", 0, AskAll, "Vektro07.LEV", BlankLevel(2, 1)},
    {"no line end at the end", "17\n2\n1", 0, AskAll, "Vektro17.LEV", BlankLevel(2, 1)},
    // answers that are not whole numbers
    {"12abc as level", "12abc\n1\n1\n", 106, AskLevel + NotANumber, "", ""},
    {"12abc as width", "12\n12abc\n1\n", 106, AskLevel + AskWidth + NotANumber, "", ""},
    {"12abc as height", "12\n1\n12abc\n", 106, AskAll + NotANumber, "", ""},
    {"lone sign", "-\n", 106, AskLevel + NotANumber, "", ""},
    {"lone dollar", "1\n$\n", 106, AskLevel + AskWidth + NotANumber, "", ""},
    {"letters", "twelve\n", 106, AskLevel + NotANumber, "", ""},
    // answers outside 16 bits are refused, not cut to their low 16 bits
    {"65536 as level", "65536\n1\n1\n", 106, AskLevel + NotIn16Bits, "", ""},
    {"32768 as width", "1\n32768\n1\n", 106, AskLevel + AskWidth + NotIn16Bits, "", ""},
    {"-32769 as height", "1\n1\n-32769\n", 106, AskAll + NotIn16Bits, "", ""},
    // the input ends while an answer is awaited
    {"no input", "", 100, AskLevel + InputEnded, "", ""},
    {"only empty lines", "\n \n\t\n", 100, AskLevel + InputEnded, "", ""},
    {"ends at the width", "5\n", 100, AskLevel + AskWidth + InputEnded, "", ""},
    {"ends at the height", "5\n3\n\n", 100, AskAll + InputEnded, "", ""},
};

TEST_F(LevelgenRun, ShowsTheDialogueAndWritesTheLevel) {
    for (const DialogueCase& c : DialogueCases) {
        SCOPED_TRACE(c.label);
        Clear();
        const ProcessRun run = Run(c.input);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.output, Title + c.output);
        const std::vector<std::string> expectedFiles =
            c.fileName.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.fileName};
        ASSERT_EQ(DirectoryEntries(directory), expectedFiles);
        if (!c.fileName.empty()) {
            EXPECT_EQ(ReadWholeFile(directory + "/" + c.fileName), c.content);
        }
    }
}

TEST_F(LevelgenRun, LargeLevelsHaveTheRightShape) {
    struct SizeCase {
        int width, height;
    };
    const SizeCase sizes[] = {{300, 2}, {32767, 1}, {0, 4000}};
    for (const SizeCase& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << " by " << s.height);
        Clear();
        const ProcessRun run = Run("31\n" + std::to_string(s.width) + "\n" + std::to_string(s.height) + "\n");
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, Title + AskAll);
        EXPECT_TRUE(ReadWholeFile(directory + "/Vektro31.LEV") == BlankLevel(s.width, s.height));
    }
}

TEST_F(LevelgenRun, ReplacesAnOldLevelWithoutAsking) {
    ASSERT_EQ(Run("21\n5\n5\n").exitCode, 0);
    ASSERT_EQ(Run("21\n1\n0\n").exitCode, 0);
    ASSERT_EQ(DirectoryEntries(directory), std::vector<std::string>{"Vektro21.LEV"});
    EXPECT_EQ(ReadWholeFile(directory + "/Vektro21.LEV"), BlankLevel(1, 0));
}

TEST_F(LevelgenRun, ReplacesALevelWhoseNameDiffersOnlyInCase) {
    WriteWholeFile(directory + "/VEKTRO22.LEV", "old level\r\n");
    ASSERT_EQ(Run("22\n1\n1\n").exitCode, 0);
    const std::vector<std::string> names = DirectoryEntries(directory);
    ASSERT_EQ(names.size(), 1u) << "one level file, not two differing in case";
    EXPECT_EQ(ReadWholeFile(directory + "/" + names[0]), BlankLevel(1, 1));
}

TEST_F(LevelgenRun, RunsWithoutTheHeadlessMachine) {
    ProcessOptions options = Options("23\n2\n1\n");
    options.headless = false;
    const ProcessRun run = RunProcess(options);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, Title + AskAll);
    EXPECT_EQ(ReadWholeFile(directory + "/Vektro23.LEV"), BlankLevel(2, 1));
}

//-----------------------------------------------------------------------------
// Files and screens that cannot be written
//-----------------------------------------------------------------------------
TEST_F(LevelgenRun, DirectoryThatCannotBeWrittenGivesAccessDenied) {
    ASSERT_EQ(chmod(directory.c_str(), 0555), 0);
    ProcessOptions options = Options("24\n3\n3\n");
    options.unprivileged = true;
    if (geteuid() != 0 && access(directory.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "this user may write into read-only directories";
    }
    const ProcessRun run = RunProcess(options);
    if (run.exitCode == 124) {
        GTEST_SKIP() << "could not give up root to run as an ordinary user";
    }
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.output, Title + AskAll + "Runtime error 5 (file access denied): cannot create Vektro24.LEV.\n");
    EXPECT_EQ(DirectoryEntries(directory), std::vector<std::string>{});
}

// A read-only level is not replaced, as DOS refuses to create over a read-only file, even
// when the generator runs as root: access denied, the old level byte for byte, no temporary.
TEST_F(LevelgenRun, AReadOnlyLevelIsNotReplaced) {
    const std::string path = directory + "/Vektro24.LEV";
    WriteWholeFile(path, "the old level\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const ProcessRun run = Run("24\n3\n3\n");
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.output, Title + AskAll + "Runtime error 5 (file access denied): cannot create Vektro24.LEV.\n");
    EXPECT_EQ(DirectoryEntries(directory), std::vector<std::string>{"Vektro24.LEV"});
    EXPECT_EQ(ReadWholeFile(path), "the old level\r\n");
}

// A FIFO (or any other file that is not a regular one) under the level's name is never
// opened, so nothing waits on it: the level cannot be created there.
TEST_F(LevelgenRun, FifoInPlaceOfTheLevelGivesAccessDenied) {
    ASSERT_EQ(mkfifo((directory + "/Vektro25.LEV").c_str(), 0644), 0);
    const ProcessRun run = RunProcess(Options("25\n3\n3\n"), 10000);
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.output, Title + AskAll + "Runtime error 5 (file access denied): cannot create Vektro25.LEV.\n");
    EXPECT_EQ(DirectoryEntries(directory), std::vector<std::string>{"Vektro25.LEV"});
}

// A 16 KiB file system of its own, mounted in a private mount namespace: a first level
// fits, a second, larger one with the same number fills the disk.
TEST_F(LevelgenRun, FullDiskGivesError101AndNoHalfWrittenLevel) {
    const std::string disk = directory + "/disk";
    const std::string results = directory + "/results";
    ASSERT_EQ(mkdir(disk.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(results.c_str(), 0777), 0);
    const std::string script = R"(mount -t tmpfs -o size=16k levelgen-disk "$1" 2>/dev/null || exit 90
cd "$1" || exit 91
printf '3\n1\n1\n' | "$2" > /dev/null; echo $? > "$3/small.rc"
printf '3\n100\n100\n' | "$2" > "$3/large.out"; echo $? > "$3/large.rc"
ls -A > "$3/names"
cat Vektro03.LEV > "$3/level" 2>/dev/null
exit 0)";
    bool mounted = false;
    for (const char* flags : {"-rm", "-m"}) {
        ProcessOptions options = Options("");
        options.program = "/usr/bin/env";
        options.arguments = {"unshare", flags, "sh", "-c", script, "sh", disk, LEVELGEN_PATH, results};
        if (RunProcess(options).exitCode == 0) {
            mounted = true;
            break;
        }
    }
    if (!mounted) {
        GTEST_SKIP() << "cannot mount a small file system here (no mount namespace)";
    }
    EXPECT_EQ(ReadWholeFile(results + "/small.rc"), "0\n");
    EXPECT_EQ(ReadWholeFile(results + "/large.rc"), "101\n");
    EXPECT_EQ(ReadWholeFile(results + "/large.out"),
              Title + AskAll + "Runtime error 101 (disk write error): cannot write Vektro03.LEV.\n");
    EXPECT_EQ(ReadWholeFile(results + "/names"), "Vektro03.LEV\n") << "no temporary file left behind";
    EXPECT_EQ(ReadWholeFile(results + "/level"), BlankLevel(1, 1)) << "the old level is untouched";
}

// The same on any machine: the platform's setting that makes file writes fail as a full
// disk after a number of bytes.
TEST_F(LevelgenRun, WritesFailingAsAFullDiskGiveError101AndKeepTheOldLevel) {
    ASSERT_EQ(Run("28\n2\n1\n").exitCode, 0);
    struct FullCase {
        int width, height;
        const char* limit;   // bytes of file data before writes fail
    };
    const FullCase cases[] = {{2, 1, "0"}, {2, 1, "40"}, {2, 1, "70"}, {300, 300, "100000"}};
    for (const FullCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " by " << c.height << " after " << c.limit);
        ProcessOptions options = Options("28\n" + std::to_string(c.width) + "\n" + std::to_string(c.height) + "\n");
        options.environment = {std::string("VW_FAIL_WRITES_AFTER=") + c.limit};
        const ProcessRun run = RunProcess(options);
        EXPECT_EQ(run.exitCode, 101);
        EXPECT_EQ(run.output, Title + AskAll + "Runtime error 101 (disk write error): cannot write Vektro28.LEV.\n");
        EXPECT_EQ(DirectoryEntries(directory), std::vector<std::string>{"Vektro28.LEV"});
        EXPECT_EQ(ReadWholeFile(directory + "/Vektro28.LEV"), BlankLevel(2, 1)) << "the old level is untouched";
    }
}

TEST_F(LevelgenRun, ScreenThatCannotBeWrittenGivesError101AndNoFile) {
    ProcessOptions options = Options("25\n2\n2\n");
    options.outputToDevFull = true;
    const ProcessRun run = RunProcess(options);
    EXPECT_EQ(run.exitCode, 101);
    EXPECT_EQ(DirectoryEntries(directory), std::vector<std::string>{});
}

//-----------------------------------------------------------------------------
// Ctrl+C
//-----------------------------------------------------------------------------
TEST_F(LevelgenRun, InterruptWhileWaitingForAnAnswerEndsWithCaretC) {
    struct BreakCase {
        const char* answers;   // typed before the break
        std::string shown;     // the prompt waited at
    };
    const BreakCase cases[] = {
        {"", AskLevel},
        {"26\n", AskLevel + AskWidth},
        {"26\n\n4\n  \n", AskAll},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.shown);
        ProcessOptions options = Options(c.answers);
        options.keepInputOpen = true;
        Process process;
        ASSERT_TRUE(StartProcess(process, options));
        ASSERT_TRUE(WaitForOutput(process, Title + c.shown, 10000)) << process.seen;
        // The program is now blocked reading the next line.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(process.pid, SIGINT);
        EXPECT_EQ(FinishProcess(process, 10000, false), 255);
        EXPECT_EQ(process.seen, Title + c.shown + "^C\n");
        EXPECT_EQ(DirectoryEntries(directory), std::vector<std::string>{});
    }
}

// The most bytes of any file in directory that process pid holds open, named or not (a
// file being written has no name in the directory until it is whole).
uint64_t BytesBeingWritten(pid_t pid, const std::string& directory) {
    uint64_t most = 0;
    std::error_code error;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        struct stat st {};
        if (target.rfind(directory + "/", 0) == 0 && stat(entry.path().c_str(), &st) == 0)
            most = std::max(most, uint64_t(st.st_size));
    }
    return most;
}

// Starts a level of 30000 x 30000 cells (3.6 GB) and waits until a few megabytes of it
// are written. The file size limit stops a run that would not end.
bool StartLargeLevel(Process& process, ProcessOptions options) {
    options.fileSizeLimit = uint64_t(512) << 20;
    if (!StartProcess(process, options)) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (BytesBeingWritten(process.pid, options.directory) < (uint64_t(4) << 20)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

// Ctrl+C while a level is written throws the unfinished file away.
TEST_F(LevelgenRun, InterruptWhileWritingLeavesNoFile) {
    Process process;
    ASSERT_TRUE(StartLargeLevel(process, Options("27\n30000\n30000\n"))) << "the level was never started";
    kill(process.pid, SIGINT);
    EXPECT_EQ(FinishProcess(process, 20000), 255);
    EXPECT_EQ(process.seen, Title + AskAll + "^C\n");
    EXPECT_EQ(DirectoryEntries(directory), std::vector<std::string>{});
}

// A run killed outright while it writes cannot clean up: the file being written has no
// name yet, so nothing is left, and an old level of that name is kept as it was.
TEST_F(LevelgenRun, KilledWhileWritingLeavesNoTemporaryFile) {
    WriteWholeFile(directory + "/Vektro28.LEV", BlankLevel(1, 1));
    Process process;
    ASSERT_TRUE(StartLargeLevel(process, Options("28\n30000\n30000\n"))) << "the level was never started";
    kill(process.pid, SIGKILL);
    EXPECT_EQ(FinishProcess(process, 20000), 128 + SIGKILL);
    EXPECT_EQ(DirectoryEntries(directory), std::vector<std::string>{"Vektro28.LEV"});
    EXPECT_EQ(ReadWholeFile(directory + "/Vektro28.LEV"), BlankLevel(1, 1));
}

}  // namespace

//-----------------------------------------------------------------------------
// The game plays what the generator makes
//-----------------------------------------------------------------------------
#if defined(VEKTRO_PATH) && defined(GAME_DATA_DIR)
namespace {

TEST_F(LevelgenRun, TheGameLoadsAGeneratedLevel) {
    // The bundled data without its levels: level 7 can only be the generated one.
    for (const char* name : {"VEKTRO.PAL", "VK_SHIP.TIL", "VK_WEAP.TIL", "VK_PUps.TIL", "VK_BACK.TIL", "VEKTRO.INI"}) {
        const std::string bytes = ReadWholeFile(std::string(GAME_DATA_DIR) + "/" + name);
        ASSERT_FALSE(bytes.empty()) << name << " missing from " << GAME_DATA_DIR;
        WriteWholeFile(directory + "/" + name, bytes);
    }
    ASSERT_EQ(Run("7\n20\n15\n").exitCode, 0);
    ASSERT_TRUE(ReadWholeFile(directory + "/Vektro07.LEV") == BlankLevel(20, 15));

    WriteWholeFile(directory + "/script.txt", "40 close\n");
    ProcessOptions game = Options("");
    game.program = VEKTRO_PATH;
    game.arguments = {"7"};
    game.environment = {"VW_SCRIPT=" + directory + "/script.txt", "VW_TICK_LIMIT=2400"};
    const ProcessRun run = RunProcess(game);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("Loading map: Successful!"), std::string::npos) << run.output;
}

}  // namespace
#endif

//-----------------------------------------------------------------------------
// On a terminal
//-----------------------------------------------------------------------------
namespace {

// Output seen on a terminal, split into its escape sequences and its text (carriage
// returns dropped).
struct TerminalOutput {
    std::vector<std::string> sequences;   // in order: "\x1b[...X"
    std::string text;
    size_t textBeforeFirstColour = std::string::npos;   // length of text when a colour was first set
};

TerminalOutput SplitTerminalOutput(const std::string& bytes) {
    TerminalOutput out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            size_t end = i + 2;
            while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) {
                ++end;
            }
            out.sequences.push_back(bytes.substr(i, end + 1 - i));
            if (bytes[end] == 'm' && out.textBeforeFirstColour == std::string::npos) {
                out.textBeforeFirstColour = out.text.size();
            }
            i = end;
        } else if (bytes[i] != '\r') {
            out.text += bytes[i];
        }
    }
    return out;
}

TEST_F(LevelgenRun, OnATerminalClearsTheScreenAndColoursTheTitle) {
    Process process;
    if (!StartProcessOnTerminal(process, Options(""))) {
        GTEST_SKIP() << "no terminal available";
    }
    // Each answer is typed once its question shows, as a user would, so the echo lands
    // behind the prompt.
    for (const auto& [prompt, answer] : {std::pair{AskLevel, "5\n"}, {AskWidth, "2\n"}, {AskHeight, "1\n"}}) {
        ASSERT_TRUE(WaitForOutput(process, prompt, 10000)) << process.seen;
        ASSERT_TRUE(SendInput(process, answer));
    }
    EXPECT_EQ(FinishProcess(process, 10000), 0);

    const TerminalOutput out = SplitTerminalOutput(process.seen);
    ASSERT_GE(out.sequences.size(), 3u) << process.seen;
    EXPECT_EQ(out.sequences[0], "\x1b[2J") << "the screen is cleared first";
    EXPECT_EQ(out.textBeforeFirstColour, 0u) << "the colour is set before the title";
    // The full title row wraps by itself; the line end after it leaves the second row empty.
    EXPECT_EQ(out.text, Title + "\n" + AskLevel + "5\n" + AskWidth + "2\n" + AskHeight + "1\n");
    EXPECT_EQ(ReadWholeFile(directory + "/Vektro05.LEV"), BlankLevel(2, 1));
}

TEST_F(LevelgenRun, CtrlCTypedOnATerminalEndsWithCaretC) {
    Process process;
    if (!StartProcessOnTerminal(process, Options(""))) {
        GTEST_SKIP() << "no terminal available";
    }
    ASSERT_TRUE(WaitForOutput(process, AskLevel, 10000)) << process.seen;
    ASSERT_TRUE(SendInput(process, "12\n"));
    ASSERT_TRUE(WaitForOutput(process, AskWidth, 10000)) << process.seen;
    ASSERT_TRUE(SendInput(process, "\x03"));
    EXPECT_EQ(FinishProcess(process, 10000), 255);
    const TerminalOutput out = SplitTerminalOutput(process.seen);
    EXPECT_EQ(out.text, Title + "\n" + AskLevel + "12\n" + AskWidth + "^C\n");
    EXPECT_EQ(DirectoryEntries(directory), std::vector<std::string>{});
}

}  // namespace
