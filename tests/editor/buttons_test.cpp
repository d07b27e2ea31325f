// tests/editor/buttons_test.cpp -- the button toolkit on the headless machine: sizes and
// label positions, drawing, polling and pressing with timed mouse reports, the pool and
// the counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/buttons.h"
#include "gfx/mouse.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "platform/pc/delivery.h"
#include "platform/pc/machine.h"
#include "tests/editor/mouse_reports.h"
#include "tests/support/run_program.h"

namespace {

constexpr int16_t PoolSize = 60;
// One pool serves every test of the fixture; SetUp hands it to InitButtons again, which frees all
// entries.
Button pool[PoolSize];
std::vector<std::string> calls;   // actions run, in order
// This tells an action run during a press from one run after the release.
uint8_t buttonsAtCall;            // mouseButtons when the last action ran

// Button actions are plain functions without arguments, so what they observe has to go into
// globals.
void ActionA() { calls.push_back("A"); buttonsAtCall = mouseButtons; }
void ActionB() { calls.push_back("B"); buttonsAtCall = mouseButtons; }

// The defaulted comparison lets EXPECT_EQ compare whole vectors of points, order included.
struct Point {
    int x, y;
    bool operator==(const Point&) const = default;
};

// Screen, mouse and button pool are shared by the whole process, so the fixture puts all of them
// into a known state before each test.
class ButtonToolkit : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // a mouse.
        ASSERT_TRUE(MouseReset());
        SetGraphicsMode();
        InitButtons(PoolSize, pool);
        calls.clear();
        // Parks the pointer in the bottom left corner with no button down, whatever the previous
        // test left behind.
        Move(0, 199, 0);
    }
    // Runs even after a fatal failure in the test body, so the handler and the graphics mode do
    // not leak into the next test.
    void TearDown() override {
        MouseRemoveHandler();
        SetTextMode();
    }
    // A capture of the screen this many ticks from now; its pixels are read with Picture.
    std::string CaptureLater(int ticks) {
        MachineEvent e{};
        // The due time is absolute, in machine clocks, so the delay is added to the current clock.
        e.due = MachineClock() + uint64_t(ticks) * ClocksPerTick;
        e.kind = EventKind::Capture;
        // The test's name keeps captures of different tests apart. Captures within one test share
        // a path, so each must be read before the next is taken.
        e.path = testing::TempDir() + "buttons_capture_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
        QueueEvent(e);
        return e.path;
    }
    static std::vector<uint8_t> Picture(const std::string& path) {
        IndexedImage image;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(ReadIndexedPng(path, image));
        return image.pixels;
    }
    // A copy of all 320 * 200 pixels, so later drawing does not change an earlier snapshot.
    static std::vector<uint8_t> Screen() { return std::vector<uint8_t>(screenBase, screenBase + 64000); }
    // The caller keeps x in 0..319 and y in 0..199; (280, 8) is byte 8 * 320 + 280 = 2840.
    static uint8_t At(int x, int y) { return screenBase[y * 320 + x]; }
    // Pixels of the colour inside the rectangle, in row order.
    static std::vector<Point> PixelsOf(const std::vector<uint8_t>& frame, uint8_t colour, const Button& b) {
        std::vector<Point> found;
        // Both corners belong to the button, hence the inclusive bounds.
        for (int y = b.y1; y <= b.y2; ++y)
            for (int x = b.x1; x <= b.x2; ++x)
                if (frame[size_t(y * 320 + x)] == colour) found.push_back({x, y});
        return found;
    }
    // The foreground pixels of text drawn at (x, y) with the 8-pixel font, in row order.
    static std::vector<Point> TextPixels(std::string_view text, int x, int y) {
        std::vector<uint8_t> frame(64000, 0);
        // Drawing is redirected to a private frame and the old target put back before returning,
        // so the screen under test is untouched.
        uint8_t* const target = drawTarget;
        drawTarget = frame.data();
        SelectFont(8);
        SetTextBackground(0);
        // Drawn in colour 1 on a frame of zeros. The button's own text colour does not matter,
        // since only positions are compared.
        DrawText(int16_t(x), int16_t(y), text, 1);
        drawTarget = target;
        std::vector<Point> found;
        for (int yy = 0; yy < 200; ++yy)
            for (int xx = 0; xx < 320; ++xx)
                if (frame[size_t(yy * 320 + xx)] == 1) found.push_back({xx, yy});
        return found;
    }
};

//-----------------------------------------------------------------------------
// Sizes and label positions
//-----------------------------------------------------------------------------
struct SizeCase {
    const char* label;
    uint8_t font;
    int16_t x, y;
    // The last pixel column and row inside the button, not one past them.
    int16_t x2, y2;          // expected corner
    // Four pixels for each trailing blank, half a character cell, which centres the visible part.
    int16_t textOffset;
    const char* stored;      // the label as kept
};
// With n characters, blanks included, x2 = x + 8n + 5 and y2 = y + font + 4. For "Load " that is
// 266 + 40 + 5 = 311 and 2 + 8 + 4 = 14. A character counts 8 pixels wide in every font, so "Big"
// at height 16 ends at 10 + 24 + 5 = 39.
const SizeCase SizeCases[] = {
    {"Load ", 8, 266, 2, 311, 14, 4, "Load"},          // five characters, one blank: 46 wide
    {"Tiles", 8, 266, 45, 311, 57, 0, "Tiles"},        // five characters, no blank: also 46 wide
    {"OK    ", 8, 194, 39, 247, 51, 16, "OK"},         // six characters, four blanks: 54 wide
    {"\x1e", 8, 281, 117, 294, 129, 0, "\x1e"},        // one character: 14 x 13
    {"Big", 16, 10, 20, 39, 40, 0, "Big"},             // font height 16: 21 high
    {"Fourteen", 14, 0, 0, 69, 18, 0, "Fourteen"},
    {"   ", 8, 5, 5, 34, 17, 12, "", },                // only blanks: all of them counted
    {"", 8, 5, 5, 10, 17, 0, ""},                      // empty label
    {"ABCDEFGHIJKL", 8, 0, 150, 101, 162, 0, "ABCDEFGHIJ"},   // 12 characters: sized for 12, keeps 10
};

TEST_F(ButtonToolkit, TextButtonsAreSizedFromTheWholeLabel) {
    for (const SizeCase& c : SizeCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.label << "\" at " << c.x << "," << c.y);
        // Emptying the pool makes each case get index 0.
        FreeAllButtons();
        const int16_t i = AddTextButton(c.label, c.font, 4, c.x, c.y, ActionA);
        ASSERT_EQ(i, 0);
        const Button& b = buttonPool[i];
        EXPECT_EQ(b.x1, c.x);
        EXPECT_EQ(b.y1, c.y);
        EXPECT_EQ(b.x2, c.x2);
        EXPECT_EQ(b.y2, c.y2);
        EXPECT_EQ(b.textOffset, c.textOffset);
        // Built from the stored length, so the check does not depend on a terminator after the
        // label.
        EXPECT_EQ(std::string(b.label, b.labelLength), c.stored);
        EXPECT_EQ(b.styleFlags, 0);
        EXPECT_EQ(b.labelFontHeight, c.font);
        EXPECT_EQ(b.textColour, 4);
        EXPECT_EQ(b.occupied, 1);
        EXPECT_EQ(b.disableCount, 0);
        EXPECT_EQ(b.hideCount, 0);
        EXPECT_EQ(b.action, &ActionA);
    }
}

struct LabelCase {
    const char* label;
    int16_t x, y;
    int textX, textY;   // top-left of the label when raised; one more each when pressed
};
// The text starts 3 pixels inside the corner plus the blank offset: "Load " at 266 + 3 + 4 = 273
// and 2 + 3 = 5, "OK    " at 194 + 3 + 16 = 213.
const LabelCase LabelCases[] = {
    {"Load ", 266, 2, 273, 5},
    {"OK    ", 194, 39, 213, 42},   // 19 pixels in from the left edge
    {"Tiles", 266, 45, 269, 48},
    {"\x18", 175, 53, 178, 56},
};

TEST_F(ButtonToolkit, LabelsAreCentredAndMoveWhilePressed) {
    for (const LabelCase& c : LabelCases) {
        SCOPED_TRACE(c.label);
        FreeAllButtons();
        // Wiped before the button is added, because adding one draws it at once and that picture
        // is what the first comparison reads.
        FillBox(0, 0, 319, 199, 0);
        const int16_t i = AddTextButton(c.label, 8, 4, c.x, c.y, ActionA);
        const Button& b = buttonPool[i];
        std::string shown(c.label);
        // Trailing blanks are cut off because the expected position already includes their offset.
        shown.erase(shown.find_last_not_of(' ') + 1);
        // Colour 4 is used by the label alone; frame, bevels and fill have other colours, so these
        // pixels are exactly the text.
        EXPECT_EQ(PixelsOf(Screen(), 4, b), TextPixels(shown, c.textX, c.textY));
        DrawButton(i, true);
        EXPECT_EQ(PixelsOf(Screen(), 4, b), TextPixels(shown, c.textX + 1, c.textY + 1));
    }
}

TEST_F(ButtonToolkit, FramesAreFilledBevelledTwiceWithColouredCorners) {
    // The default corner colour 7 equals the fill, so corners could not be told from it; 1 makes
    // them stand out.
    SetButtonCornerColour(1);
    FillBox(0, 0, 319, 199, 0);
    const int16_t i = AddTextButton("Load ", 8, 4, 266, 2, ActionA);
    struct Expect {
        int x, y;
        uint8_t raised, pressed;
    };
    // Pressing swaps the light 15 and the dark 8 of both bevels, while corners and fill keep their
    // colours.
    const Expect expects[] = {
        {266, 2, 1, 1},   {311, 14, 1, 1},  {266, 14, 1, 1},  {311, 2, 1, 1},     // corners
        {267, 2, 15, 8},  {266, 3, 15, 8},  {310, 14, 8, 15}, {311, 13, 8, 15},  // outer bevel
        {268, 3, 15, 8},  {267, 4, 15, 8},  {309, 13, 8, 15}, {310, 12, 8, 15},  // inner bevel
        {310, 3, 7, 7},   {267, 13, 7, 7},                                       // inner frame's skipped corners
        {269, 4, 7, 7},   {308, 12, 7, 7},  {265, 2, 0, 0},   {312, 14, 0, 0},    // fill, and nothing outside
    };
    // The pressed frame is drawn over the raised one, so it also has to replace every bevel pixel.
    for (const bool pressed : {false, true}) {
        DrawButton(i, pressed);
        for (const Expect& e : expects) {
            SCOPED_TRACE(testing::Message() << e.x << "," << e.y << (pressed ? " pressed" : " raised"));
            EXPECT_EQ(At(e.x, e.y), pressed ? e.pressed : e.raised);
        }
    }
}

TEST_F(ButtonToolkit, RegionsAndHiddenButtonsDrawNothing) {
    FillBox(0, 0, 319, 199, 0);
    const std::vector<uint8_t> before = Screen();
    const int16_t region = AddRegionButton(0, 0, 255, 191, ActionA);
    EXPECT_EQ(buttonPool[region].styleFlags, NoFrame | NoLabel | NoPressFeedback);
    EXPECT_EQ(buttonPool[region].labelLength, 0);
    EXPECT_EQ(buttonPool[region].labelFontHeight, 0);
    EXPECT_EQ(buttonPool[region].textColour, 0);
    // Even the pressed state must leave no trace.
    DrawButton(region, true);
    EXPECT_EQ(Screen(), before);
    const int16_t text = AddTextButton("Save ", 8, 4, 266, 16, ActionA);
    // Adding the text button has drawn it; without this wipe the comparison with the empty screen
    // would fail.
    FillBox(0, 0, 319, 199, 0);
    HideAllButtons();
    DrawButton(text, false);
    DrawButton(text, true);
    EXPECT_EQ(Screen(), before);
}

//-----------------------------------------------------------------------------
// Polling and pressing
//-----------------------------------------------------------------------------
struct ClickCase {
    const char* what;
    int pressX, pressY;
    // A bit mask: 1 is left, 2 right, 4 middle, so 3 is left and right together.
    uint16_t buttons;
    int releaseX, releaseY;
    // The actions expected to have run by the end of the case; empty means none.
    std::vector<std::string> calls;
};

TEST_F(ButtonToolkit, TextButtonsActOnReleaseOverThemselves) {
    const ClickCase cases[] = {
        {"left inside", 280, 8, 1, 290, 10, {"A"}},
        {"right works as left", 280, 8, 2, 280, 8, {"A"}},
        {"middle counts as a press", 280, 8, 4, 280, 8, {"A"}},
        {"both buttons", 280, 8, 3, 280, 8, {"A"}},
        {"released outside", 280, 8, 1, 200, 8, {}},
        {"released just past the corner", 311, 14, 1, 312, 14, {}},
        {"pressed on the corner pixel", 266, 2, 1, 266, 2, {"A"}},
        {"pressed off the button", 265, 8, 1, 280, 8, {}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllButtons();
        calls.clear();
        FillBox(0, 0, 319, 199, 0);
        const int16_t i = AddTextButton("Load ", 8, 4, 266, 2, ActionA);
        const std::vector<uint8_t> raised = Screen();
        // Reference pictures of both states come from DrawButton itself, so this test checks when
        // each state is shown and leaves the pixels to the frame test.
        DrawButton(i, true);
        const std::vector<uint8_t> pressed = Screen();
        DrawButton(i, false);
        // Only the last case presses at x = 265, one pixel left of the button.
        const bool hit = c.pressX != 265;
        Move(c.pressX, c.pressY, c.buttons);
        // The capture at tick 1 and the release at tick 3 must both be queued before PollButtons,
        // which does not return until the button is released. The capture then falls inside the
        // hold.
        const std::string during = hit ? CaptureLater(1) : std::string();
        if (hit) MoveLater(3, c.releaseX, c.releaseY, 0);
        PollButtons();
        if (!hit) {
            // Nothing was under the pointer: PollButtons returned without waiting.
            EXPECT_EQ(mouseButtons, c.buttons);
            PollButtons();   // still down, still nothing
            // The release over the button must not count, as the press began outside.
            Move(c.releaseX, c.releaseY, 0);
        } else {
            EXPECT_EQ(mouseButtons, 0) << "the press waits for the release";
            EXPECT_EQ(Picture(during), pressed) << "drawn pressed while held";
        }
        EXPECT_EQ(Screen(), raised) << "drawn raised afterwards";
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(ButtonToolkit, RegionsActAtOnceAndOnEveryPollWhileHeld) {
    AddRegionButton(0, 0, 255, 191, ActionA);
    Move(100, 100, 1);
    // The pointer moves from 104 to 116 at ticks 1 to 4 and the button comes up at tick 5, all
    // queued so that the loop below only has to wait and poll.
    for (int tick = 1; tick <= 4; ++tick) MoveLater(tick, 100 + 4 * tick, 100, 1);   // a drag
    MoveLater(5, 120, 100, 0);
    PollButtons();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(buttonsAtCall, 1) << "the region acts while the button is still down";
    int polls = 0;
    while (mouseButtons != 0) {
        WaitForInterrupt();
        PollButtons();
        ++polls;
    }
    // The poll before the loop adds one action, and the last poll in the loop, which finds the
    // button up, adds none. Five polls thus give 1 + 4 = 5 actions.
    EXPECT_EQ(calls.size(), size_t(polls)) << "one action per poll with the button down";
    EXPECT_GE(polls, 4);
    // With the button up, another poll must add nothing.
    PollButtons();
    EXPECT_EQ(calls.size(), size_t(polls));
}

TEST_F(ButtonToolkit, PollingWithNoButtonDownDoesNothing) {
    // The region covers the whole screen, so only the missing button press can keep the action
    // from running.
    AddRegionButton(0, 0, 319, 199, ActionA);
    Move(100, 100, 0);
    PollButtons();
    EXPECT_TRUE(calls.empty());
}

TEST_F(ButtonToolkit, HitTestComparesSignedCornersWithThePointer) {
    struct HitCase {
        int16_t x1, y1, x2, y2;
        int px, py;
        bool hit;
    };
    // Negative corners would become large numbers in an unsigned comparison and the first case
    // would miss. The pairs at 5 and 6, and at 20 and 21, show that the far corner is inside and
    // the next pixel is not.
    const HitCase cases[] = {
        {-100, -100, 5, 5, 3, 3, true},    {-100, -100, 5, 5, 6, 3, false},
        {-32768, -32768, 32767, 32767, 319, 199, true},
        {0, 0, 0, 0, 0, 0, true},           {10, 10, 20, 20, 21, 15, false},
        {10, 10, 20, 20, 15, 9, false},     {300, 190, 400, 300, 319, 199, true},
        {10, 10, -5, 20, 0, 15, false},     // x2 below x1: nothing is inside
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << " at " << c.px
                                        << "," << c.py);
        FreeAllButtons();
        calls.clear();
        AddRegionButton(c.x1, c.y1, c.x2, c.y2, ActionA);
        Move(c.px, c.py, 1);
        PollButtons();
        // Released before the next case, so each case starts with a fresh press.
        Move(c.px, c.py, 0);
        EXPECT_EQ(calls.size(), c.hit ? 1u : 0u);
    }
}

TEST_F(ButtonToolkit, LowestIndexWinsWhereButtonsOverlap) {
    AddRegionButton(0, 0, 100, 100, ActionA);
    AddRegionButton(50, 50, 150, 150, ActionB);
    Move(75, 75, 1);
    PollButtons();
    // (75, 75) lies in both regions, (125, 125) only in the second. The button stays down between
    // the polls, as regions act without waiting for a release.
    Move(125, 125, 1);
    PollButtons();
    Move(125, 125, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));
}

TEST_F(ButtonToolkit, DisabledButtonsAreDrawnButDoNotReact) {
    FillBox(0, 0, 319, 199, 0);
    const int16_t load = AddTextButton("Load ", 8, 4, 266, 2, ActionA);
    DisableAllButtons();
    // Clears the picture made when the button was added, so what is found next was drawn while it
    // was disabled.
    FillBox(0, 0, 319, 199, 0);
    DrawButton(load, false);
    EXPECT_EQ(At(270, 8), 7) << "still drawn";
    Move(280, 8, 1);
    const std::vector<uint8_t> raised = Screen();
    // No release is queued: a disabled button must let this return at once and not start waiting.
    PollButtons();
    EXPECT_EQ(Screen(), raised) << "no press is shown";
    Move(280, 8, 0);
    EXPECT_TRUE(calls.empty());
    // A button added while the others are disabled is enabled; it lies over Load here.
    AddRegionButton(266, 2, 311, 14, ActionB);
    Move(280, 8, 1);
    PollButtons();
    Move(280, 8, 0);
    EXPECT_EQ(calls, std::vector<std::string>{"B"});
    EnableAllButtons();
    Move(280, 8, 1);
    // Load is a text button, so its press lasts until a release; this one has to be queued before
    // polling.
    MoveLater(2, 280, 8, 0);
    PollButtons();
    EXPECT_EQ(calls, (std::vector<std::string>{"B", "A"})) << "enabled again, the lower index wins";
}

TEST_F(ButtonToolkit, HiddenButtonsThatAreEnabledStillReact) {
    AddTextButton("Load ", 8, 4, 266, 2, ActionA);
    // Hiding affects drawing alone; the hit test goes on looking at the disable count.
    HideAllButtons();
    Move(280, 8, 1);
    MoveLater(2, 280, 8, 0);
    PollButtons();
    EXPECT_EQ(calls, std::vector<std::string>{"A"});
}

TEST_F(ButtonToolkit, CountersNestAndNeverGoBelowZero) {
    const int16_t a = AddTextButton("A", 8, 4, 0, 0, ActionA);
    // Both counters are zero here, so one call too many must leave them there.
    EnableAllButtons();
    ShowAllButtons();
    EXPECT_EQ(buttonPool[a].disableCount, 0);
    EXPECT_EQ(buttonPool[a].hideCount, 0);
    DisableAllButtons();
    DisableAllButtons();
    HideAllButtons();
    // Added after two disables and a hide, yet it starts with counters of its own at zero.
    const int16_t b = AddTextButton("B", 8, 4, 20, 0, ActionB);
    EXPECT_EQ(buttonPool[a].disableCount, 2);
    EXPECT_EQ(buttonPool[a].hideCount, 1);
    EXPECT_EQ(buttonPool[b].disableCount, 0);
    // One call undoes one disable: a goes from 2 to 1, while b stays at 0.
    EnableAllButtons();
    EXPECT_EQ(buttonPool[a].disableCount, 1);
    EXPECT_EQ(buttonPool[b].disableCount, 0);
    EnableAllButtons();
    EnableAllButtons();
    ShowAllButtons();
    ShowAllButtons();
    EXPECT_EQ(buttonPool[a].disableCount, 0);
    EXPECT_EQ(buttonPool[a].hideCount, 0);
    EXPECT_EQ(buttonPool[b].hideCount, 0);
    EXPECT_EQ(buttonPool[5].disableCount, 0) << "free entries are not counted";
}

//-----------------------------------------------------------------------------
// The pool
//-----------------------------------------------------------------------------
TEST_F(ButtonToolkit, InitButtonsFreesThePoolAndSetsTheCornerColour) {
    // A changed colour and a used entry give InitButtons something to reset.
    SetButtonCornerColour(1);
    AddTextButton("A", 8, 4, 0, 0, ActionA);
    InitButtons(PoolSize, pool);
    EXPECT_TRUE(buttonsReady);
    EXPECT_EQ(buttonCount, PoolSize);
    EXPECT_EQ(buttonPool, pool);
    EXPECT_EQ(GetButtonCornerColour(), 7);
    EXPECT_EQ(cornerColour, 7);
    EXPECT_EQ(FindFreeButton(), 0);
    SetButtonCornerColour(23);
    EXPECT_EQ(GetButtonCornerColour(), 23);
}

TEST_F(ButtonToolkit, TheLowestFreeIndexIsTakenAndFreedIndexesAreReused) {
    // Fills the pool from index 0 to 59 in order, so that FindFreeButton has nothing left to give.
    for (int16_t i = 0; i < PoolSize; ++i) EXPECT_EQ(AddRegionButton(0, 0, 1, 1, ActionA), i);
    EXPECT_EQ(FindFreeButton(), -1);
    FreeButton(37);
    EXPECT_EQ(FindFreeButton(), 37);
    EXPECT_EQ(AddTextButton("Only", 8, 4, 0, 0, ActionB), 37) << "59 in use: the only free index";
    FreeButton(12);
    FreeButton(3);
    // Entry 12 was freed before 3, but 3 is handed out first: the index decides, not which was
    // freed earlier.
    EXPECT_EQ(AddRegionButton(0, 0, 1, 1, ActionA), 3);
    EXPECT_EQ(AddRegionButton(0, 0, 1, 1, ActionA), 12);
    FreeAllButtons();
    EXPECT_EQ(FindFreeButton(), 0);
}

namespace {
// The fields of an entry, as one comparable text.
std::string EntryText(const Button& b) {
    // The whole label array goes in, also the bytes past the label's length, so remains of a
    // longer label would show.
    std::string text = std::string(b.label, sizeof b.label) + "|";
    for (int v : {int(b.labelLength), int(b.styleFlags), int(b.labelFontHeight), int(b.x1), int(b.y1), int(b.x2),
                  int(b.y2), int(b.textOffset), int(b.disableCount), int(b.hideCount), int(b.textColour),
                  int(b.occupied)})
        text += std::to_string(v) + ",";
    // Action addresses differ from run to run, so a letter stands for each; "?" covers anything
    // else, null included.
    return text + (b.action == ActionA ? "A" : b.action == ActionB ? "B" : "?");
}
}  // namespace

// An entry given back and taken again holds nothing of the button it held before: the
// same add gives the same entry as in a pool never used.
TEST_F(ButtonToolkit, AReusedEntryIsAsIfNew) {
    using Adder = int16_t (*)();
    // Lambdas without captures convert to plain function pointers, which lets the arrays below
    // hold them.
    const Adder text = [] { return AddTextButton("Ok ", 8, 4, 10, 20, ActionA); };
    const Adder region = [] { return AddRegionButton(5, 6, 7, 8, ActionB); };
    const Adder previous[] = {region, text};   // a region's entry becomes a text button's, and back
    const Adder next[] = {text, region};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "text button after a region" : "region after a text button");
        static Button fresh[PoolSize];   // never used: every field zero
        // The array is static and so survives the first round; it is zeroed again for the second.
        for (Button& b : fresh) b = Button{};
        InitButtons(PoolSize, fresh);
        // The reference text is taken while fresh is the active pool, before InitButtons switches
        // to the used one.
        const std::string expected = EntryText(fresh[next[k]()]);

        InitButtons(PoolSize, pool);
        // The entry before: a wider label in another font and colour, disabled and hidden twice.
        AddTextButton("Longer    ", 16, 9, 100, 100, ActionB);
        FreeButton(0);
        ASSERT_EQ(previous[k](), 0);
        // Both counters of entry 0 stand at 2 when it is freed, so a count carried over would
        // differ from the reference.
        DisableAllButtons();
        DisableAllButtons();
        HideAllButtons();
        HideAllButtons();
        FreeButton(0);
        // The entry has to be number 0 again, since pool[0] is what gets compared.
        ASSERT_EQ(next[k](), 0);
        EXPECT_EQ(EntryText(pool[0]), expected);
    }
}

// A plain TEST, because the fixture's SetUp would call InitButtons and hand over a pool.
TEST(ButtonsBeforeInit, AddingDoesNothingAndGivesNoIndex) {
    // The state of a program that has not handed over its pool.
    buttonsReady = false;
    buttonCount = 0;
    buttonPool = nullptr;
    EXPECT_EQ(AddTextButton("Load ", 8, 4, 266, 2, ActionA), -1);
    EXPECT_EQ(AddRegionButton(0, 0, 10, 10, ActionA), -1);
    EXPECT_EQ(FindFreeButton(), -1);
    // These calls have no result to check; each has to return without touching the null pool.
    DrawButton(0, false);
    PressButton(0);
    FreeButton(0);
    FreeAllButtons();
    PollButtons();
    DisableAllButtons();
    EnableAllButtons();
    // The corner colour is kept apart from the pool, so it can be set without one.
    SetButtonCornerColour(3);
    EXPECT_EQ(GetButtonCornerColour(), 3);
}

//-----------------------------------------------------------------------------
// Close requests (last: a close request stays set for the rest of the process)
//-----------------------------------------------------------------------------
TEST_F(ButtonToolkit, ACloseRequestEndsTheWaitForReleaseWithoutAnAction) {
    // The close request is the last thing a test in this process may do: it stays set.
    AddTextButton("Load ", 8, 4, 266, 2, ActionA);
    // The button goes down and no release is queued, so only the close request can end the wait.
    Move(280, 8, 1);
    MachineEvent close{};
    close.due = MachineClock() + 3 * ClocksPerTick;
    close.kind = EventKind::Close;
    QueueEvent(close);
    // Nothing in this test sets the flag, so the return from PollButtonsUntil is due to the close
    // request.
    bool done = false;
    PollButtonsUntil(done);
    EXPECT_TRUE(CloseRequested());
    // Still 1: the wait ended with the button held, and so no action may run.
    EXPECT_EQ(mouseButtons, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(At(270, 8), 7);
    EXPECT_EQ(At(267, 3), 15) << "drawn raised again";
}

}  // namespace
