// tests/platform/host/pad_test.cpp -- game pads as one more keyboard: the mapping and its file,
// thresholds and hysteresis, several pads as one keyboard, release on unplug and focus
// loss, repeat (in-process, no SDL); and end to end, SDL's virtual pads driven by scripts
// of the probe program on the headless machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/inside.h"
#include "platform/host/padkeys.h"
#include "platform/pc/delivery.h"
#include "platform/pc/machine.h"
#include "platform/window/inside.h"
#include "tests/platform/runner.h"

namespace {
// Drives pad events into a keyboard interrupt handler and compares the scan code bytes that come
// out with written lists. The in-process tests call the pad functions directly; the handler
// appends each byte to this vector, and the fixture empties it between tests and on each read. The
// end-to-end tests write a script and perhaps a mapping file into a scratch directory, run the
// probe program and compare its output, errors and exit code. The mapping and script parsers are
// also called alone, with texts they must accept and texts they must refuse with a line and a
// reason.
std::vector<std::string> keys;   // "tick:byte" as the program's keyboard handler got them

void LoggingKeyboard() {
    char text[32];
    // For a byte the longest text is 20 digits, the colon, two hex digits and the ending zero, 24
    // characters, so 32 are enough.
    snprintf(text, sizeof text, "%llu:%02x", (unsigned long long)MachineTicks(), ReadKeyboardData());
    keys.push_back(text);
}

// Gives each test a headless machine with no pads, the logging handler installed and an empty log.
// The handler is installed after the resets, and the log is cleared last so that nothing from an
// earlier test is read as this one's.
class Pads : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes googletest skip the test body, while TearDown still runs.
        ASSERT_TRUE(HeadlessMachine());
        MachineResetForTests();
        PadResetForTests();
        SetInterruptVector(KeyboardInterrupt, LoggingKeyboard);
        keys.clear();
    }
    void TearDown() override {
        PadResetForTests();
        MachineResetForTests();
    }
    // The bytes delivered so far, without their ticks.
    static std::vector<std::string> Bytes() {
        // Lets the handler take what is still pending, so that a test sees the bytes of the pad
        // call it has just made.
        ServiceInterrupts();
        std::vector<std::string> bytes;
        // Cuts after the colon: "120:39" becomes "39". The handler writes a colon into each entry,
        // so find always succeeds.
        for (const std::string& k : keys) bytes.push_back(k.substr(k.find(':') + 1));
        // Reading empties the log. Each call thus returns the bytes since the last one, and an
        // empty list means that nothing new was sent.
        keys.clear();
        return bytes;
    }
};

using Strings = std::vector<std::string>;
constexpr int LeftX = int(PadAxis::LeftX), LeftY = int(PadAxis::LeftY), RightTrigger = int(PadAxis::RightTrigger);
}  // namespace

//-----------------------------------------------------------------------------
// Mapping and its file
//-----------------------------------------------------------------------------
TEST(PadMappingFile, TheDefaultPlaysTheBundledKeys) {
    const PadMapping m = DefaultPadMapping();
    struct Row {
        PadControl control;
        uint8_t code;
    };
    // Codes are decimal here and in the mapping file, but hexadecimal in the byte lists further
    // down: 57 is "39", 72 is "48", 75 is "4b". Several controls may share a code, as the stick
    // and the direction pad do for 75 and 77.
    const Row rows[] = {
        {PadControl::LeftStickLeft, 75}, {PadControl::LeftStickRight, 77}, {PadControl::DPadLeft, 75},
        {PadControl::DPadRight, 77},     {PadControl::RightTrigger, 72},   {PadControl::DPadUp, 72},
        {PadControl::A, 57},             {PadControl::B, 28},              {PadControl::X, 36},
        {PadControl::Y, 30},             {PadControl::LeftShoulder, 15},   {PadControl::RightShoulder, 38},
        {PadControl::Start, 1},          {PadControl::Back, 16},
    };
    int mapped = 0;
    // Code 0 means that a control sends nothing. The count of 14 equals the number of rows, so
    // together with the loop below it shows that no control outside the table is mapped.
    for (int c = 0; c < PadControlCount; ++c) mapped += m.code[c] != 0;
    EXPECT_EQ(mapped, 14);
    for (const Row& r : rows) EXPECT_EQ(m.code[int(r.control)], r.code) << PadControlName(int(r.control));
}

TEST(PadMappingFile, TheBundledExampleIsTheDefault) {
    // Starts with all codes 0, so codes that match the default must have come from the file.
    PadMapping parsed{};
    int line = 0;
    std::string message;
    ASSERT_TRUE(ParsePadMapping(ReadFile(VW_ASSETS_DIR "/gamepad.ini"), parsed, line, message))
        << line << ": " << message;
    const PadMapping expected = DefaultPadMapping();
    // Compares the unmapped controls too, so a change to either the file or the built-in default
    // must be made in both.
    for (int c = 0; c < PadControlCount; ++c) EXPECT_EQ(parsed.code[c], expected.code[c]) << PadControlName(c);
}

TEST(PadMappingFile, NamesCodesAndComments) {
    PadMapping m{};
    int line = 0;
    std::string message;
    // One text covers a byte order mark, both comment signs, an empty line, spaces and tabs around
    // name and code, names in other letter cases, and a last line without a line end.
    ASSERT_TRUE(ParsePadMapping("\xEF\xBB\xBF; comment\r\n# another\r\n\r\n  a = 16 ; quit\r\nRIGHTTRIGGER=127\r\n"
                                "dpaddown=1\r\n\tLeftStickUp\t=\t72\t# thrust",
                                m, line, message))
        << line << ": " << message;
    EXPECT_EQ(m.code[int(PadControl::A)], 16);
    EXPECT_EQ(m.code[int(PadControl::RightTrigger)], 127);
    EXPECT_EQ(m.code[int(PadControl::DPadDown)], 1);
    EXPECT_EQ(m.code[int(PadControl::LeftStickUp)], 72);
    EXPECT_EQ(m.code[int(PadControl::B)], 0) << "a control not named sends nothing";
    // m still holds the codes of the text above. An accepted text replaces the whole mapping
    // rather than adding to it, so A goes from 16 to 0, and an empty file is valid.
    ASSERT_TRUE(ParsePadMapping("", m, line, message));
    for (int c = 0; c < PadControlCount; ++c) EXPECT_EQ(m.code[c], 0);
    // Every control's name is understood.
    for (int c = 0; c < PadControlCount; ++c) {
        // The names given out by PadControlName must be read back by the parser as the same
        // control; 9 is just a code within 1..127.
        ASSERT_TRUE(ParsePadMapping(std::string(PadControlName(c)) + "=9\n", m, line, message)) << message;
        EXPECT_EQ(m.code[c], 9);
    }
}

TEST(PadMappingFile, RefusedWithLineAndReason) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"A=57\nTrigger=72\n", 2, "unknown button \"Trigger\" (the buttons are A, B, X, Y, Back,"},
        {"A=0\n", 1, "the code of A must be a scan code 1..127 in decimal, not \"0\""},
        {"A=128\n", 1, "the code of A must be a scan code 1..127 in decimal, not \"128\""},
        {"Back=-1\n", 1, "the code of Back must be a scan code 1..127 in decimal, not \"-1\""},
        {"B=$10\n", 1, "not \"$10\""},
        {"B=57x\n", 1, "not \"57x\""},
        {"B=00057\n", 1, "not \"00057\""},
        {"B=\n", 1, "not \"\""},
        {"A=99999999999\n", 1, "not \"99999999999\""},              // far past a 32-bit int
        {"A=57\nB=\xff\xfe\xfd\xfc\n", 2, "not \"\xff\xfe\xfd\xfc\""},   // bytes above 127
        {"A=\xb9\xb9\xb9\n", 1, "not \"\xb9\xb9\xb9\""},
        {"\n\nA=57\nB=28\na=16\n", 5, "A is given twice (first on line 3)"},
        {"[Gamepad]\n", 1, "expected BUTTON=CODE, not \"[Gamepad]\""},
        {"A 57\n", 1, "expected BUTTON=CODE"},
        {"=57\n", 1, "unknown button \"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Begins with the default, whose A is 57, so that the last check can tell whether a
        // refused text altered the mapping.
        PadMapping m = DefaultPadMapping();
        int line = 0;
        std::string message;
        EXPECT_FALSE(ParsePadMapping(c.text, m, line, message));
        EXPECT_EQ(line, c.line);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(m.code[int(PadControl::A)], 57) << "a refused file changes nothing";
    }
}

//-----------------------------------------------------------------------------
// Keys from controls
//-----------------------------------------------------------------------------
TEST_F(Pads, ButtonsSendTheMakeAndBreakOfTheirKey) {
    // The number is an identifier chosen by the caller, not an index of a slot: AllSlotsTaken uses
    // numbers from 100 up.
    ASSERT_TRUE(PadPlugged(7));
    const PadMapping m = DefaultPadMapping();
    // The same number serves as a button and as an index into the mapping, so the buttons must
    // stay the first PadButtonCount entries of PadControl, before the stick and trigger
    // directions.
    for (int button = 0; button < PadButtonCount; ++button) {
        SCOPED_TRACE(PadControlName(button));
        PadButton(7, button, true);
        PadButton(7, button, true);   // a second report of the same press adds nothing
        PadButton(7, button, false);
        // Two hex digits and the ending zero. A code is at most 127, so setting bit 7 for the
        // break gives at most ff: A's 57 is 39 when pressed and b9 when released.
        char make[3], brk[3];
        snprintf(make, sizeof make, "%02x", m.code[button]);
        snprintf(brk, sizeof brk, "%02x", m.code[button] | 0x80);
        // The parentheses round the braced list keep its comma from splitting the macro's
        // arguments; the other lists of two or more bytes have them for the same reason.
        EXPECT_EQ(Bytes(), m.code[button] == 0 ? Strings{} : Strings({make, brk}));
    }
    PadButton(8, int(PadControl::A), true);   // a pad that is not plugged in
    PadButton(7, PadButtonCount, true);       // and a button out of range
    EXPECT_EQ(Bytes(), Strings{});
}

TEST_F(Pads, SticksAndTriggersPressAtHalfWayAndLetGoBelowThreeEighths) {
    ASSERT_TRUE(PadPlugged(1));
    struct Step {
        int axis;
        int32_t value;
        Strings bytes;
    };
    // The rows build on each other, as each starts from the state the last one left, so they can't
    // be reordered. Of a full 32768, a press needs 16384 (a half) and a release needs less than
    // 12288 (three eighths). Between the two the control keeps its state: -14000 sends nothing
    // after the release at -12287, though -12288 was still held before it. When the stick crosses
    // over in one move, the old side's break comes before the new side's make.
    const Step steps[] = {
        {LeftX, -16383, {}},            // just short of the threshold
        {LeftX, -16384, {"4b"}},        // half way left: Left down
        {LeftX, -12288, {}},            // still held inside the hysteresis
        {LeftX, -16384, {}},
        {LeftX, -12287, {"cb"}},        // below three eighths: Left up
        {LeftX, -14000, {}},            // back into the band: not pressed again
        {LeftX, 32767, {"4d"}},         // full right
        {LeftX, -32768, {"cd", "4b"}},  // flicked across: Right up, Left down
        {LeftX, 0, {"cb"}},
        {LeftY, -32768, {}},            // up and down of the left stick are free by default
        {RightTrigger, 16383, {}},
        {RightTrigger, 16384, {"48"}},  // thrust
        {RightTrigger, 12288, {}},
        {RightTrigger, 12287, {"c8"}},
        {RightTrigger, 32767, {"48"}},
        {RightTrigger, 0, {"c8"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << PadAxisName(s.axis) << " " << s.value);
        PadAxisMoved(1, s.axis, s.value);
        // Read after each step, so a byte sent one step early or late fails at the step that
        // caused it.
        EXPECT_EQ(Bytes(), s.bytes);
    }
}

TEST_F(Pads, SeveralPadsAndControlsHoldAKeyTogether) {
    ASSERT_TRUE(PadPlugged(1));
    ASSERT_TRUE(PadPlugged(2));
    // Three controls on two pads now come to hold code 75. The make is sent for the first of them
    // and the break when the last lets go; a break at the first release would drop a key the
    // player still holds.
    PadButton(1, int(PadControl::DPadLeft), true);
    PadAxisMoved(2, LeftX, -30000);            // the same key from the other pad
    PadAxisMoved(1, LeftX, -30000);            // and from the first pad's stick
    EXPECT_EQ(Bytes(), Strings{"4b"});
    PadButton(1, int(PadControl::DPadLeft), false);
    PadAxisMoved(2, LeftX, 0);
    EXPECT_EQ(Bytes(), Strings{}) << "the key is held while any control holds it";
    PadAxisMoved(1, LeftX, 0);
    EXPECT_EQ(Bytes(), Strings{"cb"});
}

TEST_F(Pads, UnplugAndFocusLossReleaseTheKeysHeld) {
    ASSERT_TRUE(PadPlugged(1));
    ASSERT_TRUE(PadPlugged(2));
    // Pad 1 holds Space and thrust, pad 2 holds Enter and Space. The second press of Space adds no
    // byte, so four presses give three makes.
    PadButton(1, int(PadControl::A), true);
    PadAxisMoved(1, RightTrigger, 30000);
    PadButton(2, int(PadControl::B), true);
    PadButton(2, int(PadControl::A), true);
    EXPECT_EQ(Bytes(), (Strings{"39", "48", "1c"}));
    // Takes away pad 1's hold on both its keys. Thrust has no other holder and gets its break;
    // Space still has pad 2.
    PadUnplugged(1);
    EXPECT_EQ(Bytes(), Strings{"c8"}) << "Space stays down: the second pad holds it";
    PadButton(1, int(PadControl::A), false);   // events of the pad that went are ignored
    EXPECT_EQ(Bytes(), Strings{});
    // Sends a break for both keys still down but leaves the pad plugged in, so the trigger below
    // works without a new PadPlugged.
    PadReleaseAll();
    EXPECT_EQ(Bytes(), (Strings{"b9", "9c"}));
    // The key was already let go, so this late release must not send a second 9c.
    PadButton(2, int(PadControl::B), false);   // the release after the focus came back
    PadAxisMoved(2, RightTrigger, 30000);      // a control pressed anew
    EXPECT_EQ(Bytes(), Strings{"48"});
}

TEST_F(Pads, TheWindowLosingTheFocusReleasesThePadsKeys) {
    ASSERT_TRUE(PadPlugged(1));
    PadButton(1, int(PadControl::Back), true);
    // Only the window's function is called here, not PadReleaseAll, so the break 90 shows that
    // losing the focus reaches the pads.
    WindowFocusLost();
    EXPECT_EQ(Bytes(), (Strings{"10", "90"}));
}

TEST_F(Pads, AllSlotsTaken) {
    // Numbers from 100 up fill all the slots, so the next pad is refused and its events are
    // ignored until another pad's unplugging frees a slot.
    for (int pad = 0; pad < PadSlots; ++pad) ASSERT_TRUE(PadPlugged(100 + pad));
    EXPECT_FALSE(PadPlugged(200));
    PadButton(200, int(PadControl::A), true);
    EXPECT_EQ(Bytes(), Strings{});
    PadUnplugged(100);
    EXPECT_TRUE(PadPlugged(200));
}

TEST_F(Pads, ChangedMappingReleasesFirstThenSendsItsCodes) {
    ASSERT_TRUE(PadPlugged(1));
    PadButton(1, int(PadControl::A), true);
    // Controls not set here have code 0, so B, mapped by default, falls silent.
    PadMapping m{};
    m.code[int(PadControl::A)] = 16;
    m.code[int(PadControl::LeftStickDown)] = 80;
    // The held A must get its break under the old code, b9. Were the mapping swapped first, a
    // later release would send the break of 16 and leave Space down.
    SetPadMapping(m);
    // A was never reported as released, yet this counts as a new press and sends 10, because
    // changing the mapping let go of all that was held. Without the change a second report would
    // send nothing.
    PadButton(1, int(PadControl::A), true);
    // Positive values on the vertical axis point down; 20000 is past the 16384 needed, so code 80
    // is sent as 50.
    PadAxisMoved(1, LeftY, 20000);
    PadButton(1, int(PadControl::B), true);   // sends nothing now
    EXPECT_EQ(Bytes(), (Strings{"39", "b9", "10", "50"}));
}

TEST_F(Pads, AHeldControlRepeatsLikeAHeldKey) {
    ASSERT_TRUE(PadPlugged(1));
    PadButton(1, int(PadControl::A), true);
    // Machine time runs at 4971 units a tick, so this is tick 200.
    HeadlessAdvanceTo(4971ull * 200);
    PadButton(1, int(PadControl::A), false);
    HeadlessAdvanceTo(4971ull * 300);
    PadAxisMoved(1, RightTrigger, 20000);
    HeadlessAdvanceTo(4971ull * 430);
    PadAxisMoved(1, RightTrigger, 0);
    HeadlessAdvanceTo(4971ull * 600);
    // The first repeat comes 120 ticks after the press and the next ones 24 apart: 120, 144, 168,
    // 192. The one due at 216 is cut off by the release at 200. The trigger pressed at 300 repeats
    // at 420 and is let go at 430, before 444.
    const Strings expected = {"0:39",   "120:39", "144:39", "168:39", "192:39", "200:b9",
                              "300:48", "420:48", "430:c8"};
    // Compares the log itself rather than Bytes(), which would drop the ticks that matter here.
    // The run goes on to tick 600, so a repeat that outlived its release would show up.
    EXPECT_EQ(keys, expected);
}

//-----------------------------------------------------------------------------
// End to end: virtual pads through SDL's game controller interface
//-----------------------------------------------------------------------------
namespace {
// Runs the probe's "wait" with a script on the headless machine, with the mapping file
// looked for in dir (and, when given, named by VW_PAD_MAPPING).
ProbeResult RunPads(const ScratchDir& dir, const std::string& script, const std::string& named = "") {
    WriteFile(dir.File("script.txt"), script);
    // Pointing XDG_CONFIG_HOME at the scratch directory keeps a mapping file of whoever runs the
    // tests from changing the results.
    std::vector<std::string> env = {"VW_MACHINE=headless", "VW_SCRIPT=" + dir.File("script.txt"),
                                    "XDG_CONFIG_HOME=" + dir.path};
    // Set only when a name is given, because a named file that can't be read ends the program,
    // while a missing default file does not.
    if (!named.empty()) env.push_back("VW_PAD_MAPPING=" + named);
    return RunProbe({{"wait"}, env});
}
}  // namespace

TEST(PadsEndToEnd, EveryDefaultButtonAndAxisGivesItsKey) {
    struct Case {
        const char* press;
        const char* release;
        const char* make;
        const char* brk;
    };
    // Each press and release is a script line without its tick and pad number, which the loop
    // below adds; make and brk are the bytes the probe should print.
    const Case cases[] = {
        {"down A", "up A", "39", "b9"},
        {"down B", "up B", "1c", "9c"},
        {"down X", "up X", "24", "a4"},
        {"down Y", "up Y", "1e", "9e"},
        {"down LeftShoulder", "up LeftShoulder", "0f", "8f"},
        {"down RightShoulder", "up RightShoulder", "26", "a6"},
        {"down Start", "up Start", "01", "81"},
        {"down Back", "up Back", "10", "90"},
        {"down DPadUp", "up DPadUp", "48", "c8"},
        {"down DPadLeft", "up DPadLeft", "4b", "cb"},
        {"down DPadRight", "up DPadRight", "4d", "cd"},
        {"axis RightTrigger 32767", "axis RightTrigger 0", "48", "c8"},
        {"axis LeftX -32768", "axis LeftX 0", "4b", "cb"},
        {"axis LeftX 32767", "axis LeftX 0", "4d", "cd"},
    };
    ScratchDir dir;
    std::string script = "1 pad 1 plug\n";
    std::string expected;
    // Presses come every 10 ticks, well after the plug at tick 1, and last 5 ticks, far less than
    // the 120 before a repeat, so each case gives exactly two lines.
    int tick = 10;
    for (const Case& c : cases) {
        script += std::to_string(tick) + " pad 1 " + c.press + "\n";
        script += std::to_string(tick + 5) + " pad 1 " + c.release + "\n";
        expected += std::to_string(tick) + " key " + c.make + "\n";
        expected += std::to_string(tick + 5) + " key " + c.brk + "\n";
        tick += 10;
    }
    // Controls without a default key send nothing.
    for (const char* quiet : {"down Guide", "down DPadDown", "down LeftStickButton", "axis LeftY -32768",
                              "axis RightX 32767", "axis RightY 32767", "axis LeftTrigger 32767"})
        script += std::to_string(tick) + " pad 1 " + quiet + "\n";
    // The 14 cases leave tick at 150, where the quiet controls are all moved, and the close
    // follows at 160. Had one of them sent a key, it would appear as an extra line before the
    // last.
    script += std::to_string(tick + 10) + " close\n";
    const ProbeResult r = RunPads(dir, script);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected + "ticks " + std::to_string(tick + 10) + " at " + std::to_string(tick + 10) + "\n");
}

TEST(PadsEndToEnd, ThresholdHysteresisRepeatAndUnplug) {
    ScratchDir dir;
    // The moves at ticks 10 to 23 repeat the threshold checks through SDL. From tick 100 two keys
    // are held at once, to see which one repeats and what unplugging does to them.
    const ProbeResult r = RunPads(dir,
                                  "0 pad 2 plug\n"
                                  "10 pad 2 axis LeftX -16383\n"   // short of half way
                                  "11 pad 2 axis LeftX -16384\n"   // Left down
                                  "12 pad 2 axis LeftX -12288\n"   // held
                                  "13 pad 2 axis LeftX -12287\n"   // Left up
                                  "14 pad 2 axis LeftX -15000\n"   // inside the band: nothing
                                  "20 pad 2 axis RightTrigger 16383\n"
                                  "21 pad 2 axis RightTrigger 16384\n"
                                  "22 pad 2 axis RightTrigger 12288\n"
                                  "23 pad 2 axis RightTrigger 12287\n"
                                  "100 pad 2 down A\n"             // held: repeats after 120 ticks, then every 24
                                  "100 pad 2 axis RightTrigger 30000\n"
                                  "300 pad 2 unplug\n"             // lets go of both (the trigger first)
                                  "310 pad 2 down A\n"             // gone: a message, no key
                                  "320 pad 3 plug\n"               // another pad, the same keys
                                  "330 pad 3 down Back\n"
                                  "340 pad 3 up Back\n"
                                  "350 close\n");
    EXPECT_EQ(r.exitCode, 0);
    // Only the key pressed last repeats: the trigger's 48 at 220, 244, 268 and 292, counted from
    // its press at 100, while A's 39 stays down without repeating. The unplug at 300 comes before
    // the repeat due at 316.
    EXPECT_EQ(r.out,
              "11 key 4b\n13 key cb\n21 key 48\n23 key c8\n"
              "100 key 39\n100 key 48\n220 key 48\n244 key 48\n268 key 48\n292 key 48\n"
              "300 key c8\n300 key b9\n"
              "330 key 10\n340 key 90\n"
              "ticks 350 at 350\n");
    // An event for a pad that has gone gives a message but does not stop the script: the exit code
    // is still 0 and pad 3 works afterwards.
    EXPECT_EQ(r.err, "VW_SCRIPT: pad 2 is not plugged in\n");
}

TEST(PadsEndToEnd, TwoPadsAreOneKeyboard) {
    ScratchDir dir;
    // Both controls send code 77. Pad 1's release at 12 prints nothing because pad 2 took hold at
    // 11, so the break waits until 13.
    const ProbeResult r = RunPads(dir,
                                  "0 pad 1 plug\n0 pad 2 plug\n"
                                  "10 pad 1 down DPadRight\n"
                                  "11 pad 2 axis LeftX 30000\n"
                                  "12 pad 1 up DPadRight\n"
                                  "13 pad 2 axis LeftX 0\n"
                                  "20 close\n");
    EXPECT_EQ(r.out, "10 key 4d\n13 key cd\nticks 20 at 20\n");
}

TEST(PadsEndToEnd, TheMappingFileChangesTheKeys) {
    ScratchDir dir;
    const std::string script = "0 pad 1 plug\n10 pad 1 down A\n11 pad 1 up A\n"
                               "12 pad 1 axis LeftY -20000\n13 pad 1 axis LeftY 0\n"
                               "14 pad 1 down Back\n20 close\n";
    // The default place: gamepad.ini in $XDG_CONFIG_HOME/vektorwhirl.
    ASSERT_EQ(system(("mkdir -p " + dir.File("vektorwhirl")).c_str()), 0);
    // This file doesn't name Back, so the press at tick 14 sends nothing, although the default
    // mapping has a key for it: a file replaces the default instead of adding to it.
    WriteFile(dir.File("vektorwhirl/gamepad.ini"), "; mine\nA=16\nLeftStickUp=72\n");
    ProbeResult r = RunPads(dir, script);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "10 key 10\n11 key 90\n12 key 48\n13 key c8\nticks 20 at 20\n");
    // A file named by VW_PAD_MAPPING instead.
    WriteFile(dir.File("other.ini"), "Back=1\r\n");
    // The gamepad.ini above is still in place, but neither A nor the stick sends anything now, so
    // the two files are not merged. Back is never released in the script, hence a make without a
    // break.
    r = RunPads(dir, script, dir.File("other.ini"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "14 key 01\nticks 20 at 20\n");
}

TEST(PadsEndToEnd, ARefusedMappingEndsTheProgramWithCode2) {
    struct Case {
        const char* file;
        const char* err;   // after "Gamepad mapping <path>"
    };
    // Here the whole error text is compared, with the full list of button names, so adding or
    // renaming a control means changing the first case.
    const Case cases[] = {
        {"A=57\nShoot=57\n", ":2: unknown button \"Shoot\" (the buttons are A, B, X, Y, Back, Guide, Start, "
                             "LeftStickButton, RightStickButton, LeftShoulder, RightShoulder, DPadUp, DPadDown, "
                             "DPadLeft, DPadRight, Misc, Paddle1, Paddle2, Paddle3, Paddle4, Touchpad, "
                             "LeftStickLeft, LeftStickRight, LeftStickUp, LeftStickDown, RightStickLeft, "
                             "RightStickRight, RightStickUp, RightStickDown, LeftTrigger, RightTrigger)\n"},
        {"RightTrigger=200\n", ":1: the code of RightTrigger must be a scan code 1..127 in decimal, not \"200\"\n"},
        {"Back=0\n", ":1: the code of Back must be a scan code 1..127 in decimal, not \"0\"\n"},
    };
    ScratchDir dir;
    ASSERT_EQ(system(("mkdir -p " + dir.File("vektorwhirl")).c_str()), 0);
    const std::string path = dir.File("vektorwhirl/gamepad.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case overwrites the same file, and the last one leaves a refused mapping in the
        // default place for the runs below.
        WriteFile(path, c.file);
        const ProbeResult r = RunPads(dir, "0 pad 1 plug\n10 pad 1 down A\n20 close\n");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "Gamepad mapping " + path + c.err);
        EXPECT_EQ(r.out, "") << "the program ends before it starts";
    }
    // A named file that is missing is refused too; a missing default file is not.
    const ProbeResult missing = RunPads(dir, "0 pad 1 plug\n20 close\n", dir.File("none.ini"));
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "VW_PAD_MAPPING " + dir.File("none.ini") + ": no such file\n");
    const ProbeResult folder = RunPads(dir, "0 pad 1 plug\n20 close\n", dir.path);
    EXPECT_EQ(folder.exitCode, 2);
    EXPECT_EQ(folder.err, "VW_PAD_MAPPING " + dir.path + ": is a directory, not a regular file\n");
    // Without this the refused file would end the next run with code 2 too; with it gone the
    // built-in mapping applies and A sends 39 again.
    remove(path.c_str());
    const ProbeResult fallback = RunPads(dir, "0 pad 1 plug\n10 pad 1 down A\n20 close\n");
    EXPECT_EQ(fallback.exitCode, 0);
    EXPECT_EQ(fallback.out, "10 key 39\nticks 20 at 20\n");
}

TEST(PadsEndToEnd, ScriptPadEventsAreChecked) {
    struct Case {
        const char* line;
        const char* message;
    };
    // A trigger goes one way, so its values start at 0, while a stick's run from -32768. In
    // scripts the triggers are axes, so "up RightTrigger" is refused although the mapping file has
    // a control of that name.
    const Case cases[] = {
        {"1 pad 0 plug", "pad takes a pad number 1..8"},
        {"1 pad 9 plug", "pad takes a pad number 1..8"},
        {"1 pad 1", "pad takes a pad number 1..8"},
        {"1 pad 1 plug now", "pad plug takes nothing more"},
        {"1 pad 1 down Fire", "pad down takes a button: A, B, X, Y"},
        {"1 pad 1 up RightTrigger", "pad up takes a button"},
        {"1 pad 1 axis LeftZ 0", "pad axis takes an axis"},
        {"1 pad 1 axis LeftX 32768", "pad axis LeftX takes a value -32768..32767"},
        {"1 pad 1 axis LeftX -32769", "pad axis LeftX takes a value -32768..32767"},
        {"1 pad 1 axis RightTrigger -1", "pad axis RightTrigger takes a value 0..32767"},
        {"1 pad 1 press A", "unknown pad action \"press\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<MachineEvent> events;
        ScriptProblem problem{};
        EXPECT_FALSE(ParseScript(std::string("0 close\n") + c.line + "\n", events, problem));
        EXPECT_EQ(problem.line, 2);
        EXPECT_NE(problem.message.find(c.message), std::string::npos) << problem.message;
    }
    std::vector<MachineEvent> events;
    ScriptProblem problem{};
    // The lines are given out of order and in lower case. The events come back sorted by time, so
    // the line for tick 4 is first.
    ASSERT_TRUE(ParseScript("5 pad 8 axis lefttrigger 32767\n4 pad 3 down dpadup\n", events, problem)) << problem.message;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EventKind::Pad);
    EXPECT_EQ(events[0].pad, 3);
    EXPECT_EQ(events[0].padAction, PadAction::Down);
    EXPECT_EQ(events[0].padPart, int(PadControl::DPadUp));
    // The parser turns ticks into machine time: 5 ticks of 4971 units are 24855.
    EXPECT_EQ(events[1].due, 5u * 4971);
    EXPECT_EQ(events[1].padAction, PadAction::Axis);
    EXPECT_EQ(events[1].padPart, int(PadAxis::LeftTrigger));
    EXPECT_EQ(events[1].padValue, 32767);
}
