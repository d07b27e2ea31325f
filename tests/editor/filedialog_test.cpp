// tests/editor/filedialog_test.cpp -- screen blocks in this process, and the file dialog end
// to end: the probe program on the headless machine, clicked through by scripts, with its
// captures compared against pictures of the dialog drawn here from its layout.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "editor/buttons.h"
#include "editor/filedialog.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "platform/pc/dosfile.h"
#include "platform/pc/inside.h"
#include "platform/pc/runtime.h"
#include "tests/support/run_program.h"

#ifndef DIALOG_PROBE_PATH
#error "DIALOG_PROBE_PATH names the probe program"
#endif

namespace {

//-----------------------------------------------------------------------------
// Screen blocks
//-----------------------------------------------------------------------------
class ScreenBlocks : public testing::Test {
protected:
    void SetUp() override {
        drawTarget = frame.data();
        rowWidth = 320;
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7 + i / 320);
    }
    void TearDown() override { drawTarget = nullptr; }
    std::vector<uint8_t> frame = std::vector<uint8_t>(64000);
};

TEST_F(ScreenBlocks, NewBlocksAreZeroedAndTakeWidthTimesHeightPlusFour) {
    const uint64_t before = AllocatedBytes();
    ScreenBlock* block = NewScreenBlock(185, 160);
    EXPECT_EQ(AllocatedBytes() - before, 29604u);
    EXPECT_EQ(block->width, 185);
    EXPECT_EQ(block->height, 160);
    const uint8_t* pixels = ScreenBlockPixels(block);
    EXPECT_TRUE(std::all_of(pixels, pixels + 185 * 160, [](uint8_t p) { return p == 0; }));
    FreeScreenBlock(block);
    EXPECT_EQ(AllocatedBytes(), before);
}

TEST_F(ScreenBlocks, GetCopiesRowsAndPutGivesThemBackExactly) {
    const std::vector<uint8_t> original = frame;
    ScreenBlock* block = NewScreenBlock(185, 160);
    GetScreenBlock(block, 68, 21);
    const uint8_t* pixels = ScreenBlockPixels(block);
    for (const auto& [x, y] : {std::pair{0, 0}, {184, 0}, {0, 159}, {184, 159}, {100, 77}})
        EXPECT_EQ(pixels[y * 185 + x], original[size_t((21 + y) * 320 + 68 + x)]) << x << "," << y;
    std::fill(frame.begin(), frame.end(), uint8_t(3));
    PutScreenBlock(block, 68, 21);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= 68 && x <= 252 && y >= 21 && y <= 180;
            ASSERT_EQ(frame[size_t(y * 320 + x)], inside ? original[size_t(y * 320 + x)] : 3) << x << "," << y;
        }
    // Put elsewhere: the same rows, at the new place.
    PutScreenBlock(block, 0, 0);
    EXPECT_EQ(frame[0], original[21 * 320 + 68]);
    EXPECT_EQ(frame[159 * 320 + 184], original[180 * 320 + 252]);
    EXPECT_EQ(frame[185], 3);
    FreeScreenBlock(block);
    // Whole-frame blocks reach every corner.
    const std::vector<uint8_t> current = frame;
    ScreenBlock* whole = NewScreenBlock(320, 200);
    GetScreenBlock(whole, 0, 0);
    std::fill(frame.begin(), frame.end(), uint8_t(0));
    PutScreenBlock(whole, 0, 0);
    EXPECT_EQ(frame, current);
    FreeScreenBlock(whole);
}

//-----------------------------------------------------------------------------
// Pictures of the dialog, drawn here from its layout
//-----------------------------------------------------------------------------
using Frame = std::vector<uint8_t>;

// The dialog's seven text buttons, as (label, x, y), and the one to draw pressed.
struct LayoutButton {
    const char* label;
    int16_t x, y;
};
constexpr LayoutButton LayoutButtons[] = {
    {"\x18", 175, 53},  {"\x19", 175, 163}, {"OK    ", 194, 39}, {"Cancel", 194, 53},
    {"Path  ", 194, 67}, {"Drive ", 194, 81}, {"Delete", 194, 95},
};
enum : int { NonePressed = -1, PathButton = 4, DriveButton = 5, DeleteButton = 6 };

// The dialog as it should look over the screen `under`: title bar, frames, the list from
// `top` with the outline of `selected` when it is on screen, the name field and the buttons.
Frame DialogPicture(const Frame& under, std::string_view title, const std::vector<std::string>& names, int top,
                    int selected, int pressed = NonePressed) {
    Frame picture = under;
    uint8_t* const target = drawTarget;
    drawTarget = picture.data();
    rowWidth = 320;
    SelectFont(8);
    SetTextBackground(0);
    FillBox(70, 23, 250, 178, 7);
    FillBox(71, 24, 249, 35, 4);
    DrawBevel(71, 24, 249, 35, false);
    const int16_t titleX = int16_t(160 - 4 * int(title.size()));
    DrawText(int16_t(titleX + 1), 27, title, 7);
    DrawText(titleX, 26, title, 15);
    DrawBevel(68, 21, 252, 180, true);
    DrawBevel(69, 22, 251, 179, true);
    DrawBevel(73, 53, 172, 175, false);
    DrawBevel(73, 39, 172, 47, false);
    DrawBevel(176, 68, 187, 160, true);
    DrawBevel(175, 67, 188, 161, true);
    PutPixel(175, 67, 7);
    PutPixel(188, 161, 7);
    FillBox(74, 54, 171, 174, 7);
    for (int r = 0; r < 15 && top + r < int(names.size()); ++r)
        DrawText(75, int16_t(55 + 8 * r), names[size_t(top + r)], 15);
    const int d = selected - top;
    if (d >= 0 && d <= 14) DrawBox(74, int16_t(54 + 8 * d), 171, int16_t(62 + 8 * d), 1);
    FillBox(74, 40, 171, 46, 7);
    if (selected < int(names.size())) DrawText(74, 40, names[size_t(selected)], 15);
    // The buttons come from the toolkit, which has its own tests.
    std::array<Button, 8> pool{};
    const bool ready = buttonsReady;
    const int16_t count = buttonCount;
    Button* const owner = buttonPool;
    const uint8_t corner = cornerColour;
    InitButtons(int16_t(pool.size()), pool.data());
    for (const LayoutButton& b : LayoutButtons) AddTextButton(b.label, 8, 0, b.x, b.y, nullptr);
    if (pressed != NonePressed) DrawButton(int16_t(pressed), true);
    buttonsReady = ready;
    buttonCount = count;
    buttonPool = owner;
    cornerColour = corner;
    drawTarget = target;
    return picture;
}

// A rectangle of screen pixels, both corners inclusive.
struct Area {
    int x1, y1, x2, y2;
};
constexpr Area DialogArea = {68, 21, 252, 180};
constexpr Area NoArea = {-1, -1, -1, -1};

// Pixels inside `area` but outside `masked` where the two frames differ; the first few are
// reported as failures when `report` is set.
int Differing(const Frame& a, const Frame& b, Area area = DialogArea, Area masked = NoArea, bool report = true) {
    int count = 0;
    for (int y = area.y1; y <= area.y2; ++y)
        for (int x = area.x1; x <= area.x2; ++x) {
            if (x >= masked.x1 && x <= masked.x2 && y >= masked.y1 && y <= masked.y2) continue;
            if (a[size_t(y * 320 + x)] != b[size_t(y * 320 + x)]) {
                if (report && count < 8)
                    ADD_FAILURE() << "differs at " << x << "," << y << ": " << int(a[size_t(y * 320 + x)]) << " "
                                  << int(b[size_t(y * 320 + x)]);
                ++count;
            }
        }
    return count;
}

// The arrow cursor with its hot spot at (x, y).
Area CursorAt(int x, int y) {
    return {x, y, x + 10, y + 16};
}

//-----------------------------------------------------------------------------
// Running the probe
//-----------------------------------------------------------------------------
// Where things are on the probe's screen and in the dialog.
struct Spot {
    int x, y;
};
constexpr Spot LoadButton = {280, 8}, SaveButton = {280, 22}, QuitButton = {280, 36}, WipeButton = {280, 50},
               MarkButton = {110, 105};
constexpr Spot UpArrow = {181, 59}, DownArrow = {181, 169}, OkButton = {210, 45}, CancelButton = {210, 59};
constexpr Spot DialogButtonSpots[] = {{181, 59}, {181, 169}, {210, 45}, {210, 59}, {210, 73}, {210, 87}, {210, 101}};
constexpr Spot Parked = {300, 190};   // the pointer out of the dialog's way
Spot Row(int r) {
    return {120, 58 + 8 * r};
}

// An input script built step by step; every step leaves the program a few ticks.
struct Script {
    std::string text;
    int tick = 10;
    void Add(const std::string& event) { text += std::to_string(tick) + " " + event + "\n"; }
    void Mouse(Spot at, int buttons) {
        Add("mouse " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(buttons));
    }
    // Press, hold for two ticks, release, park the pointer.
    void Click(Spot at, int buttons = 1) {
        Mouse(at, buttons);
        tick += 2;
        Mouse(at, 0);
        tick += 2;
        Mouse(Parked, 0);
        tick += 2;
    }
    void Press(Spot at) {
        Mouse(at, 1);
        tick += 2;
    }
    void MoveHeld(Spot at) {
        Mouse(at, 1);
        tick += 2;
    }
    void Release(Spot at) {
        Mouse(at, 0);
        tick += 2;
        Mouse(Parked, 0);
        tick += 2;
    }
    void Capture(const std::string& name) {
        Add("capture " + name);
        tick += 2;
    }
    void Close() { Add("close"); }
};

class FileDialogRun : public testing::Test {
protected:
    void SetUp() override { dir = MakeTempDir("filedialog"); }
    void TearDown() override { RemoveTree(dir); }

    // A file whose first line is its own name, to see which file a name opens.
    void Level(const std::string& name) { WriteFile(dir + "/" + name, name + " here\r\n"); }
    void Levels(const std::vector<std::string>& names) {
        for (const std::string& n : names) Level(n);
    }
    // Runs the probe with the script (Quit clicked at the end unless the script closes);
    // the console lines it wrote, without line ends.
    std::vector<std::string> Run(Script script, const std::vector<std::string>& arguments = {}) {
        if (script.text.find(" close\n") == std::string::npos) script.Click(QuitButton);
        WriteFile(dir + "/script.txt", script.text);
        run = RunProgram(DIALOG_PROBE_PATH, arguments, dir, {{"VW_SCRIPT", dir + "/script.txt"}});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        std::vector<std::string> lines;
        std::string line;
        for (char c : run.output) {
            if (c == '\r') continue;
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        if (!line.empty()) lines.push_back(line);
        return lines;
    }
    Frame Capture(const std::string& name) {
        IndexedImage image;
        EXPECT_TRUE(ReadIndexedPng(dir + "/" + name, image)) << name;
        EXPECT_EQ(image.width, 320);
        EXPECT_EQ(image.height, 200);
        return image.pixels;
    }
    // The dialog over the screen as it was when the first dialog opened.
    Frame Picture(std::string_view title, const std::vector<std::string>& names, int top, int selected,
                  int pressed = NonePressed) {
        return DialogPicture(Raw("before1.raw"), title, names, top, selected, pressed);
    }
    Frame Raw(const std::string& name) {
        const std::string bytes = ReadFile(dir + "/" + name);
        EXPECT_EQ(bytes.size(), 64000u) << name;
        return Frame(bytes.begin(), bytes.end());
    }

    std::string dir;
    ProgramRun run;
};

std::vector<std::string> Numbered(const char* stem, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[16];
        snprintf(name, sizeof name, "%s%02d.LEV", stem, i);
        names.push_back(name);
    }
    return names;
}

//-----------------------------------------------------------------------------
// What the dialog lists and returns
//-----------------------------------------------------------------------------
TEST_F(FileDialogRun, ListsTheRegularLevelFilesSortedAndOpensTheChosenOne) {
    Levels({"B.LEV", "A.LEV", "c.lev", "C.LEV", "NOTES.TXT", "LONGNAME1.LEV", "TWO.DOTS.LEV", ".HIDDEN.LEV"});
    ASSERT_EQ(mkdir((dir + "/D.LEV").c_str(), 0755), 0);
    const std::vector<std::string> listed = {"A.LEV", "B.LEV", "C.LEV", "c.lev"};
    Script s;
    s.Click(LoadButton);
    s.Capture("opened.png");
    s.Click(Row(2));
    s.Capture("picked.png");
    s.Click(OkButton);
    s.Click(SaveButton);
    s.Capture("save.png");
    s.Click(Row(3));
    s.Click(OkButton);
    const std::vector<std::string> lines = Run(s);
    EXPECT_EQ(lines, (std::vector<std::string>{"Load World: [C.LEV] C.LEV here", "Save World: [c.lev] c.lev here",
                                               "quit"}));
    EXPECT_EQ(Differing(Capture("opened.png"), Picture("Load World", listed, 0, 0)), 0);
    EXPECT_EQ(Differing(Capture("picked.png"), Picture("Load World", listed, 0, 2)), 0);
    EXPECT_EQ(Differing(Capture("save.png"), Picture("Save World", listed, 0, 2)), 0)
        << "the earlier choice is offered again";
}

TEST_F(FileDialogRun, TheTitleIsCentredWithItsShadowOnePixelDownAndRight) {
    Level("A.LEV");
    Script s;
    s.Click(LoadButton);
    s.Capture("opened.png");
    s.Click(CancelButton);
    Run(s);
    const Frame shot = Capture("opened.png");
    // "Load World": white from x 120 at y 26, light grey shadow from (121, 27), on red.
    Frame text(64000, 0), shadow(64000, 0);
    uint8_t* const target = drawTarget;
    rowWidth = 320;
    SelectFont(8);
    SetTextBackground(0);
    drawTarget = text.data();
    DrawText(120, 26, "Load World", 15);
    drawTarget = shadow.data();
    DrawText(121, 27, "Load World", 7);
    drawTarget = target;
    for (int y = 24; y <= 35; ++y)
        for (int x = 72; x <= 248; ++x) {
            const size_t i = size_t(y * 320 + x);
            const uint8_t expected = text[i] != 0 ? 15 : shadow[i] != 0 ? 7 : y == 24 ? 8 : y == 35 ? 15 : 4;
            ASSERT_EQ(shot[i], expected) << x << "," << y;
        }
}

TEST_F(FileDialogRun, TwentyFilesScrollFiveTimesAndNotASixth) {
    const std::vector<std::string> names = Numbered("F", 20);
    Levels(names);
    Script s;
    s.Click(LoadButton);
    for (int i = 0; i < 4; ++i) s.Click(DownArrow);
    s.Capture("down4.png");
    s.Click(DownArrow);
    s.Capture("down5.png");
    s.Click(DownArrow);
    s.Capture("down6.png");
    s.Click(UpArrow);
    s.Capture("up1.png");
    s.Click(Row(14));   // F18
    s.Capture("picked.png");
    s.Click(CancelButton);
    s.Click(LoadButton);
    s.Capture("reopened.png");
    s.Click(OkButton);
    const std::vector<std::string> lines = Run(s);
    EXPECT_EQ(lines, (std::vector<std::string>{"Load World: []", "Load World: [F18.LEV] F18.LEV here", "quit"}));
    EXPECT_EQ(Differing(Capture("down4.png"), Picture("Load World", names, 4, 0)), 0);
    EXPECT_EQ(Differing(Capture("down5.png"), Picture("Load World", names, 5, 0)), 0);
    EXPECT_EQ(Differing(Capture("down6.png"), Picture("Load World", names, 5, 0)), 0);
    EXPECT_EQ(Differing(Capture("up1.png"), Picture("Load World", names, 4, 0)), 0);
    EXPECT_EQ(Differing(Capture("picked.png"), Picture("Load World", names, 4, 18)), 0);
    // Opened again: the list from its first entry, the earlier choice (by index, even after
    // Cancel) only in the name field.
    EXPECT_EQ(Differing(Capture("reopened.png"), Picture("Load World", names, 0, 18)), 0);
}

// With 317 matching files the first 200 by name are listed, whatever order the directory
// keeps them in, and the title says how many of how many.
TEST_F(FileDialogRun, TheFirstTwoHundredNamesByNameAreListedAndTheTitleCountsThem) {
    std::vector<std::string> all;
    for (int i = 316; i >= 0; --i) {   // made last to first, so that no file system keeps name order
        char name[16];
        snprintf(name, sizeof name, "L%03d.LEV", (i * 7) % 317);
        all.push_back(name);
    }
    Levels(all);
    std::sort(all.begin(), all.end());
    const std::vector<std::string> names(all.begin(), all.begin() + 200);
    Script s;
    s.Click(LoadButton);
    s.Capture("opened.png");
    for (int i = 0; i < 186; ++i) s.Click(DownArrow);   // one more than the list can scroll
    s.Click(Row(14));
    s.Capture("end.png");
    s.Click(OkButton);
    s.Click(SaveButton);
    s.Capture("save.png");
    s.Click(CancelButton);
    EXPECT_EQ(Run(s), (std::vector<std::string>{"Load World: [L199.LEV] L199.LEV here", "Save World: []", "quit"}));
    EXPECT_EQ(Differing(Capture("opened.png"), Picture("Load World 200 of 317", names, 0, 0)), 0);
    EXPECT_EQ(Differing(Capture("end.png"), Picture("Load World 200 of 317", names, 185, 199)), 0);
    EXPECT_EQ(Differing(Capture("save.png"), Picture("Save World 200 of 317", names, 0, 199)), 0);

    // Exactly 200: the title as ever.
    for (int i = 200; i < 317; ++i) std::remove((dir + "/" + all[size_t(i)]).c_str());
    Script again;
    again.Click(LoadButton);
    again.Capture("two-hundred.png");
    again.Click(CancelButton);
    Run(again);
    EXPECT_EQ(Differing(Capture("two-hundred.png"), Picture("Load World", names, 0, 0)), 0);
}

// The title with its count in words while that fits the bar's 22 characters, exactly
// 22 among them; in figures beyond.
TEST_F(FileDialogRun, TheCountInWordsFillsTheTitleBarToItsLastCharacter) {
    struct TitleCase {
        int files;
        const char* title;
    };
    constexpr TitleCase cases[] = {
        {999, "Load World 200 of 999"},     // 21 characters
        {1000, "Load World 200 of 1000"},   // 22: the bar's width
        {10000, "Load World 200/10000"},    // 23 in words
    };
    std::vector<std::string> names;
    int made = 0;
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.title);
        for (; made < c.files; ++made) {
            char name[16];
            snprintf(name, sizeof name, "%05d.LEV", made);
            WriteFile(dir + "/" + name, "");
            if (made < 200) names.push_back(name);
        }
        Script s;
        s.Click(LoadButton);
        s.Capture("opened.png");
        s.Click(CancelButton);
        Run(s);
        EXPECT_EQ(Differing(Capture("opened.png"), Picture(c.title, names, 0, 0)), 0);
    }
}

// Names of the full twelve characters fit the list and the name field; with more than 15
// names the bottom pixel row of the list (y 174) is the last row's outline and picks
// nothing; the last entry picked is offered again when the dialog reopens, in the name
// field only, with the list from its first entry.
TEST_F(FileDialogRun, TwelveCharacterNamesTheBottomRowAndReopeningAfterTheLastEntry) {
    std::vector<std::string> names;
    for (int i = 0; i < 17; ++i) {
        char name[16];
        snprintf(name, sizeof name, "ABCDEF%02d.LEV", i);
        names.push_back(name);
    }
    Levels(names);
    Level("ABCDEFGHI.LEV");   // thirteen characters: not 8.3, not listed
    Script s;
    s.Click(LoadButton);
    s.Click(Row(14));
    s.Capture("row14.png");
    s.Click({120, 174});   // the bottom pixel row: below row 14, so nothing
    s.Capture("bottom.png");
    s.Click(DownArrow);
    s.Click(DownArrow);
    s.Click(DownArrow);   // only two scrolls: the last page shows the last 15 names
    s.Click(Row(14));     // the last entry, ABCDEF16
    s.Capture("last.png");
    s.Click(OkButton);
    s.Click(LoadButton);
    s.Capture("reopened.png");
    s.Click(OkButton);
    EXPECT_EQ(Run(s), (std::vector<std::string>{"Load World: [ABCDEF16.LEV] ABCDEF16.LEV here",
                                               "Load World: [ABCDEF16.LEV] ABCDEF16.LEV here", "quit"}));
    const Frame row14 = Capture("row14.png");
    EXPECT_EQ(Differing(row14, Picture("Load World", names, 0, 14)), 0);
    EXPECT_EQ(row14[size_t(174 * 320 + 120)], 1) << "the outline's bottom edge is the list's bottom pixel row";
    EXPECT_EQ(Differing(Capture("bottom.png"), Picture("Load World", names, 0, 14)), 0);
    EXPECT_EQ(Differing(Capture("last.png"), Picture("Load World", names, 2, 16)), 0);
    EXPECT_EQ(Differing(Capture("reopened.png"), Picture("Load World", names, 0, 16)), 0);
}

TEST_F(FileDialogRun, FifteenFilesDoNotScroll) {
    const std::vector<std::string> names = Numbered("G", 15);
    Levels(names);
    Script s;
    s.Click(LoadButton);
    s.Click(DownArrow);
    s.Capture("down.png");
    s.Click(UpArrow);
    s.Capture("up.png");
    s.Click(OkButton);
    EXPECT_EQ(Run(s), (std::vector<std::string>{"Load World: [G00.LEV] G00.LEV here", "quit"}));
    EXPECT_EQ(Differing(Capture("down.png"), Picture("Load World", names, 0, 0)), 0);
    EXPECT_EQ(Differing(Capture("up.png"), Picture("Load World", names, 0, 0)), 0);
}

TEST_F(FileDialogRun, ClickingTheChoiceOrBelowTheLastNameChangesNothingAndDraggingPicks) {
    const std::vector<std::string> names = {"ONE.LEV", "THREE.LEV", "TWO.LEV"};
    Levels(names);
    Script s;
    s.Click(LoadButton);
    s.Capture("opened.png");
    s.Click(Row(0));
    s.Capture("same_row.png");
    s.Click(Row(3));
    s.Click(Row(14));
    s.Click({120, 174});   // the region's last pixel row lies below row 14
    s.Capture("below.png");
    s.Press(Row(0));
    s.MoveHeld(Row(1));
    s.MoveHeld(Row(2));
    s.MoveHeld(Row(5));
    s.Release(Row(5));
    s.Capture("dragged.png");
    s.Click(OkButton);
    EXPECT_EQ(Run(s), (std::vector<std::string>{"Load World: [TWO.LEV] TWO.LEV here", "quit"}));
    const Frame opened = Capture("opened.png");
    EXPECT_EQ(Differing(opened, Picture("Load World", names, 0, 0)), 0);
    EXPECT_EQ(Differing(Capture("same_row.png"), opened), 0);
    EXPECT_EQ(Differing(Capture("below.png"), opened), 0);
    EXPECT_EQ(Differing(Capture("dragged.png"), Picture("Load World", names, 0, 2)), 0);
}

TEST_F(FileDialogRun, PathDriveAndDeleteShowTheirPressAndChangeNothing) {
    const std::vector<std::string> names = {"A.LEV", "B.LEV"};
    Levels(names);
    Script s;
    s.Click(LoadButton);
    s.Click(Row(1));
    s.Capture("before.png");
    for (const int b : {PathButton, DriveButton, DeleteButton}) {
        s.Press(DialogButtonSpots[b]);
        s.Capture("held" + std::to_string(b) + ".png");
        s.Release(DialogButtonSpots[b]);
        s.Capture("after" + std::to_string(b) + ".png");
    }
    s.Click(OkButton);
    EXPECT_EQ(Run(s), (std::vector<std::string>{"Load World: [B.LEV] B.LEV here", "quit"}));
    const Frame before = Capture("before.png");
    EXPECT_EQ(Differing(before, Picture("Load World", names, 0, 1)), 0);
    for (const int b : {PathButton, DriveButton, DeleteButton}) {
        SCOPED_TRACE(LayoutButtons[b].label);
        const Spot at = DialogButtonSpots[b];
        EXPECT_EQ(Differing(Capture("held" + std::to_string(b) + ".png"),
                            Picture("Load World", names, 0, 1, b), DialogArea, CursorAt(at.x, at.y)),
                  0);
        EXPECT_EQ(Differing(Capture("after" + std::to_string(b) + ".png"), before), 0);
    }
}

//-----------------------------------------------------------------------------
// Closing
//-----------------------------------------------------------------------------
TEST_F(FileDialogRun, ClosingPutsTheScreenBackAndTheButtonsBeneathReactAgain) {
    Levels({"A.LEV", "B.LEV"});
    Script s;
    s.Click(MarkButton);
    s.Click(LoadButton);
    s.Click(MarkButton);    // under the dialog: the list takes it (row 6, empty)
    s.Click(LoadButton);    // outside the dialog, but disabled while it is open
    s.Click(QuitButton);    // likewise
    s.Capture("open.png");
    s.Click(CancelButton);
    s.Capture("closed.png");
    s.Click(MarkButton);
    s.Click(LoadButton);
    s.Click(Row(1));
    s.Click(OkButton);
    EXPECT_EQ(Run(s), (std::vector<std::string>{"Mark", "Load World: []", "Mark", "Load World: [B.LEV] B.LEV here",
                                                "quit"}));
    EXPECT_EQ(Differing(Capture("open.png"), Picture("Load World", {"A.LEV", "B.LEV"}, 0, 0)), 0);
    for (const char* n : {"1", "2"}) {
        SCOPED_TRACE(n);
        const Frame before = Raw(std::string("before") + n + ".raw");
        EXPECT_EQ(before, Raw(std::string("after") + n + ".raw")) << "the covered area exactly as before";
        EXPECT_GT(Differing(before, Capture("open.png"), DialogArea, NoArea, false), 20000);
    }
    EXPECT_EQ(Differing(Capture("closed.png"), Raw("before1.raw"), {0, 0, 319, 199}, CursorAt(Parked.x, Parked.y)), 0);
}

TEST_F(FileDialogRun, ACloseRequestEndsTheDialogAndTheProgramWithTheScreenPutBack) {
    Level("A.LEV");
    Script s;
    s.Click(LoadButton);
    s.Press(Row(0));        // held while the close request comes
    s.Capture("open.png");
    s.Close();
    EXPECT_EQ(Run(s), (std::vector<std::string>{"Load World: []", "closed"}));
    EXPECT_EQ(Raw("before1.raw"), Raw("after1.raw"));
    EXPECT_EQ(Raw("before1.raw"), Raw("end.raw"));
}

TEST_F(FileDialogRun, TheTickLimitEndsTheDialogLikeACloseRequest) {
    Level("A.LEV");
    Script s;
    s.Click(LoadButton);
    WriteFile(dir + "/script.txt", s.text);
    run = RunProgram(DIALOG_PROBE_PATH, {}, dir, {{"VW_SCRIPT", dir + "/script.txt"}, {"VW_TICK_LIMIT", "200"}});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("VW_TICK_LIMIT"), std::string::npos);
    EXPECT_EQ(run.output, "Load World: []\nclosed\n");
    EXPECT_EQ(Raw("before1.raw"), Raw("after1.raw"));
}

//-----------------------------------------------------------------------------
// No file, and no button left
//-----------------------------------------------------------------------------
TEST_F(FileDialogRun, WithNoMatchingFileOkGivesNothingEvenAfterAnEarlierList) {
    Levels({"A.LEV", "B.LEV"});
    Script s;
    s.Click(LoadButton);
    s.Click(Row(1));
    s.Click(OkButton);
    s.Click(WipeButton);
    s.Click(LoadButton);
    s.Capture("empty.png");
    s.Click(Row(0));
    s.Click(OkButton);
    EXPECT_EQ(Run(s), (std::vector<std::string>{"Load World: [B.LEV] B.LEV here", "Wipe", "Load World: []", "quit"}));
    // The outline of row 0 around an empty row, and an empty name field.
    EXPECT_EQ(Differing(Capture("empty.png"), Picture("Load World", {}, 0, 0)), 0);
}

TEST_F(FileDialogRun, NoRoomForTheCoveredAreaEndsTheProgramWithRunTimeError203) {
    Level("A.LEV");
    Script s;
    s.Click(LoadButton);
    WriteFile(dir + "/script.txt", s.text);
    // The probe allocates nothing else: the 185 x 160 block and its 4-byte head do not fit.
    run = RunProgram(DIALOG_PROBE_PATH, {}, dir, {{"VW_SCRIPT", dir + "/script.txt"}, {"VW_MEMORY_LIMIT", "29603"}});
    EXPECT_EQ(run.exitCode, 203);
    EXPECT_EQ(run.output.rfind("Runtime error 203 at ", 0), 0u) << run.output;
    run = RunProgram(DIALOG_PROBE_PATH, {}, dir,
                     {{"VW_SCRIPT", dir + "/script.txt"}, {"VW_MEMORY_LIMIT", "29604"}, {"VW_TICK_LIMIT", "100"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "Load World: []\nclosed\n");
}

TEST_F(FileDialogRun, AFullPoolEndsTheProgramWithTheMessage) {
    run = RunProgram(DIALOG_PROBE_PATH, {"full"}, dir);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "Not enough buttons available!  Recompile and try again.\n");
}

}  // namespace

//-----------------------------------------------------------------------------
// Typed names
//-----------------------------------------------------------------------------

// A typed name takes what an 8.3 name holds: eight characters of letters, digits, '-'
// and '_', then one '.' and three more; nothing else, and never a '.' first.
TEST(TypedNames, TakeWhatAnEightThreeNameHolds) {
    struct TakesCase {
        const char* typed;
        char ch;
        bool takes;
    };
    constexpr TakesCase cases[] = {
        {"", 'A', true},           {"", '.', false},            {"", '_', true},         {"", '-', true},
        {"", '0', true},           {"ABCDEFG", 'H', true},      {"ABCDEFGH", 'I', false}, {"ABCDEFGH", '.', true},
        {"ABCDEFGH", '_', false},  {"A_B", '_', true},          {"A.", 'L', true},        {"A.LE", 'V', true},
        {"A.LEV", 'X', false},     {"A.LEV", '_', false},       {"A.", '.', false},       {"A.L", '.', false},
        {"ABCDEFGH.LE", 'V', true}, {"ABCDEFGH.LEV", 'A', false}, {"A", 'a', false},       {"A", ' ', false},
        {"A", '/', false},         {"A", '\\', false},          {"A", '~', false},        {"A", '*', false},
        {"A", '@', false},         {"A", '[', false},           {"A", '9', true},         {"A", 'Z', true},
    };
    for (const TakesCase& c : cases)
        EXPECT_EQ(TypedNameTakes(c.typed, c.ch), c.takes) << "'" << c.ch << "' after \"" << c.typed << "\"";
}

// The name a typed text answers: ".LEV" for a name without an extension or with a '.'
// and nothing after it, and the extension typed otherwise.
TEST(TypedNames, AnswerTheNameWithItsExtension) {
    struct NameCase {
        const char* typed;
        const char* name;
    };
    constexpr NameCase cases[] = {
        {"", ""},
        {"A", "A.LEV"},
        {"ABCDEFGH", "ABCDEFGH.LEV"},
        {"A_B-C", "A_B-C.LEV"},
        {"NAME.", "NAME.LEV"},
        {"NAME.TXT", "NAME.TXT"},
        {"NAME.L", "NAME.L"},
        {"ABCDEFGH.LEV", "ABCDEFGH.LEV"},
    };
    for (const NameCase& c : cases) EXPECT_EQ(TypedFileName(c.typed), c.name) << c.typed;
}
