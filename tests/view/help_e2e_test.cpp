// tests/view/help_e2e_test.cpp -- "VEKTRO -H" as a user runs it, on the headless machine:
// both help pages captured and compared with reference pictures, the palette cycling on a
// page that shows nothing new, and Esc as the quit key.
//
// VW_UPDATE_REFERENCES=1 writes the reference pictures anew into tests/view/reference/;
// look at them before committing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

//-----------------------------------------------------------------------------
// Game files of a small fixture level
//-----------------------------------------------------------------------------
std::string Ini(int quitKey) {
    return "[KeyboardMapping]\r\nKeyQuit=" + std::to_string(quitKey) +
           "\r\nKeyThrust=72\r\nKeyTurnLeft=75\r\nKeyTurnRight=77\r\nKeyShoot=57\r\nKeyMissle=28\r\n"
           "KeyJump=36\r\nKeyLaser=38\r\nKeyAutoStop=30\r\n";
}

// 16 x 16 tiles from a rule giving the colour of (tile, column, row).
template <typename Rule>
std::string Sheet(int count, Rule rule) {
    std::string bytes;
    for (int t = 0; t < count; ++t)
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c)
                bytes.push_back(char(rule(t, c, r)));
    return bytes;
}

// Colours 0..15 the PC's, the cycled runs 224..251 graded so that every step shows.
std::string FixturePalette() {
    static const unsigned char Base[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    };
    std::string p;
    for (int i = 0; i < 256; ++i) {
        if (i < 16) {
            p.append(reinterpret_cast<const char*>(Base[i]), 3);
        } else if (i >= 224 && i < 252) {
            const int k = (i < 240) ? (i - 224) % 8 : (i - 240) % 4 * 2;   // place in its run
            p += std::string{char(8 * k), char(i < 232 ? 63 - 8 * k : 20), char(i >= 240 ? 63 : 8 * k)};
        } else {
            p += std::string{char(i % 64), char((i / 4) % 64), char(32)};
        }
    }
    return p;
}

void WriteGameFiles(const std::string& dir, int quitKey) {
    WriteFile(dir + "/VEKTRO.INI", Ini(quitKey));
    WriteFile(dir + "/VEKTRO.PAL", FixturePalette());
    // Ships: an arrow up the bitmap.
    WriteFile(dir + "/VK_SHIP.TIL", Sheet(2, [](int t, int c, int r) {
                  const int d = c < 8 ? 7 - c : c - 8;
                  return (r < 14 && d <= r / 2) ? (t == 0 ? 15 : 11) : 0;
              }));
    WriteFile(dir + "/VK_WEAP.TIL", Sheet(41, [](int, int c, int r) { return (c == 8 && r < 4) ? 14 : 0; }));
    // Power-ups: a ring in a colour of its own with kind + 1 white bars inside, holes between.
    WriteFile(dir + "/VK_PUps.TIL", Sheet(7, [](int t, int c, int r) {
                  const bool ring = r >= 1 && r <= 14 && c >= 1 && c <= 14 && (r <= 2 || r >= 13 || c <= 2 || c >= 13);
                  const bool bar = r >= 4 && r <= 11 && c >= 4 && c < 4 + 2 * (t + 1) && c % 2 == 0 && c <= 11;
                  return ring ? 9 + t : bar ? 15 : 0;
              }));
    // Map tiles: 1 is the keys page's wallpaper in the fast runs, 3 the power-ups page's
    // in the slow runs and plain colours.
    WriteFile(dir + "/VK_BACK.TIL", Sheet(4, [](int t, int c, int r) {
                  switch (t) {
                  case 1: return 224 + (c + r) % 8 + ((r / 4) % 2) * 8;
                  case 3: return (c / 4 + r / 4) % 2 ? 240 + (c + 2 * r) % 12 : 1;
                  default: return 2 + t;
                  }
              }));
    WriteFile(dir + "/VEKTRO00.LEV", "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n1 1\r\n   0   1\r\n   2 255\r\n");
}

struct GameDir {
    std::string path = MakeTempDir("help");
    explicit GameDir(int quitKey = 16) { WriteGameFiles(path, quitKey); }
    ~GameDir() { RemoveTree(path); }
};

ProgramRun RunWithScript(const GameDir& dir, const std::vector<std::string>& args, const std::string& script) {
    WriteFile(dir.path + "/script.txt", script);
    return RunProgram(VEKTRO_PATH, args, dir.path, {{"VW_SCRIPT", dir.path + "/script.txt"}});
}

std::string ReferencePath(const std::string& name) { return std::string(VW_VIEW_REFERENCE_DIR) + "/" + name; }

const char* const AverageLine = "Average Frames Per Second: ";

}  // namespace

TEST(HelpPages, BothPagesAsTheUserSeesThem) {
    GameDir dir;
    const ProgramRun run = RunWithScript(dir, {"-H"},
                                         "30 capture page1.png\n"
                                         "330 capture page1_later.png\n"
                                         "340 down 57\n345 up 57\n"   // other keys do nothing
                                         "350 capture page1_after_space.png\n"
                                         "360 down 1\n370 up 1\n"
                                         "400 capture page2.png\n"
                                         "700 capture page2_later.png\n"
                                         "720 down 1\n730 up 1\n"
                                         "800 down 16\n");
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("Displaying help screen!\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(AverageLine), std::string::npos) << "the game ran after the pages";

    struct Capture { const char* file; IndexedImage image; };
    Capture shots[] = {{"page1.png", {}}, {"page1_later.png", {}}, {"page1_after_space.png", {}},
                       {"page2.png", {}}, {"page2_later.png", {}}};
    for (Capture& c : shots)
        ASSERT_TRUE(ReadIndexedPng(dir.path + "/" + c.file, c.image)) << c.file;
    const IndexedImage& page1 = shots[0].image;
    const IndexedImage& page1Later = shots[1].image;
    const IndexedImage& page1AfterSpace = shots[2].image;
    const IndexedImage& page2 = shots[3].image;
    const IndexedImage& page2Later = shots[4].image;

    // The pages against their reference pictures, pixel index by pixel index.
    const std::pair<const IndexedImage*, const char*> references[] = {{&page1, "help_page1.png"},
                                                                      {&page2, "help_page2.png"}};
    for (const auto& [image, name] : references) {
        SCOPED_TRACE(name);
        if (UpdatingReferences()) {
            std::filesystem::create_directories(VW_VIEW_REFERENCE_DIR);
            ASSERT_TRUE(WriteIndexedPng(ReferencePath(name), *image));
            continue;
        }
        IndexedImage expected;
        ASSERT_TRUE(ReadIndexedPng(ReferencePath(name), expected));
        EXPECT_EQ(PixelsDiffering(*image, expected), 0)
            << "this capture is in " << dir.path << " until the test ends";
    }
    EXPECT_GT(PixelsDiffering(page1, page2), 10000);

    // Later on the same page only the colours have moved.
    const std::pair<const IndexedImage*, const IndexedImage*> samePage[] = {{&page1, &page1Later},
                                                                            {&page2, &page2Later}};
    for (const auto& [early, later] : samePage) {
        EXPECT_EQ(PixelsDiffering(*early, *later), 0);
        ASSERT_EQ(early->palette.size(), 768u);
        ASSERT_EQ(later->palette.size(), 768u);
        EXPECT_NE(early->palette, later->palette) << "the palette cycles while a page waits";
        for (int k = 0; k < 256; ++k) {
            if (k >= 224 && k <= 251)
                continue;
            for (int b = 0; b < 3; ++b)
                ASSERT_EQ(early->palette[size_t(3 * k + b)], later->palette[size_t(3 * k + b)]) << "colour " << k;
        }
    }
    EXPECT_EQ(PixelsDiffering(page1, page1AfterSpace), 0) << "Space does not leave the keys page";
}

TEST(HelpPages, EscAsTheQuitKeyEndsTheGameBeforeItsFirstFrame) {
    GameDir dir(1);
    const ProgramRun run = RunWithScript(dir, {"-H"}, "20 down 1\n30 up 1\n60 down 1\n");
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("Type \"VEKTRO -H\" for player info\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(AverageLine), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" -H         - Display this screen\n"), std::string::npos) << run.output;
}

TEST(HelpPages, ClosingTheWindowOnAPageEndsTheGame) {
    GameDir dir;
    const ProgramRun run = RunWithScript(dir, {"-H"}, "20 down 1\n30 up 1\n100 close\n");
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("Type \"VEKTRO -H\" for player info\n"), std::string::npos) << run.output;
}
