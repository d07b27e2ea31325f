// tests/platform/headless/headless_test.cpp -- the headless machine: timer ticks from the divisor,
// delivery order, held-back interrupts, the BIOS handlers, script parsing, typematic
// repeat, frame cost, captures, the time of day and the tick limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/headless/inside.h"
#include "platform/host/inside.h"
#include "platform/pc/console.h"
#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/machine.h"
#include "platform/pc/mouse.h"
#include "platform/pc/runtime.h"
#include "platform/pc/settings.h"
#include "platform/pc/video.h"
#include "tests/platform/runner.h"

namespace {
// The handlers are plain functions without arguments, so what they see is kept in these globals;
// SetUp clears them before each test.
uint32_t timerCalls;           // calls of CountingTimer
int depth, deepest;            // nesting of handler calls
std::vector<std::string> log;  // what the logging handlers saw

// Adds one acknowledgement per call, so a test can check AcknowledgeCount() against the same
// number as timerCalls.
void CountingTimer() {
    ++timerCalls;
    AcknowledgeInterrupt();
}

// Tries both ways of letting another interrupt in while a handler is running. Had either of them
// delivered the next due tick, this handler would be entered again before the decrement and
// deepest would reach 2. It does not acknowledge, and the test that uses it still expects every
// due tick to arrive.
void NestingTimer() {
    ++timerCalls;
    ++depth;
    deepest = std::max(deepest, depth);
    ServiceInterrupts();   // a safe point inside a handler delivers nothing
    WaitForInterrupt();
    --depth;
}

// Logs no time, unlike the keyboard handler: what matters is its place between the keyboard
// entries of the log.
void LoggingTimer() {
    ++timerCalls;
    log.push_back("timer");
}

// Logs "tick:byte" with the tick in decimal and the byte in two hex digits, so 0x9E read at tick 2
// gives "2:9e". The buffer has room for the 20 digits a 64-bit tick can take.
void LoggingKeyboard() {
    char text[32];
    snprintf(text, sizeof text, "%llu:%02x", (unsigned long long)MachineTicks(), ReadKeyboardData());
    log.push_back(text);
}

// Runs the machine inside the test process. Its state is global, so it is reset on both sides of a
// test: before, so that clocks and counters start from zero, and after, so that no handler of one
// test stays installed for the next.
class Headless : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(HeadlessMachine());
        MachineResetForTests();
        VideoResetForTests();
        MouseResetForTests();
        timerCalls = 0;
        depth = deepest = 0;
        log.clear();
    }
    void TearDown() override { MachineResetForTests(); }

    // Queues a script as the machine would from VW_SCRIPT.
    static void Script(const std::string& text) {
        // An ASSERT returns from this helper alone, not from the test that called it. After a
        // script that does not parse, the test goes on with no events queued and is already marked
        // as failed.
        std::vector<MachineEvent> events;
        ScriptProblem problem{};
        ASSERT_TRUE(ParseScript(text, events, problem)) << problem.line << ": " << problem.message;
        for (const MachineEvent& e : events) QueueEvent(e);
    }
};
}  // namespace

//-----------------------------------------------------------------------------
// Timer
//-----------------------------------------------------------------------------
TEST_F(Headless, TicksDueAreClocksOverDivisor) {
    struct Case {
        uint16_t divisor;
        uint64_t clocks;
        uint32_t ticks;
    };
    // Ticks are the whole number of divisors that fit into the clocks. 4971 * 10 - 1 clocks are
    // one short of the tenth tick and give 9; 12345 / 1000 gives 12. 62799 * 19 is exactly
    // 1193181, so one clock less drops the count from 19 to 18.
    const Case cases[] = {
        {4971, 4971 * 10, 10}, {4971, 4971 * 10 - 1, 9}, {1000, 12345, 12},
        {0, 65536 * 3, 3},     {62799, 1193181, 19},    {62799, 1193180, 18},     {18, 1800, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "divisor " << c.divisor << ", " << c.clocks << " clocks");
        // Each case needs a clock back at zero and fresh counters: HeadlessAdvanceTo takes an
        // absolute time, and TimerProgrammings() is expected to be 1 for every case.
        MachineResetForTests();
        timerCalls = 0;
        SetInterruptVector(TimerInterrupt, CountingTimer);
        SetTimerDivisor(c.divisor);
        HeadlessAdvanceTo(c.clocks);
        EXPECT_EQ(timerCalls, c.ticks);
        EXPECT_EQ(AcknowledgeCount(), c.ticks);
        // A divisor of 0 stands for 65536, as on the PC's timer chip, whose 16-bit counter cannot
        // hold that number; 65536 * 3 clocks therefore make 3 ticks.
        EXPECT_EQ(TimerDivisorInUse(), c.divisor == 0 ? 65536u : c.divisor);
        EXPECT_EQ(TimerProgrammings(), 1u);
    }
}

TEST_F(Headless, TicksCountFromTheLastProgramming) {
    SetInterruptVector(TimerInterrupt, CountingTimer);
    // Programming at clock 2000 instead of 0 tells the two possible origins apart. Counted from
    // 2000, ticks fall at 3000, 4000 and 5000, so 4999 has seen two; counted from 0 it would have
    // seen four.
    HeadlessAdvanceTo(2000);
    SetTimerDivisor(1000);
    HeadlessAdvanceTo(4999);
    EXPECT_EQ(timerCalls, 2u);
    HeadlessAdvanceTo(5000);
    EXPECT_EQ(timerCalls, 3u);
}

TEST_F(Headless, DisabledInterruptsAreHeldBackNotLost) {
    SetInterruptVector(TimerInterrupt, CountingTimer);
    SetTimerDivisor(4971);
    // Disabling nests: two calls need two EnableInterrupts() before anything is delivered, which
    // is why the first enable below still leaves timerCalls at 0.
    DisableInterrupts();
    DisableInterrupts();
    HeadlessAdvanceTo(4971 * 10);
    // No keyboard vector is set in this test, so the byte goes to the handler that is there after
    // the reset. It must still be readable at the data port after delivery.
    const uint8_t bytes[] = {0x1E};
    InjectKeyboardBytes(bytes, 1);
    ServiceInterrupts();
    EXPECT_EQ(timerCalls, 0u);
    EnableInterrupts();
    ServiceInterrupts();
    EXPECT_EQ(timerCalls, 0u);
    EnableInterrupts();
    ServiceInterrupts();
    // All ten held ticks arrive one by one; they are not merged into a single pending interrupt.
    EXPECT_EQ(timerCalls, 10u);
    EXPECT_EQ(ReadKeyboardData(), 0x1E);
}

TEST_F(Headless, HandlersAreNeverNested) {
    SetInterruptVector(TimerInterrupt, NestingTimer);
    SetTimerDivisor(4971);
    // Five ticks come due in one advance, so later ones are already waiting while the first
    // handler runs. That is the situation in which nesting could happen.
    HeadlessAdvanceTo(4971 * 5);
    EXPECT_EQ(timerCalls, 5u);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(MachineTicks(), 5u);   // the waits inside the handler moved no time
}

TEST_F(Headless, WaitMovesToTheNextTimerTickOrEvent) {
    SetInterruptVector(TimerInterrupt, CountingTimer);
    SetTimerDivisor(4971);
    // With a divisor equal to the 4971 clocks of a machine tick, every tick carries one timer
    // interrupt, so each wait moves the clock by exactly one tick.
    for (int i = 1; i <= 5; ++i) {
        WaitForInterrupt();
        EXPECT_EQ(timerCalls, uint32_t(i));
        EXPECT_EQ(MachineClock(), uint64_t(4971) * i);
    }
    // 18.2 Hz: a wait sleeps through the empty ticks of 1/240 s and takes the BIOS tick
    // at the first tick boundary after it (65536 clocks are 13.2 ticks).
    SetTimerDivisor(0);
    uint64_t start = MachineClock();
    WaitForInterrupt();
    // 65536 / 4971 is about 13.2, so the interrupt falls inside the 14th tick and is taken at its
    // end, 69594 clocks after the start. The clock stood on a tick boundary when the divisor was
    // set, which makes the sum exact.
    EXPECT_EQ(MachineClock(), start + 14 * 4971);
    EXPECT_EQ(timerCalls, 6u);
    // An event ends a wait at its own time.
    start = MachineClock();
    // Injected without a time of its own, the event is due at once, so the wait returns without
    // moving the clock.
    InjectMouseEvent(10, 10, 0);
    WaitForInterrupt();
    EXPECT_EQ(MachineClock(), start);
    // Faster than the tick: a wait ends at the next timer interrupt.
    SetTimerDivisor(100);
    WaitForInterrupt();
    EXPECT_EQ(timerCalls, 7u);
    // The wait stops 100 clocks on, in the middle of a machine tick: it is not rounded up to the
    // boundary as the slow timer above was.
    EXPECT_EQ(MachineClock(), start + 100);
}

TEST_F(Headless, ShowFrameCostsFrameTicks) {
    SetInterruptVector(TimerInterrupt, CountingTimer);
    // One timer interrupt per machine tick, so the cost of a frame shows up equally in
    // MachineTicks() and in the handler's calls. The expected number is read from the settings, so
    // the test holds for whatever frame cost is set.
    SetTimerDivisor(4971);
    ShowFrame();
    EXPECT_EQ(MachineTicks(), Settings().frameTicks);
    EXPECT_EQ(timerCalls, Settings().frameTicks);
}

//-----------------------------------------------------------------------------
// BIOS handlers
//-----------------------------------------------------------------------------
TEST_F(Headless, BiosTimerKeepsTheTickCount) {
    const uint32_t start = BiosTickCount();
    // The count starts at the ticks since midnight: 43200 s * 1193180 clocks / 65536 is 786520
    // after the fraction is cut. The product is beyond 32 bits, hence the 64-bit arithmetic before
    // the final cast.
    EXPECT_EQ(start, uint32_t(uint64_t(12 * 3600) * 100 * 1193180 / (65536ull * 100)));   // noon
    HeadlessAdvanceTo(65536ull * 5);
    EXPECT_EQ(BiosTickCount(), start + 5);
    EXPECT_EQ(AcknowledgeCount(), 5u);
}

TEST_F(Headless, BiosKeyboardKeepsTheShiftBytes) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint8_t shift17, shift18;
    };
    // Bits of the first byte as the cases use them: 0x01 right Shift, 0x02 left Shift, 0x04 either
    // Ctrl, 0x08 Alt, 0x40 Caps Lock on. In the second byte 0x01 is left Ctrl held, 0x02 left Alt
    // held and 0x40 Caps Lock held. Left Alt with right Shift thus gives 0x08 + 0x01 = 0x09 and
    // 0x02. Right Ctrl, told from left by its E0 prefix, leaves the second byte at 0.
    const Case cases[] = {
        {{0x2A}, 0x02, 0x00},               // left Shift down
        {{0x2A, 0xAA}, 0x00, 0x00},         // and up
        {{0x1D}, 0x04, 0x01},               // left Ctrl
        {{0xE0, 0x1D}, 0x04, 0x00},         // right Ctrl
        {{0x38, 0x36}, 0x09, 0x02},         // left Alt, right Shift
        {{0x3A}, 0x40, 0x40},               // Caps Lock pressed: on, held
        {{0x3A, 0xBA}, 0x40, 0x00},         // released: stays on
        {{0x3A, 0xBA, 0x3A, 0xBA}, 0x00, 0x00},
        {{0x1E, 0x9E}, 0x00, 0x00},         // a letter changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes.size() << " bytes, first " << int(c.bytes[0]));
        // Several cases leave a key down or Caps Lock on; without a reset the next case would
        // start from those bits.
        MachineResetForTests();
        InjectKeyboardBytes(c.bytes.data(), int(c.bytes.size()));
        ServiceInterrupts();
        EXPECT_EQ(BiosDataArea()[0x17], c.shift17);
        EXPECT_EQ(BiosDataArea()[0x18], c.shift18);
        // The handler acknowledges once per byte, and an E0 prefix counts as a byte of its own:
        // right Ctrl takes two acknowledgements.
        EXPECT_EQ(AcknowledgeCount(), c.bytes.size());
    }
}

TEST_F(Headless, EachKeyboardByteIsOneInterrupt) {
    SetInterruptVector(KeyboardInterrupt, LoggingKeyboard);
    // An extended key pressed and released: E0 48, then E0 C8, the same code with the top bit set.
    // All four are due at tick 0, yet each must get its own handler call, since one call reads one
    // byte.
    const uint8_t bytes[] = {0xE0, 0x48, 0xE0, 0xC8};
    InjectKeyboardBytes(bytes, 4);
    ServiceInterrupts();
    EXPECT_EQ(log, (std::vector<std::string>{"0:e0", "0:48", "0:e0", "0:c8"}));
}

//-----------------------------------------------------------------------------
// Script
//-----------------------------------------------------------------------------
TEST(Script, EventsOfEveryKind) {
    // Mixes what the parser has to accept: comments, blank lines, CR LF endings, extra spaces and
    // lines out of time order. Key codes after down and up are decimal, while the bytes after
    // "bytes" and the e0 prefix are hexadecimal.
    const char* text =
        "# a comment\n"
        "\n"
        "10 down 30\r\n"
        "10 up e0:72\n"
        "  12   bytes e0 48 FF\n"
        "20 mouse 319 199 5\n"
        "30 capture shot.png\n"
        "31 capture-hd shot-hd.png\n"
        "5 close\n";
    std::vector<MachineEvent> events;
    ScriptProblem problem{};
    ASSERT_TRUE(ParseScript(text, events, problem)) << problem.message;
    struct Expected {
        uint64_t tick;
        EventKind kind;
        uint8_t byte;
        Typematic typematic;
    };
    // Events come out sorted by tick with the script's order kept within a tick, so the close
    // written last comes first. "10 up e0:72" becomes two events, the prefix byte E0 and then 72 |
    // 0x80 = 0xC8. Bytes given raw carry no typematic mark, unlike those of down and up.
    const Expected expected[] = {
        {5, EventKind::Close, 0, Typematic::None},
        {10, EventKind::KeyboardByte, 30, Typematic::Press},
        {10, EventKind::KeyboardByte, 0xE0, Typematic::None},
        {10, EventKind::KeyboardByte, 72 | 0x80, Typematic::Release},
        {12, EventKind::KeyboardByte, 0xE0, Typematic::None},
        {12, EventKind::KeyboardByte, 0x48, Typematic::None},
        {12, EventKind::KeyboardByte, 0xFF, Typematic::None},
        {20, EventKind::Mouse, 0, Typematic::None},
        {30, EventKind::Capture, 0, Typematic::None},
        {31, EventKind::Capture, HdCapture, Typematic::None},
    };
    // Fatal on purpose: the loop indexes expected by the size of events, and the checks after it
    // use fixed positions up to 8.
    ASSERT_EQ(events.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        // An event's time is kept in clocks, not ticks: tick 10 is due at clock 49710.
        EXPECT_EQ(events[i].due, expected[i].tick * 4971);
        EXPECT_EQ(events[i].kind, expected[i].kind);
        // For a capture the byte tells the plain kind (0) from the HD kind (HdCapture); for mouse
        // and close events it is not checked.
        if (events[i].kind == EventKind::KeyboardByte || events[i].kind == EventKind::Capture) {
            EXPECT_EQ(events[i].byte, expected[i].byte);
            EXPECT_EQ(events[i].typematic, expected[i].typematic);
        }
    }
    // The release of an extended key carries its prefix as well, besides the separate E0 event in
    // front of it.
    EXPECT_EQ(events[3].prefix, 0xE0);
    // The script gives X in 320 screen columns, the event holds the mouse driver's 640 units: 319
    // becomes 638. Y is not scaled.
    EXPECT_EQ(events[7].x, 638);
    EXPECT_EQ(events[7].y, 199);
    EXPECT_EQ(events[7].buttons, 5);
    EXPECT_EQ(events[8].path, "shot.png");
}

// "wheel DX DY": notches right and away from the user, added up by the driver until the
// program reads them; a read clears them.
TEST_F(Headless, TheWheelIsCountedByTheDriverUntilRead) {
    std::vector<MachineEvent> events;
    ScriptProblem problem{};
    ASSERT_TRUE(ParseScript("3 wheel 0 1\n3 wheel -2 5\n4 wheel 0 -127\n", events, problem)) << problem.message;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].kind, EventKind::Wheel);
    EXPECT_EQ(events[1].wheelX, -2);
    EXPECT_EQ(events[1].wheelY, 5);
    // The reset comes before the events are queued, so the counts start from a known state.
    ASSERT_TRUE(MouseDriverReset());
    for (const MachineEvent& e : events) QueueEvent(e);
    // Starting values that no read here should return, so a read that left its arguments untouched
    // would show.
    int16_t dx = 9, dy = 9;
    // Both events of tick 3 are due now and are added per axis: 0 - 2 = -2 across and 1 + 5 = 6
    // away from the user.
    HeadlessAdvanceTo(3 * ClocksPerTick);
    MouseDriverReadWheel(dx, dy);
    EXPECT_EQ(dx, -2);
    EXPECT_EQ(dy, 6);
    MouseDriverReadWheel(dx, dy);
    EXPECT_EQ(dx, 0) << "read and cleared";
    EXPECT_EQ(dy, 0);
    HeadlessAdvanceTo(4 * ClocksPerTick);
    MouseDriverReadWheel(dx, dy);
    // Exactly -127 shows that the first read really cleared the count; with the 6 left over it
    // would be -121. It is also the lowest value the script accepts.
    EXPECT_EQ(dy, -127);
}

TEST(Script, ProblemsNameTheLine) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"x down 30\n", 1, "not a tick number"},
        {"-1 down 30\n", 1, "not a tick number"},
        {"1\n", 1, "event is missing"},
        {"\n\n3 jump\n", 3, "unknown event \"jump\""},
        {"1 down\n", 1, "one key code"},
        {"1 down 128\n", 1, "not a key code"},
        {"1 down 0\n", 1, "not a key code"},
        {"1 up e1:30\n", 1, "not a key code"},
        {"1 down 30 31\n", 1, "one key code"},
        {"1 bytes\n", 1, "at least one"},
        {"1 bytes 100\n", 1, "not a hexadecimal byte"},
        {"1 bytes zz\n", 1, "not a hexadecimal byte"},
        {"1 mouse 320 0 0\n", 1, "X must be 0..319"},
        {"1 mouse 0 200 0\n", 1, "Y must be 0..199"},
        {"1 mouse 0 0 8\n", 1, "BUTTONS must be 0..7"},
        {"1 mouse 0 0\n", 1, "X Y BUTTONS"},
        {"1 capture\n", 1, "one file name"},
        {"1 capture-hd\n", 1, "one file name"},
        {"1 close now\n", 1, "no arguments"},
        {"# fine\n2 close\n3 Close\n", 3, "unknown event"},
        {"1 wheel 1\n", 1, "wheel takes DX DY"},
        {"1 wheel 0 128\n", 1, "wheel takes DX DY"},
        {"1 wheel -128 0\n", 1, "wheel takes DX DY"},
        {"1 wheel up 1\n", 1, "wheel takes DX DY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<MachineEvent> events;
        ScriptProblem problem{};
        EXPECT_FALSE(ParseScript(c.text, events, problem));
        EXPECT_EQ(problem.line, c.line);
        // Looks for a part of the message, so its wording can grow around the part that tells the
        // problem.
        EXPECT_NE(problem.message.find(c.message), std::string::npos) << problem.message;
    }
}

TEST_F(Headless, ScriptEventsAndTicksInterleaveInTimeOrder) {
    SetInterruptVector(TimerInterrupt, LoggingTimer);
    SetInterruptVector(KeyboardInterrupt, LoggingKeyboard);
    // A timer interrupt every second tick, at ticks 2 and 4. At tick 2 it coincides with two
    // scripted bytes and is expected ahead of them; tick 3 has a byte alone.
    SetTimerDivisor(4971 * 2);
    // Written out of time order on purpose; the log must follow the ticks.
    Script("3 bytes 1e\n2 bytes 9e 1f\n");
    HeadlessAdvanceTo(4971 * 4);
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "2:9e", "2:1f", "3:1e", "timer"}));
}

TEST_F(Headless, HeldKeysRepeatLikeAKeyboard) {
    SetInterruptVector(KeyboardInterrupt, LoggingKeyboard);
    Script("0 down 30\n200 up 30\n"
           "300 down e0:72\n430 up e0:72\n"
           "500 down 31\n550 down 32\n700 up 32\n750 up 31\n");
    // One single advance over the whole script: repeats have to be produced while time moves, in
    // between the queued events. The run goes on to tick 1000 to show that nothing repeats after
    // the last release at 750.
    HeadlessAdvanceTo(4971ull * 1000);
    // A held key repeats first after 120 ticks and then every 24. Pressed at 0, key 30 (0x1e)
    // repeats at 120, 144, 168 and 192; the release at 200 comes before the next one at 216. A
    // repeat of an extended key sends E0 again as well. Key 31 would repeat at 620, but key 32
    // pressed at 550 takes over and repeats at 670 and 694.
    const std::vector<std::string> expected = {
        "0:1e", "120:1e", "144:1e", "168:1e", "192:1e", "200:9e",
        "300:e0", "300:48", "420:e0", "420:48", "430:e0", "430:c8",
        // only the key pressed last repeats; the first one stays silent after it
        "500:1f", "550:20", "670:20", "694:20", "700:a0", "750:9f",
    };
    EXPECT_EQ(log, expected);
}

TEST_F(Headless, ScriptCloseRequestsClose) {
    Script("7 close\n");
    HeadlessAdvanceTo(4971 * 6);
    EXPECT_FALSE(CloseRequested());
    // Nothing else is due before the close, so the wait runs up to it: a close request ends a wait
    // like any other event.
    WaitForInterrupt();
    EXPECT_TRUE(CloseRequested());
    EXPECT_EQ(MachineTicks(), 7u);
}

// A window's close request can be taken back (the program asked the user and goes on);
// the host's and the tick limit's cannot, and a stronger reason replaces a weaker one.
TEST_F(Headless, AWindowsCloseRequestCanBeWithdrawnTheHostsCannot) {
    EXPECT_EQ(CloseRequestReason(), CloseReason::None);
    // With no request pending there is nothing to take back, and the call says so.
    EXPECT_FALSE(WithdrawWindowClose());
    // Two closes, so that the second, at tick 5, can show that withdrawing the first does not
    // silence later ones.
    Script("2 close\n5 close\n");
    HeadlessAdvanceTo(4971 * 3);
    EXPECT_EQ(CloseRequestReason(), CloseReason::Window);
    EXPECT_TRUE(WithdrawWindowClose());
    EXPECT_FALSE(CloseRequested());
    EXPECT_EQ(CloseRequestReason(), CloseReason::None);
    HeadlessAdvanceTo(4971 * 6);
    EXPECT_TRUE(CloseRequested()) << "the next close asks again";
    RequestClose(CloseReason::Host);
    EXPECT_EQ(CloseRequestReason(), CloseReason::Host);
    EXPECT_FALSE(WithdrawWindowClose());
    EXPECT_TRUE(CloseRequested());
    // The order of strength is Window, Host, TickLimit. A weaker reason arriving later is ignored,
    // so a request that cannot be withdrawn does not turn into one that can.
    RequestClose(CloseReason::Window);
    EXPECT_EQ(CloseRequestReason(), CloseReason::Host) << "never weakened";
    RequestClose(CloseReason::TickLimit);
    EXPECT_EQ(CloseRequestReason(), CloseReason::TickLimit);
    EXPECT_FALSE(WithdrawWindowClose());
}

//-----------------------------------------------------------------------------
// Video and capture
//-----------------------------------------------------------------------------
namespace {
// What a test needs of a decoded image. While ok is false the other members hold their defaults;
// pixels are palette indices, row after row from the top.
struct Png {
    bool ok = false;
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> pixels;
};

// libpng reports errors with longjmp back to the setjmp below, which skips C++ destructors. So
// this function keeps no local that has one: the result belongs to the caller, and the file is
// opened and closed in ReadPng, where fclose runs after a failure too.
void ReadPngFrom(FILE* in, Png& result) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        // Throws away whatever was filled in before the error, so a damaged file cannot pass for a
        // partly read image.
        result = Png{};
        return;
    }
    png_init_io(png, in);
    // The identity transform leaves the samples as stored; expanding them to RGB would lose the
    // indices the tests compare with video memory.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    result.width = png_get_image_width(png, info);
    result.height = png_get_image_height(png, info);
    result.bitDepth = png_get_bit_depth(png, info);
    result.colourType = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int count = 0;
    // Without a palette in the file both variables keep their zero values, and the assign below
    // yields an empty palette.
    png_get_PLTE(png, info, &palette, &count);
    result.palette.assign(palette, palette + count);
    png_bytepp rows = png_get_rows(png, info);
    // Takes one byte per pixel, which fits the 8-bit indexed images that the captures are.
    for (uint32_t y = 0; y < result.height; ++y) result.pixels.insert(result.pixels.end(), rows[y], rows[y] + result.width);
    png_destroy_read_struct(&png, &info, nullptr);
    result.ok = true;
}

Png ReadPng(const std::string& path) {
    Png result;
    FILE* in = fopen(path.c_str(), "rb");
    // A file that cannot be opened comes back as a Png with ok still false, which callers check
    // before looking at pixels.
    if (in == nullptr) return result;
    ReadPngFrom(in, result);
    fclose(in);
    return result;
}
}  // namespace

TEST_F(Headless, ModeSwitchClearsAndLoadsTheStandardPalette) {
    // A mark left in video memory before the switch; reading 0 there afterwards shows that setting
    // the mode clears the screen.
    VideoMemory()[5] = 9;
    SetVideoMode(0x13);
    EXPECT_EQ(CurrentVideoMode(), 0x13);
    EXPECT_EQ(VideoMemory()[5], 0);
    uint8_t rgb[768];
    GetDacColours(0, 256, rgb);
    // Each row is an index and its red, green and blue in the DAC's range of 0..63. The samples
    // touch the text colours (6 is brown, with green at half), both ends of the grey ramp at
    // 16..31, the colour wheels after it and the black end of the table.
    const uint8_t expected[][4] = {
        {1, 0, 0, 42}, {6, 42, 21, 0}, {15, 63, 63, 63}, {16, 0, 0, 0}, {31, 63, 63, 63},
        {32, 0, 0, 63}, {40, 63, 0, 0}, {48, 0, 63, 0}, {104, 0, 0, 28}, {176, 0, 0, 16}, {255, 0, 0, 0},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(int(e[0]));
        EXPECT_EQ(rgb[e[0] * 3], e[1]);
        EXPECT_EQ(rgb[e[0] * 3 + 1], e[2]);
        EXPECT_EQ(rgb[e[0] * 3 + 2], e[3]);
    }
    SetVideoMode(3);
    EXPECT_EQ(CurrentVideoMode(), 3);
}

TEST_F(Headless, DacTakesSixBitsAndWraps) {
    // Just the low six bits of a component are kept: 64 becomes 0 and 255 becomes 63. Two colours
    // starting at index 255 run past the end, so the second, {1, 2, 3}, lands in entry 0.
    const uint8_t colours[6] = {63, 64, 255, 1, 2, 3};
    SetDacColours(255, 2, colours);
    uint8_t back[6];
    GetDacColours(255, 2, back);
    EXPECT_EQ(back[0], 63);
    EXPECT_EQ(back[1], 0);
    EXPECT_EQ(back[2], 63);
    EXPECT_EQ(back[3], 1);
    GetDacColours(0, 1, back);
    EXPECT_EQ(back[2], 3);
    // Counts calls, not colours: the two entries set above are one write.
    EXPECT_EQ(DacWrites(), 1u);
    EXPECT_EQ(ExpandDacComponent(63), 255);
    EXPECT_EQ(ExpandDacComponent(0), 0);
    // Scaling is v * 255 / 63, rounded: (32 * 255 + 31) / 63 = 130. A plain shift by two bits
    // would give 128 and could not take 63 to 255.
    EXPECT_EQ(ExpandDacComponent(32), 130);
}

TEST_F(Headless, CaptureIsAnIndexedPngOfVideoMemoryThroughTheDac) {
    ScratchDir dir;
    SetVideoMode(0x13);
    // Spreads varied indices over the screen, so a shifted or repeated row would show in the
    // comparison at the end.
    for (int i = 0; i < ScreenBytes; ++i) VideoMemory()[i] = uint8_t(i * 31 / 7);
    const uint8_t colour[3] = {10, 20, 63};
    // One entry that differs from the standard palette proves that the file's colours come from
    // the DAC as it is now, while entry 15 below still shows the standard white.
    SetDacColours(200, 1, colour);
    std::string error;
    ASSERT_TRUE(CaptureScreen(dir.File("shot.png"), error)) << error;
    const Png png = ReadPng(dir.File("shot.png"));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 200u);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 256u);
    EXPECT_EQ(png.palette[200].red, (10 * 255 + 31) / 63);
    EXPECT_EQ(png.palette[200].green, (20 * 255 + 31) / 63);
    EXPECT_EQ(png.palette[200].blue, 255);
    EXPECT_EQ(png.palette[15].red, 255);
    EXPECT_EQ(png.pixels, std::vector<uint8_t>(VideoMemory(), VideoMemory() + ScreenBytes));
}

TEST_F(Headless, CaptureShowsTheMouseCursorButVideoMemoryKeepsNone) {
    ScratchDir dir;
    SetVideoMode(0x13);
    for (int i = 0; i < ScreenBytes; ++i) VideoMemory()[i] = 100;
    ASSERT_TRUE(MouseDriverReset());
    MouseDriverShowCursor();
    std::string error;
    ASSERT_TRUE(CaptureScreen(dir.File("cursor.png"), error)) << error;
    const Png png = ReadPng(dir.File("cursor.png"));
    ASSERT_TRUE(png.ok);
    // Hot spot at the centre (160, 100): outline black (0), body white (15).
    EXPECT_EQ(png.pixels[100 * 320 + 160], 0);
    EXPECT_EQ(png.pixels[102 * 320 + 161], 15);
    EXPECT_EQ(png.pixels[100 * 320 + 159], 100);
    EXPECT_EQ(png.pixels[99 * 320 + 160], 100);
    // The cursor is drawn into the captured image alone; were it drawn into video memory, the
    // program would find it in its own picture.
    for (int i = 0; i < ScreenBytes; ++i) ASSERT_EQ(VideoMemory()[i], 100);
    MouseDriverHideCursor();
    ASSERT_TRUE(CaptureScreen(dir.File("hidden.png"), error));
    EXPECT_EQ(ReadPng(dir.File("hidden.png")).pixels, std::vector<uint8_t>(ScreenBytes, 100));
}

TEST_F(Headless, CaptureInTextModeIsTheTextScreen) {
    ScratchDir dir;
    ConsoleResetForTests(false);
    SetVideoMode(3);
    std::string error;
    ASSERT_TRUE(CaptureScreen(dir.File("screen.txt"), error));
    // A blank text screen is an empty file, not rows of spaces or line ends.
    EXPECT_EQ(ReadFile(dir.File("screen.txt")), "");
    // The directory does not exist, so the file cannot be created: the capture returns false and
    // says why in error.
    EXPECT_FALSE(CaptureScreen(dir.File("no/such/dir.txt"), error));
    EXPECT_FALSE(error.empty());
}

//-----------------------------------------------------------------------------
// Time of day
//-----------------------------------------------------------------------------
TEST_F(Headless, TimeOfDayIsTheStartPlusVirtualTime) {
    TimeOfDay t = GetTimeOfDay();
    EXPECT_EQ(t.hours, 12);
    EXPECT_EQ(t.minutes, 0);
    EXPECT_EQ(t.seconds, 0);
    EXPECT_EQ(t.hundredths, 0);
    // 61 and a half seconds of clocks at 1193180 per second, which moves noon on to 12:01:01.50.
    HeadlessAdvanceTo(1193180ull * 61 + 1193180 / 2);
    t = GetTimeOfDay();
    EXPECT_EQ(t.minutes, 1);
    EXPECT_EQ(t.seconds, 1);
    EXPECT_EQ(t.hundredths, 50);
}

// The window machine's clock starts from the host's local time with its hundredths, so
// that games started within one second are seeded apart.
TEST(HostTime, CarriesTheHundredths) {
    struct Case { int h, m, s; long ns; uint32_t expected; };
    // The result is seconds * 100 plus whole hundredths: 09:30:15.42 is 34215 s, so 3421500 + 42.
    // For a leap second the 60 is taken as 59, giving 8639900 + 50, which keeps the result below
    // the 8640000 hundredths of a day.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {0, 0, 0, 9999999, 0},             // cut, not rounded
        {0, 0, 0, 10000000, 1},
        {9, 30, 15, 420000000, 3421542},   // 09:30:15.42
        {12, 0, 0, 999999999, 4320099},
        {23, 59, 59, 999999999, 8639999},  // the last hundredth of the day
        {23, 59, 60, 500000000, 8639950},  // a leap second stays in its minute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << " + " << c.ns << " ns");
        EXPECT_EQ(HundredthsSinceMidnight(c.h, c.m, c.s, c.ns), c.expected);
    }
    // The host clock itself: readings 30 ms apart differ by hundredths, not whole seconds.
    bool sawHundredths = false;
    // Up to ten tries, since one pair can miss by chance: the second reading may fall on a full
    // second, or midnight may come between the two, where the unsigned difference wraps to a huge
    // number. A clock with whole seconds alone would fail every try, its readings being multiples
    // of 100.
    for (int i = 0; i < 10 && !sawHundredths; ++i) {
        const uint32_t before = HostTimeOfDay();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const uint32_t after = HostTimeOfDay();
        sawHundredths = after != before && (after - before) < 100 && after % 100 != 0;
    }
    EXPECT_TRUE(sawHundredths);
}

//-----------------------------------------------------------------------------
// End to end
//-----------------------------------------------------------------------------
TEST(HeadlessEndToEnd, ScriptDrivesKeysMouseAndClose) {
    ScratchDir dir;
    WriteFile(dir.File("script.txt"),
              "10 down 30\n12 up 30\n20 mouse 100 50 1\n25 mouse 101 50 0\n26 mouse 101 50 0\n30 close\n");
    const ProbeResult r = RunProbe({{"wait"}, {"VW_MACHINE=headless", "VW_SCRIPT=" + dir.File("script.txt")}});
    EXPECT_EQ(r.exitCode, 0);
    // In a mouse line the first number is the driver's event mask: 3 is moved (1) plus left button
    // pressed (2), 5 is moved plus left button released (4). Then come the buttons and the
    // position, with X doubled. The event at tick 26 repeats the state of tick 25 and produces no
    // line.
    EXPECT_EQ(r.out,
              "10 key 1e\n12 key 9e\n20 mouse 3 1 200 50\n25 mouse 5 0 202 50\nticks 30 at 30\n");
    EXPECT_EQ(r.err, "");
}

TEST(HeadlessEndToEnd, NoMouseSetting) {
    ScratchDir dir;
    // The script still moves the mouse, but without a driver the program gets no mouse line; the
    // close at tick 30 shows that the rest of the script ran.
    WriteFile(dir.File("script.txt"), "20 mouse 100 50 1\n30 close\n");
    const ProbeResult r = RunProbe(
        {{"wait"}, {"VW_MACHINE=headless", "VW_MOUSE=none", "VW_SCRIPT=" + dir.File("script.txt")}});
    EXPECT_EQ(r.out, "ticks 30 at 30\n");
}

TEST(HeadlessEndToEnd, BadScriptNamesFileAndLineAndEndsWithCode2) {
    ScratchDir dir;
    // The first line is valid. Empty output below shows that a script is parsed as a whole before
    // the program starts, not played up to the bad line.
    WriteFile(dir.File("bad.txt"), "1 down 30\n2 jump\n");
    const ProbeResult r = RunProbe({{"wait"}, {"VW_MACHINE=headless", "VW_SCRIPT=" + dir.File("bad.txt")}});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "VW_SCRIPT " + dir.File("bad.txt") + ":2: unknown event \"jump\" (down, up, bytes, mouse, wheel, capture, capture-hd, close, pad, frame)\n");
    EXPECT_EQ(r.out, "");
    const ProbeResult missing = RunProbe({{"wait"}, {"VW_MACHINE=headless", "VW_SCRIPT=" + dir.File("none.txt")}});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "VW_SCRIPT " + dir.File("none.txt") + ": no such file\n");
}

// Files the settings name: only a regular file (and for VW_SCRIPT a pipe) up to its cap,
// refused at once otherwise; a FIFO never hangs the start, a device never fills memory.
TEST(HeadlessEndToEnd, SettingFilesAreRegularFilesUpToTheirCap) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0700), 0);
    // Sparse files just past each cap: nothing is read of them.
    ASSERT_EQ(truncate((WriteFile(dir.File("big.txt"), ""), dir.File("big.txt")).c_str(), off_t(ScriptFileCap + 1)), 0);
    ASSERT_EQ(truncate((WriteFile(dir.File("big.ini"), ""), dir.File("big.ini")).c_str(), off_t(PadMappingFileCap + 1)), 0);
    WriteFile(dir.File("pads.txt"), "0 pad 1 plug\n10 pad 1 down A\n20 close\n");
    struct Case {
        std::string setting, file, err;
    };
    const Case cases[] = {
        {"VW_SCRIPT", "/dev/zero", "is a character device, not a regular file"},
        {"VW_SCRIPT", dir.File("folder"), "is a directory, not a regular file"},
        {"VW_SCRIPT", dir.File("big.txt"), "is larger than 64 MiB (67108865 bytes)"},
        {"VW_PAD_MAPPING", dir.File("fifo"), "is a pipe, not a regular file"},
        {"VW_PAD_MAPPING", "/dev/zero", "is a character device, not a regular file"},
        {"VW_PAD_MAPPING", dir.File("folder"), "is a directory, not a regular file"},
        {"VW_PAD_MAPPING", dir.File("big.ini"), "is larger than 64 KiB (65537 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting + "=" + c.file);
        // The tick limit bounds a run that accepts the file by mistake, so the test would fail
        // instead of going on without end.
        std::vector<std::string> env = {"VW_MACHINE=headless", "VW_TICK_LIMIT=100", c.setting + "=" + c.file};
        // The mapping cases get a valid script, so the refusal can come from the mapping file
        // alone.
        if (c.setting != "VW_SCRIPT") env.push_back("VW_SCRIPT=" + dir.File("pads.txt"));
        const ProbeResult r = RunProbe({{"wait"}, env});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, c.setting + " " + c.file + ": " + c.err + "\n");
        EXPECT_EQ(r.out, "") << "refused before the program starts";
    }
    // A FIFO that nobody writes to is an empty script, at once.
    const ProbeResult fifo = RunProbe({{"wait"}, {"VW_MACHINE=headless", "VW_TICK_LIMIT=20", "VW_SCRIPT=" + dir.File("fifo")}});
    EXPECT_EQ(fifo.exitCode, 0);
    // An empty script has no close event, so the tick limit is what ends this run; a close by the
    // limit still exits with 0 when the program obeys it.
    EXPECT_EQ(fifo.err, "VW_TICK_LIMIT reached (20 ticks): closing\n");
    EXPECT_EQ(fifo.out, "ticks 20 at 20\n");
}

// The caps at their exact sizes: a file or a pipe of exactly the cap is read, one byte
// more is refused; a name under a regular file (ENOTDIR) is a missing file, so the default
// game pad mapping there is simply not used.
TEST(HeadlessEndToEnd, SettingFilesOfExactlyTheCapAreReadAndMissingUnderAFile) {
    ScratchDir dir;
    WriteFile(dir.File("pads.txt"), "0 pad 1 plug\n10 pad 1 down A\n20 close\n");
    // Nothing but line ends: a valid mapping without entries, so its size alone decides between
    // reading and refusing it.
    WriteFile(dir.File("exact.ini"), std::string(PadMappingFileCap, '\n'));
    WriteFile(dir.File("over.ini"), std::string(PadMappingFileCap + 1, '\n'));
    WriteFile(dir.File("plain"), "a regular file where a directory would be\n");
    struct Case {
        std::vector<std::string> env;
        int exitCode;
        std::string err;
    };
    const std::string pads = "VW_SCRIPT=" + dir.File("pads.txt");
    const Case cases[] = {
        {{"VW_PAD_MAPPING=" + dir.File("exact.ini"), pads}, 0, ""},
        {{"VW_PAD_MAPPING=" + dir.File("over.ini"), pads}, 2,
         "VW_PAD_MAPPING " + dir.File("over.ini") + ": is larger than 64 KiB (65537 bytes)\n"},
        // The default mapping under a name whose directory part is a regular file.
        {{"XDG_CONFIG_HOME=" + dir.File("plain"), pads}, 0, ""},
        {{"XDG_CONFIG_HOME=" + dir.File("plain/deeper"), pads}, 0, ""},
        // Named by the setting, the same is a missing file, said so.
        {{"VW_PAD_MAPPING=" + dir.File("plain/gamepad.ini"), pads}, 2,
         "VW_PAD_MAPPING " + dir.File("plain/gamepad.ini") + ": no such file\n"},
        {{"VW_SCRIPT=" + dir.File("plain/script.txt")}, 2, "VW_SCRIPT " + dir.File("plain/script.txt") + ": no such file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env.front());
        // The script closes at tick 20, well before the limit of 100. Accepted runs therefore
        // print no limit message, and their error output can be compared with an empty string.
        std::vector<std::string> env = {"VW_MACHINE=headless", "VW_TICK_LIMIT=100"};
        env.insert(env.end(), c.env.begin(), c.env.end());
        const ProbeResult r = RunProbe({{"wait"}, env});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.err);
    }
}

namespace {
// Feeds `bytes` into the FIFO at path from a thread of its own, as a program piping its
// output would, and closes it.
std::thread FeedFifo(const std::string& path, std::string bytes) {
    // The thread owns copies of the path and the bytes, as it may outlive the caller's
    // temporaries.
    return std::thread([path, bytes = std::move(bytes)] {
        // Opening a FIFO for writing blocks until a reader opens it, so the thread can be started
        // before the program that reads.
        const int fd = open(path.c_str(), O_WRONLY);
        if (fd < 0) return;
        // A write to a pipe may take fewer bytes than offered, so the loop goes on from what was
        // really written. An error ends it, and the descriptor is closed all the same.
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + at, std::min<size_t>(bytes.size() - at, 1 << 16));
            if (n <= 0) break;
            at += size_t(n);
        }
        close(fd);
    });
}
}  // namespace

// A script through a pipe: read to its end up to the cap, refused past it however slowly
// it came; a pipe whose writer never writes nor closes is given up when Ctrl+C comes.
TEST(HeadlessEndToEnd, AScriptPipeIsReadUpToTheCapAndCtrlCEndsTheWait) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const std::string script = "5 down 30\n6 up 30\n10 close\n";
    struct Case {
        const char* what;
        size_t bytes;   // fed, the script at the end
        int exitCode;
        std::string err, out;
    };
    // The pipe's message has no byte count, unlike the one for a regular file: its size is not
    // known beforehand, just that more than the cap came.
    const Case cases[] = {
        {"exactly the cap", size_t(ScriptFileCap), 0, "", "5 key 1e\n6 key 9e\nticks 10 at 10\n"},
        {"one byte more", size_t(ScriptFileCap) + 1, 2,
         "VW_SCRIPT " + dir.File("fifo") + ": is larger than 64 MiB\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One long comment line, then the script.
        std::string bytes = "#" + std::string(c.bytes - script.size() - 2, 'x') + "\n";
        bytes += script;
        std::thread feeder = FeedFifo(dir.File("fifo"), std::move(bytes));
        const ProbeResult r = RunProbe({{"wait"}, {"VW_MACHINE=headless", "VW_SCRIPT=" + dir.File("fifo")}});
        // A reader that stopped early leaves the feeder blocked: open the FIFO to let it end.
        const int drain = open(dir.File("fifo").c_str(), O_RDONLY | O_NONBLOCK);
        char sink[1 << 16];
        // A read of 0 means that every writer has closed. An error such as "nothing there yet"
        // does not stop the loop, so the number of rounds is bounded instead.
        for (int i = 0; i < 100000 && drain >= 0 && read(drain, sink, sizeof sink) != 0; ++i) {
        }
        // Must come after the draining, or it could wait for a blocked feeder, and before the end
        // of the scope, since destroying a thread that was not joined ends the test process.
        feeder.join();
        if (drain >= 0) close(drain);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
    }
    // A writer that holds the pipe open and writes nothing: the start waits for it, and
    // Ctrl+C ends the wait (and the program) with the reason.
    const int writer = open(dir.File("fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ProbeRun run{{"wait"}, {"VW_MACHINE=headless", "VW_SCRIPT=" + dir.File("fifo")}};
    run.interruptAfterMs = 300;
    run.closeInputAfterMs = 0;
    const ProbeResult r = RunProbe(run);
    // Closed after the run is over; closed earlier, it would give the program an end of file and
    // so an empty script.
    close(writer);
    EXPECT_EQ(r.signal, 0) << "ended by itself, not killed as hung";
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "VW_SCRIPT " + dir.File("fifo") + ": reading it was interrupted\n");
    EXPECT_EQ(r.out, "");
}

// A sound panned right is louder in the right channel of the headless machine's sound
// file and panned left in the left, as far as it is panned, the same on either side; in
// the middle both channels are the same.
TEST(HeadlessEndToEnd, APannedSoundIsLouderOnItsSideOfTheSoundFile) {
    ScratchDir dir;
    struct Levels {
        int64_t left = 0, right = 0;   // summed magnitudes
    };
    const auto levelsAt = [&dir](int pan) {
        // The 200 keeps a minus sign out of the file name and the names distinct: -127 gives
        // pan73.wav, 127 gives pan327.wav.
        const std::string file = dir.File("pan" + std::to_string(pan + 200) + ".wav");
        const ProbeResult r = RunProbe({{"pan", std::to_string(pan)}, {"VW_MACHINE=headless", "VW_AUDIO=" + file}});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const std::string bytes = ReadFile(file);
        Levels levels;
        // A 44-byte header, then 200 frames per tick (48000 a second at 240 ticks) of two 16-bit
        // samples: 44 + 48000 bytes. The expectation does not stop the function, so the loop below
        // checks its own bounds.
        EXPECT_EQ(bytes.size(), 44u + 60 * 200 * 4) << "60 ticks of 16-bit stereo";
        for (size_t i = 44; i + 3 < bytes.size(); i += 4) {
            // Samples are little-endian, left before right. Each char goes through uint8_t first;
            // a negative low byte would otherwise be sign-extended and overwrite the high one.
            const int16_t l = int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8);
            const int16_t r2 = int16_t(uint16_t(uint8_t(bytes[i + 2])) | uint16_t(uint8_t(bytes[i + 3])) << 8);
            levels.left += std::abs(l);
            levels.right += std::abs(r2);
        }
        return levels;
    };
    const Levels middle = levelsAt(0);
    EXPECT_GT(middle.left, 0);
    EXPECT_EQ(middle.left, middle.right);
    // Starts from the middle, so every step of the loop has to make the far channel strictly
    // quieter than the step before it, not merely quieter than the near one.
    Levels previous = middle;
    for (const int pan : {30, 100, 127}) {
        SCOPED_TRACE(testing::Message() << "pan " << pan);
        const Levels right = levelsAt(pan), left = levelsAt(-pan);
        EXPECT_GT(right.right, right.left) << "panned right: louder on the right";
        EXPECT_GT(left.left, left.right) << "panned left: louder on the left";
        EXPECT_EQ(right.right, left.left) << "the same on either side";
        EXPECT_EQ(right.left, left.right);
        EXPECT_LT(right.left, previous.left) << "further right, quieter on the left";
        previous = right;
    }
}

TEST(HeadlessEndToEnd, FramesCostFrameTicksAndCapturesRepeatExactly) {
    ScratchDir dir;
    // The capture at tick 9 comes before the mouse moves at 19, so the cursor is still at the
    // centre of the screen in the image. Closing at tick 20 with 2 ticks per frame gives the 10
    // frames expected below.
    WriteFile(dir.File("script.txt"), "9 capture a.png\n19 mouse 10 10 0\n20 close\n");
    ProbeRun run{{"frames", "cursor"}, {"VW_MACHINE=headless", "VW_FRAME_TICKS=2", "VW_SCRIPT=" + dir.File("script.txt")}};
    // The script names a.png without a directory, so the capture lands in the directory the
    // program runs in.
    run.dir = dir.path;
    const ProbeResult first = RunProbe(run);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.out, "frames 10 at 20\n");
    const std::string a = ReadFile(dir.File("a.png"));
    ASSERT_FALSE(a.empty());
    const ProbeResult second = RunProbe(run);
    EXPECT_EQ(second.out, first.out);
    // The second run writes the same file again. Equal bytes mean that nothing from the host, such
    // as its clock, gets into an image.
    EXPECT_EQ(ReadFile(dir.File("a.png")), a);
    const Png png = ReadPng(dir.File("a.png"));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.palette[7].red, 255);
    EXPECT_EQ(png.palette[7].green, (32 * 255 + 31) / 63);
    EXPECT_EQ(png.pixels[5 * 320 + 3], 8);          // the pattern
    EXPECT_EQ(png.pixels[100 * 320 + 160], 0);      // the cursor's tip at the centre
}

TEST(HeadlessEndToEnd, TextModeCaptureIsTheScreenAsUtf8) {
    ScratchDir dir;
    WriteFile(dir.File("script.txt"), "5 capture screen.txt\n6 close\n");
    ProbeRun run{{"text"}, {"VW_MACHINE=headless", "VW_SCRIPT=" + dir.File("script.txt")}};
    run.dir = dir.path;
    const ProbeResult r = RunProbe(run);
    EXPECT_EQ(r.exitCode, 0);
    std::string rule;
    // U+2500, the horizontal box-drawing line, in its three UTF-8 bytes; 80 of them fill a text
    // row.
    for (int i = 0; i < 80; ++i) rule += "\xe2\x94\x80";
    // Blanks at the end of a row and empty rows at the bottom are left out, and the full row of 80
    // does not bring an extra empty line after it.
    EXPECT_EQ(ReadFile(dir.File("screen.txt")), "first row\n" + rule + "\nafter the rule\n");
}

TEST(HeadlessEndToEnd, TimeSetting) {
    // The time is read without any wait before it in virtual time, so the hundredths come back as
    // they were set.
    const ProbeResult r = RunProbe({{"time"}, {"VW_MACHINE=headless", "VW_TIME=23:59:59.50"}});
    EXPECT_EQ(r.out, "23:59:59.50\n");
}

TEST(HeadlessEndToEnd, TickLimitAsksToCloseThenEnds) {
    const ProbeResult polite = RunProbe({{"wait"}, {"VW_MACHINE=headless", "VW_TICK_LIMIT=100"}});
    EXPECT_EQ(polite.exitCode, 0);
    EXPECT_EQ(polite.out, "ticks 100 at 100\n");
    EXPECT_EQ(polite.err, "VW_TICK_LIMIT reached (100 ticks): closing\n");
    // A program that ignores the request gets 2400 more ticks, 10 seconds at 240 a second, and is
    // then ended with code 3. The separate code tells a forced end from a close that the program
    // obeyed.
    const ProbeResult stubborn = RunProbe({{"hang"}, {"VW_MACHINE=headless", "VW_TICK_LIMIT=50"}});
    EXPECT_EQ(stubborn.exitCode, 3);
    EXPECT_EQ(stubborn.err,
              "VW_TICK_LIMIT reached (50 ticks): closing\n"
              "VW_TICK_LIMIT: the program did not close within 2400 ticks; ending it\n");
}
