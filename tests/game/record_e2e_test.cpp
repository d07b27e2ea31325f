// tests/game/record_e2e_test.cpp -- VEKTRO recorded (VW_RECORD) and replayed (VW_SCRIPT):
// on the headless machine at an uneven frame cost and replayed at another, in a window on
// a virtual display with keys sent from outside, cut short, ended by Ctrl+C or killed.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_session.h"

namespace {
// A scratch copy of the game's run directory.
struct RunDir {
    std::string path = MakeTempDir("record");
    RunDir() { CopyFiles(VW_RUN_DIR, path); }
    ~RunDir() { RemoveTree(path); }
    std::string File(const std::string& name) const { return path + "/" + name; }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The ticks of the record's frame lines.
std::vector<long> FrameTicks(const std::string& record) {
    std::vector<long> ticks;
    for (const std::string& line : Lines(record))
        if (line.size() > 6 && line.compare(line.size() - 6, 6, " frame") == 0) ticks.push_back(std::stol(line));
    return ticks;
}

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Flies, turns, shoots and takes three pictures; Q (held) ends the game.
const char* const FlightScript =
    "30 down e0:72\n200 down e0:75\n260 up e0:75\n300 down 57\n330 up 57\n400 capture c400.png\n"
    "420 up e0:72\n500 capture c500.png\n560 capture c560.png\n600 down 16\n";
const char* const Captures[] = {"c400.png", "c500.png", "c560.png"};

ProgramRun Game(const RunDir& dir, std::map<std::string, std::string> environment) {
    return RunProgram(VEKTRO_PATH, {}, dir.path, environment);
}
}  // namespace

TEST(GameRecord, ReplayedAtAnotherFrameCostShowsTheSameRun) {
    RunDir recorded;
    WriteFile(recorded.File("flight.txt"), FlightScript);
    const ProgramRun original = Game(recorded, {{"VW_SCRIPT", "flight.txt"}, {"VW_FRAME_TICKS", "1-13@7"},
                                                {"VW_RECORD", "run.rec"}, {"VW_TIME", "09:30:15.42"}});
    ASSERT_EQ(original.exitCode, 0) << original.errors;
    const std::string record = ReadFile(recorded.File("run.rec"));
    const std::vector<std::string> lines = Lines(record);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 5),
              (std::vector<std::string>{"# program: VEKTRO", "# time: 09:30:15.42", "# machine: headless",
                                        "# mouse: present"}));
    EXPECT_EQ(lines[0].rfind("# Vektorwhirl record", 0), 0u);
    EXPECT_NE(record.find("\n30 bytes e0 48\n"), std::string::npos);
    EXPECT_NE(record.find("\n400 capture c400.png\n"), std::string::npos);
    EXPECT_NE(record.find("\n600 bytes 10\n"), std::string::npos);
    // The frames really took uneven numbers of ticks.
    const std::vector<long> frames = FrameTicks(record);
    ASSERT_GT(frames.size(), 50u);
    std::set<long> gaps;
    for (size_t i = 1; i < frames.size(); ++i) gaps.insert(frames[i] - frames[i - 1]);
    EXPECT_GE(gaps.size(), 8u);

    RunDir replayed;
    WriteFile(replayed.File("run.rec"), record);
    const ProgramRun replay = Game(replayed, {{"VW_SCRIPT", "run.rec"}, {"VW_FRAME_TICKS", "7"}});
    ASSERT_EQ(replay.exitCode, 0) << replay.errors;
    EXPECT_EQ(replay.errors, "");
    EXPECT_EQ(replay.output, original.output);
    for (const char* name : Captures) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(FileExists(replayed.File(name)));
        EXPECT_EQ(ReadFile(replayed.File(name)), ReadFile(recorded.File(name)));
    }

    // The same script at that frame cost, without the record, is another run.
    RunDir plain;
    WriteFile(plain.File("flight.txt"), FlightScript);
    const ProgramRun other = Game(plain, {{"VW_SCRIPT", "flight.txt"}, {"VW_FRAME_TICKS", "7"}, {"VW_TIME", "09:30:15.42"}});
    ASSERT_EQ(other.exitCode, 0);
    EXPECT_NE(other.output, original.output);
    EXPECT_NE(ReadFile(plain.File("c560.png")), ReadFile(recorded.File("c560.png")));
}

TEST(GameRecord, ARecordCutShortEndsWithCode4) {
    RunDir recorded;
    WriteFile(recorded.File("flight.txt"), FlightScript);
    ASSERT_EQ(Game(recorded, {{"VW_SCRIPT", "flight.txt"}, {"VW_RECORD", "run.rec"}}).exitCode, 0);
    // The first 40 frames and what came with them: the quit key never comes.
    std::string cut;
    int frames = 0;
    for (const std::string& line : Lines(ReadFile(recorded.File("run.rec")))) {
        if (frames == 40) break;
        cut += line + "\n";
        if (line.find(" frame") != std::string::npos) ++frames;
    }
    WriteFile(recorded.File("cut.rec"), cut);
    const ProgramRun replay = Game(recorded, {{"VW_SCRIPT", "cut.rec"}});
    EXPECT_EQ(replay.exitCode, 4);
    EXPECT_EQ(replay.errors,
              "VW_SCRIPT cut.rec: the record does not match this run: the program shows frame 41 after the last "
              "one recorded\n");
}

TEST(GameRecord, CtrlCIsRecordedAsACloseAndReplayed) {
    RunDir recorded;
    WriteFile(recorded.File("empty.txt"), "");
    const ProgramRun original = RunProgram(VEKTRO_PATH, {"1", "-R"}, recorded.path,
                                           {{"VW_SCRIPT", "empty.txt"}, {"VW_RECORD", "run.rec"}, {"VW_TICK_LIMIT", "0"}},
                                           "", 60, 400);
    ASSERT_EQ(original.exitCode, 0) << original.errors;
    const std::string record = ReadFile(recorded.File("run.rec"));
    EXPECT_NE(record.find("\n# program: VEKTRO 1 -R\n"), std::string::npos);
    int closes = 0;
    for (const std::string& line : Lines(record)) closes += line.find(" close") != std::string::npos;
    EXPECT_EQ(closes, 1);

    RunDir replayed;
    WriteFile(replayed.File("run.rec"), record);
    const ProgramRun replay =
        RunProgram(VEKTRO_PATH, {"1", "-R"}, replayed.path, {{"VW_SCRIPT", "run.rec"}, {"VW_TICK_LIMIT", "0"}});
    EXPECT_EQ(replay.exitCode, 0) << replay.errors;
    EXPECT_EQ(replay.output, original.output);
    EXPECT_EQ(replay.errors, "");

    // Replayed with other arguments it still runs, with a warning.
    const ProgramRun level0 = RunProgram(VEKTRO_PATH, {}, replayed.path, {{"VW_SCRIPT", "run.rec"}});
    EXPECT_EQ(level0.errors.rfind("VW_SCRIPT run.rec: recorded as \"VEKTRO 1 -R\", replayed as \"VEKTRO\"\n", 0), 0u)
        << level0.errors;
}

// A killed run keeps the lines it wrote; an existing record is replaced only by a whole one.
TEST(GameRecord, KilledRunsKeepTheirLinesAndNeverDamageAnOldRecord) {
    const std::string timeout = FindOnPath("timeout");
    if (timeout.empty()) GTEST_SKIP() << "timeout is not installed";
    RunDir dir;
    WriteFile(dir.File("empty.txt"), "");
    WriteFile(dir.File("quit.txt"), "40 down 16\n");
    auto killedRun = [&] {
        return RunProgram(timeout, {"-s", "KILL", "0.5", VEKTRO_PATH}, dir.path,
                          {{"VW_SCRIPT", "empty.txt"}, {"VW_RECORD", "run.rec"}, {"VW_TICK_LIMIT", "0"}});
    };
    ProgramRun run = killedRun();
    EXPECT_EQ(run.exitCode, 128 + 9);
    const std::string record = ReadFile(dir.File("run.rec"));
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.back(), '\n');
    EXPECT_EQ(record.rfind("# Vektorwhirl record", 0), 0u);
    EXPECT_GT(FrameTicks(record).size(), 10u);

    // Again over it: the old record stays whole, the new lines are beside it.
    const std::vector<std::string> before = FilesIn(dir.path);
    run = killedRun();
    EXPECT_EQ(ReadFile(dir.File("run.rec")), record);
    std::vector<std::string> added;
    for (const std::string& name : FilesIn(dir.path))
        if (!std::binary_search(before.begin(), before.end(), name)) added.push_back(name);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].rfind("run.rec.", 0), 0u);
    const std::string partial = ReadFile(dir.File(added[0]));
    EXPECT_EQ(partial.back(), '\n');
    RemoveTree(dir.File(added[0]));

    // A run that ends replaces it, and leaves nothing else.
    run = RunProgram(VEKTRO_PATH, {}, dir.path, {{"VW_SCRIPT", "quit.txt"}, {"VW_RECORD", "run.rec"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(ReadFile(dir.File("run.rec")), record);
    EXPECT_NE(ReadFile(dir.File("run.rec")).find("\n40 bytes 10\n"), std::string::npos);
    EXPECT_EQ(FilesIn(dir.path), before);

    // A record that cannot be written stops the program before it starts.
    run = RunProgram(VEKTRO_PATH, {}, dir.path, {{"VW_SCRIPT", "quit.txt"}, {"VW_RECORD", "no/such/dir/run.rec"}});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errors, "VW_RECORD no/such/dir/run.rec: cannot create the file: No such file or directory\n");
    EXPECT_EQ(run.output, "");
}

// The game in a real window on a virtual display, keys sent by xdotool; the record
// replayed headless shows the same closing lines and the same pictures, the last included.
TEST(GameRecord, WindowRunReplaysHeadless) {
    const std::string xvfb = FindOnPath("Xvfb");
    const std::string xdotool = FindOnPath("xdotool");
    if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    VirtualDisplay display(xvfb);
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
    RunDir recorded;
    // A picture every 24 ticks for 20 seconds; the game ends long before.
    std::string captures;
    for (int tick = 24; tick <= 4800; tick += 24) captures += std::to_string(tick) + " capture w" + std::to_string(tick) + ".png\n";
    WriteFile(recorded.File("captures.txt"), captures);
    ProgramRun original;
    std::thread game([&] {
        original = RunProgram(VEKTRO_PATH, {}, recorded.path,
                              {{"VW_MACHINE", "window"}, {"DISPLAY", display.name}, {"VW_SCRIPT", "captures.txt"},
                               {"VW_RECORD", "run.rec"}, {"ASAN_OPTIONS", "detect_leaks=0"}},
                              "", 60);
    });
    // Each key waited for in the record; six pictures taken before Q, which is held until
    // the game has ended, as its quit key wants (held at a frame).
    const std::string keys = WindowSession(display.name, xdotool, "xprop", "run.rec", "Vektorwhirl") + R"(
move 100 100
keydown Up; frame; frame
keydown Left; frame; keyup Left
key space; frame
keyup Up
waitcount ' capture ' 6
keydown q
waitgone
$x keyup q
)";
    WriteFile(recorded.File("keys.sh"), keys);
    const int sent = system(("cd " + recorded.path + " && bash keys.sh").c_str());
    game.join();
    ASSERT_EQ(sent, 0);
    ASSERT_EQ(original.exitCode, 0) << original.errors;
    const std::string record = ReadFile(recorded.File("run.rec"));
    EXPECT_NE(record.find("\n# machine: window\n"), std::string::npos);
    EXPECT_NE(record.find(" bytes e0 48"), std::string::npos) << "the Up key";
    EXPECT_NE(record.find(" bytes 10"), std::string::npos) << "the Q key";
    ASSERT_NE(original.output.find("Average Frames Per Second: "), std::string::npos) << original.output;

    RunDir replayed;
    WriteFile(replayed.File("run.rec"), record);
    const ProgramRun replay = Game(replayed, {{"VW_SCRIPT", "run.rec"}});
    ASSERT_EQ(replay.exitCode, 0) << replay.errors;
    EXPECT_EQ(replay.output, original.output);
    std::vector<std::string> pictures;
    for (const std::string& name : FilesIn(recorded.path))
        if (name[0] == 'w' && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) pictures.push_back(name);
    ASSERT_GE(pictures.size(), 5u);
    for (const std::string& name : pictures) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(replayed.File(name)), ReadFile(recorded.File(name)));
    }
    // The last picture is of the game's last frames.
    std::sort(pictures.begin(), pictures.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a.substr(1)) < std::stoi(b.substr(1));
    });
    const long lastPicture = std::stol(pictures.back().substr(1));
    const std::vector<long> frames = FrameTicks(record);
    ASSERT_FALSE(frames.empty());
    EXPECT_GE(lastPicture + 24, frames.back());
}
