// tests/assets/converter_test.cpp -- the data converter on small sources: what it writes,
// and that a faulty source gets a message naming its line and leaves no output behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

// Scratch files carry the running test's name and the process: CTest runs the tests side
// by side, and other build trees may run the same test at the same time.
std::string Scratch(const std::string& name) {
    // Outside a running test there is no test info, and the name part is then left empty.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "vw_assets_" + std::to_string(getpid()) + "_" + (test ? test->name() : "") +
           "_" + name;
}

// Binary mode keeps the line ends as given. The stream is a temporary that closes at the end of
// the statement, so the file is complete before the converter is started on it.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, the same as an empty file; ToolRun::wrote
// tells the two apart.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// exitCode is -1 when the command did not end by a normal exit, such as by a signal.
struct ToolRun {
    int exitCode;
    std::string errors;
    std::string output;   // the file written, empty when none
    bool wrote;
};

// Runs "vw_assetbuild COMMAND source [extra] out" on the given source text.
ToolRun Convert(const std::string& command, const std::string& source, const std::string& extra = "") {
    // The names depend only on the test and the command, so a second run of the same command in
    // one test overwrites the files of the first.
    const std::string src = Scratch(command + ".txt"), out = Scratch(command + ".out"), err = Scratch(command + ".err");
    WriteText(src, source);
    // An output left by an earlier run of this command would otherwise make wrote true for a run
    // that wrote nothing.
    std::remove(out.c_str());
    // The shell splits this line at spaces: an empty extra adds no argument, and the paths
    // themselves must hold no spaces.
    const std::string line = std::string(VW_ASSETBUILD) + " " + command + " " + src + " " + extra + " " + out + " 2>" + err;
    const int status = std::system(line.c_str());
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = ReadText(err);
    std::ifstream probe(out, std::ios::binary);
    run.wrote = bool(probe);
    run.output = ReadText(out);
    return run;
}

// A sheet of three tiles: 0 drawn, 1 blank, 2 drawn.
std::string SmallSheet() {
    // Three tiles are declared but tile 1 gets no grid, which is what leaves it blank for the
    // "blank tile" case.
    std::string text = "tiles 3\ncolours\n  . 0\n  x 9\nend\ntile 0\n";
    for (int r = 0; r < 16; ++r) text += "xxxxxxxxxxxxxxxx\n";
    text += "tile 2 from 0 rot90\n";
    return text;
}

// Copies the converted sheet to a name of its own, since the next "tiles" run in the same test
// removes tiles.out. The exit code isn't checked here.
std::string SheetFile() {
    const ToolRun run = Convert("tiles", SmallSheet());
    const std::string kept = Scratch("small.til");
    WriteText(kept, run.output);
    return kept;
}

// The "end" that closes the legend is added here, so callers pass only its rows; the map runs to
// the end of the source.
std::string LevelSource(const std::string& cells, const std::string& map) {
    return "palette VEKTRO.PAL\ntiles VK_BACK.TIL\ndata VK_DATA.DAT\norigin 1 0\n"
           "blob hull 0 0 0 0 0 0 0 0 0 0 0 0 0\ncells\n" + cells + "end\nmap\n" + map;
}

// The 3 x 2 map gives the header "2 1", its last column and row. With the origin at column 1 each
// row starts there and wraps round: "ab~" is 0 2 255 and comes out as 2 255 0, "~ba" is 255 2 0
// and comes out as 2 0 255.
TEST(Converter, WritesTheLevelLayoutWithTheOriginFirst) {
    const ToolRun run = Convert("level", LevelSource("  a 0\n  b 2\n  ~ empty\n", "ab~\n~ba\n"), SheetFile());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output,
              "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n2 1\r\n"
              "   2 255   0\r\n"
              "   2   0 255\r\n");
}

TEST(Converter, SpreadsRampStopsEvenly) {
    const ToolRun run = Convert("palette", "0-3 0 0 0 63 30 3 red ramp\n4-255 1 2 3\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(run.output.size(), 768u);
    // Three steps lead from colour 0 to colour 3, each adding 63/3, 30/3 and 3/3, that is 21, 10
    // and 1. The last three bytes are colour 4, the first after the ramp.
    const unsigned char expected[] = {0, 0, 0, 21, 10, 1, 42, 20, 2, 63, 30, 3, 1, 2, 3};
    for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(uint8_t(run.output[i]), expected[i]) << "byte " << i;
}

TEST(Converter, TurnsTilesClockwise) {
    std::string text = "tiles 2\ncolours\n  . 0\n  x 9\nend\ntile 0\nx...............\n";
    for (int r = 1; r < 16; ++r) text += "................\n";
    text += "tile 1 from 0 rot90\n";
    const ToolRun run = Convert("tiles", text);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(run.output.size(), 512u);
    EXPECT_EQ(run.output[0], 9);
    // Tile 1 starts at byte 256, after the 16 x 16 bytes of tile 0, and 15 is the last column of
    // its first row. A turn the other way would put the pixel at the bottom left, 256 + 240.
    EXPECT_EQ(run.output[256 + 15], 9) << "the top left pixel turns to the top right";
}

TEST(Converter, EndsDosTextLinesWithCrLf) {
    const ToolRun run = Convert("dostext", "[KeyboardMapping]\nKeyQuit=16\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "[KeyboardMapping]\r\nKeyQuit=16\r\n");
}

// One faulty source: what labels the case in a failure, message is a part of the error text that
// must appear, and needsSheet passes the small sheet as the extra argument.
struct FaultCase {
    const char* what;
    const char* command;
    std::string source;
    bool needsSheet;
    const char* message;
};

std::string Rows(int n, const std::string& row) {
    std::string text;
    for (int i = 0; i < n; ++i) text += row + "\n";
    return text;
}

TEST(Converter, RefusesFaultySourcesAndWritesNothing) {
    const FaultCase cases[] = {
        {"colour left out", "palette", "0-254 0 0 0\n", false, "colour 255 is not defined"},
        {"component too big", "palette", "0-255 0 64 0\n", false, "0..63"},
        {"colour twice", "palette", "0-255 0 0 0\n7 1 1 1\n", false, "colour 7 is defined twice"},
        {"pixel not in legend", "tiles", "tiles 1\ncolours\n  . 0\nend\ntile 0\n" + Rows(15, "................") + "......q.........\n", false, "\"q\" is not in the legend"},
        {"tile outside the sheet", "tiles", "tiles 1\ncolours\n  . 0\nend\ntile 1\n" + Rows(16, "................"), false, "outside the sheet's 1 tiles"},
        {"short grid row", "tiles", "tiles 1\ncolours\n  . 0\nend\ntile 0\n" + Rows(15, "................") + "...\n", false, "needs 16 characters"},
        {"grid ends early", "tiles", "tiles 1\ncolours\n  . 0\nend\ntile 0\n" + Rows(10, "................"), false, "the grid ends early"},
        {"too many tiles", "tiles", "tiles 256\n", false, "from 1 to 255"},
        {"ragged map", "level", LevelSource("  a 0\n", "aaa\naa\n"), true, "as long as the first"},
        {"map wider than the editor", "level", LevelSource("  a 0\n", std::string(242, 'a') + "\n"), true, "at most 241 x 241"},
        {"blank tile", "level", LevelSource("  a 0\n  b 1\n", "aab\n"), true, "tile 1 is blank"},
        {"tile beyond the sheet", "level", LevelSource("  a 0\n  b 7\n", "aab\n"), true, "tile 7 is not in the sheet of 3"},
        {"plating one cell thin", "level", LevelSource("  . 0\n  # hull\n", "....\n.##.\n....\n"), true, "one cell thin"},
        {"unknown map character", "level", LevelSource("  a 0\n", "aza\n"), true, "\"z\" is not in the legend"},
    };
    // Made once before the loop; the "tiles" cases reuse that command's scratch files but leave
    // this copy alone.
    const std::string sheet = SheetFile();
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = Convert(c.command, c.source, c.needsSheet ? sheet : "");
        // Exactly 1, so a converter that crashes (-1) does not pass as one that refused the
        // source.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(".txt:"), std::string::npos) << "the message names the source: " << run.errors;
        EXPECT_FALSE(run.wrote);
    }
}

}  // namespace
