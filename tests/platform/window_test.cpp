// tests/platform/window_test.cpp -- the window machine: the message without a display,
// and a real window on a virtual X display where Xvfb is installed.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "runner.h"

namespace {
// Tests the window machine at two levels. Some tests run a probe program as a separate process and
// judge it by its exit code, output and files; those that need a display find Xvfb on the PATH,
// start it for the test and skip when either step fails. The others call the key, frame and
// pointer functions directly and need no window. The key tests share one global byte list filled
// by an interrupt handler, so each sequence starts by resetting the keyboard state, then queues
// events, then services interrupts.
std::string FindOnPath(const char* program) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        // The last directory has no colon after it; taking the end of the string here sets start
        // past the size, which ends the loop.
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// A virtual X display for the length of a test. The server picks a free display number
// itself and tells it on a pipe (-displayfd), so tests running at once never share one.
struct VirtualDisplay {
    explicit VirtualDisplay(const std::string& xvfb) {
        int ends[2];
        // On failure pid stays -1 and name stays empty, so the destructor does nothing and the
        // tests skip.
        if (pipe(ends) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(ends[0]);
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            // The write end stays open across execl, so the server only needs its number as text.
            const std::string fd = std::to_string(ends[1]);
            execl(xvfb.c_str(), xvfb.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                  "tcp", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and stdio buffers
            // copied from the test process, and closing the pipe lets the parent read end of file
            // at once.
            _exit(127);
        }
        // Without this the parent would hold a write end itself, and a server that died early
        // would show up as a timeout instead of end of file.
        close(ends[1]);
        std::string number;
        pollfd reader{ends[0], POLLIN, 0};
        while (pid > 0 && poll(&reader, 1, 5000) > 0) {   // up to 5 s for the server to listen
            char c = 0;
            if (read(ends[0], &c, 1) != 1) break;
            // Only a number ended by a newline counts: the bytes 9, 9, newline give ":99", while a
            // pipe closed after the digits leaves name empty.
            if (c == '\n') {
                if (!number.empty()) name = ":" + number;
                break;
            }
            number += c;
        }
        close(ends[0]);
        // A server that gave no number is stopped and reaped here; pid goes back to -1 so the
        // destructor does not signal or wait for it a second time.
        if (name.empty() && pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~VirtualDisplay() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    // Positive only while there is a child to stop and reap.
    pid_t pid = -1;
    std::string name;   // ":99" once the server listens
};
}  // namespace

TEST(WindowMachine, WithoutADisplayOneClearLineAndAnExitCode) {
    ProbeRun run{{"frames", "plain", "3"}, {"VW_MACHINE=window"}};
    run.dropDisplay = true;
    const ProbeResult r = RunProbe(run);
    EXPECT_EQ(r.exitCode, 1);
    // rfind with position 0 can match only at the very start, so this is a prefix check. The
    // reason that follows the prefix varies and is left open.
    EXPECT_EQ(r.err.rfind("Cannot open a window (no display?): ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(". Set VW_MACHINE=headless to run without one.\n"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
}

// Choosing the window machine must not open a window by itself: a program that only prints has to
// succeed where the frames probe above exits with 1.
TEST(WindowMachine, TextOnlyProgramsNeedNoDisplay) {
    ProbeRun run{{"return"}, {"VW_MACHINE=window"}};
    run.dropDisplay = true;
    const ProbeResult r = RunProbe(run);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "returning\n");
}

TEST(WindowMachine, OpensDrawsAndClosesOnAVirtualDisplay) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display(xvfb);
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
    ScratchDir dir;
    WriteFile(dir.File("script.txt"), "24 capture shot.png\n48 close\n");
    for (const char* scale : {"aspect", "integer", "nearest"}) {
        SCOPED_TRACE(scale);
        // The display stack under SDL (D-Bus, GL drivers) keeps blocks to the end; in
        // sanitizer builds those are not leaks of ours.
        ProbeRun run{{"frames", "cursor"},
                     {"VW_MACHINE=window", "DISPLAY=" + display.name, std::string("VW_SCALE=") + scale,
                      "VW_SCRIPT=" + dir.File("script.txt"), "ASAN_OPTIONS=detect_leaks=0"}};
        run.dir = dir.path;
        const ProbeResult r = RunProbe(run);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.rfind("frames ", 0), 0u) << r.out;
        EXPECT_GE(std::stoi(r.out.substr(7)), 1) << r.out;
        // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset
        // of 1.
        EXPECT_EQ(ReadFile(dir.File("shot.png")).substr(1, 3), "PNG");
        // Otherwise a later scale mode that captured nothing would pass on the picture of the mode
        // before it.
        remove(dir.File("shot.png").c_str());
    }
}

TEST(WindowMachine, WaitsSleepOnTheRealClock) {
    ScratchDir dir;
    WriteFile(dir.File("script.txt"), "120 close\n");   // half a second of real time
    const auto start = std::chrono::steady_clock::now();
    ProbeRun run{{"wait"}, {"VW_MACHINE=window", "VW_SCRIPT=" + dir.File("script.txt")}};
    run.dropDisplay = true;   // no window is needed to wait
    const ProbeResult r = RunProbe(run);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.exitCode, 0);
    // The lower bound sits a little under the nominal 500 ms, and the upper one is wide so that a
    // busy computer does not fail the test.
    EXPECT_GE(ms, 450);
    EXPECT_LT(ms, 5000);
    // For a run of 500 ms the processor time must stay below 250 ms; a busy loop would use nearly
    // all of it.
    EXPECT_LT(r.cpuMs, ms / 2) << "the waits must sleep, not spin";
    // About 120 timer ticks were delivered in that time.
    const size_t at = r.out.find("ticks ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const int ticks = std::stoi(r.out.substr(at + 6));
    EXPECT_GE(ticks, 110);
    EXPECT_LE(ticks, 130);
}

//-----------------------------------------------------------------------------
// Keys and pointer of the window machine, without a window
//-----------------------------------------------------------------------------
namespace {
// Global because the handler is a plain function without arguments and has nowhere else to put its
// bytes.
std::vector<uint8_t> received;   // keyboard bytes as the program's handler got them

void Receive() {
    received.push_back(ReadKeyboardData());
}

// SDL scancodes are USB usage numbers.
constexpr int KeyA = 4, KeyReturn = 40, KeyEscape = 41, KeyPause = 72, KeyPrintScreen = 70, KeyUp = 82,
              KeyKpEnter = 88, KeyKp8 = 96, KeyRightCtrl = 228, KeyLeftAlt = 226, KeyF13 = 104;

// Nothing held, nothing queued, the program's handler in vector 9.
void FreshKeyboard() {
    // Dropping the focus sends release bytes for keys still held, so it comes before the reset and
    // the clear; done later, those bytes could end up in the next sequence.
    WindowFocusLost();
    MachineResetForTests();
    SetInterruptVector(KeyboardInterrupt, Receive);
    received.clear();
}

std::vector<uint8_t> Typed(const std::vector<std::tuple<int, bool, bool, bool>>& keys) {
    FreshKeyboard();
    for (const auto& [scancode, down, repeat, alt] : keys) WindowKeyEvent(scancode, down, repeat, alt);
    // The key events only queue bytes; the handler gets them during this call, so received must
    // not be read earlier.
    ServiceInterrupts();
    return received;
}
}  // namespace

TEST(WindowKeys, ScanCodeSet1AsAKeyboardControllerSendsIt) {
    struct Case {
        const char* what;
        std::vector<std::tuple<int, bool, bool, bool>> keys;   // scancode, down, repeat, alt
        std::vector<uint8_t> bytes;
    };
    // In set 1 a release is the press code plus 0x80, so 0x1E is followed by 0x9E, and grey keys
    // put 0xE0 before both. Alt+Enter leaves only the bytes of Alt: press, repeat and release of
    // Enter are all swallowed. In the keypad Enter case Alt is already up at the release, which
    // still sends nothing, so the swallowed press decides.
    const Case cases[] = {
        {"letter", {{KeyA, true, false, false}, {KeyA, false, false, false}}, {0x1E, 0x9E}},
        {"repeat", {{KeyA, true, false, false}, {KeyA, true, true, false}, {KeyA, false, false, false}}, {0x1E, 0x1E, 0x9E}},
        {"grey key", {{KeyUp, true, false, false}, {KeyUp, false, false, false}}, {0xE0, 0x48, 0xE0, 0xC8}},
        {"keypad twin", {{KeyKp8, true, false, false}, {KeyKp8, false, false, false}}, {0x48, 0xC8}},
        {"right Ctrl", {{KeyRightCtrl, true, false, false}}, {0xE0, 0x1D}},
        {"keypad Enter", {{KeyKpEnter, true, false, false}}, {0xE0, 0x1C}},
        {"Escape", {{KeyEscape, true, false, false}}, {0x01}},
        {"Pause", {{KeyPause, true, false, false}, {KeyPause, false, false, false}}, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
        {"Print Screen", {{KeyPrintScreen, true, false, false}, {KeyPrintScreen, false, false, false}},
         {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}},
        {"Alt+Enter is the window's", {{KeyLeftAlt, true, false, false}, {KeyReturn, true, false, true},
                                        {KeyReturn, true, true, true}, {KeyReturn, false, false, true},
                                        {KeyLeftAlt, false, false, false}}, {0x38, 0xB8}},
        {"Alt+keypad Enter too", {{KeyKpEnter, true, false, true}, {KeyKpEnter, false, false, false}}, {}},
        {"Enter alone", {{KeyReturn, true, false, false}, {KeyReturn, false, false, false}}, {0x1C, 0x9C}},
        {"release never pressed", {{KeyA, false, false, false}}, {}},
        {"no set 1 code", {{KeyF13, true, false, false}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Typed(c.keys), c.bytes);
    }
}

TEST(WindowKeys, LosingTheFocusReleasesEveryHeldKey) {
    FreshKeyboard();
    WindowKeyEvent(KeyA, true, false, false);
    WindowKeyEvent(KeyUp, true, false, false);
    WindowFocusLost();
    WindowKeyEvent(KeyA, false, false, false);   // the release after the focus came back
    ServiceInterrupts();
    // The focus loss adds 0x9E and 0xE0 0xC8. The later release of A adds nothing, because the key
    // no longer counts as held.
    EXPECT_EQ(received, (std::vector<uint8_t>{0x1E, 0xE0, 0x48, 0x9E, 0xE0, 0xC8}));
}

TEST(WindowPlacement, FrameAt4To3OrWholeMultiples) {
    struct Case {
        int w, h;
        ScaleMode scale;
        FramePlacement expected;
    };
    // Aspect in 1920 x 1080: the height limits, 1080 * 4 / 3 = 1440 wide, and (1920 - 1440) / 2 =
    // 240 at the left. Integer there takes factor 5, as 1080 / 200 is 5.4, giving 1600 x 1000. The
    // factor never drops below 1, so a 300 x 100 window shows the middle of a 320 x 200 frame at
    // negative offsets.
    const Case cases[] = {
        {960, 720, ScaleMode::Aspect, {0, 0, 960, 720}},
        {1920, 1080, ScaleMode::Aspect, {240, 0, 1440, 1080}},
        {1000, 1000, ScaleMode::Nearest, {0, 125, 1000, 750}},
        {1920, 1080, ScaleMode::Integer, {160, 40, 1600, 1000}},
        {300, 100, ScaleMode::Integer, {-10, -50, 320, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const FramePlacement p = PlaceFrame(c.w, c.h, c.scale);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }
}

TEST(WindowPlacement, PointerInDriverCoordinatesClampedToTheFrame) {
    const FramePlacement frame = PlaceFrame(1920, 1080, ScaleMode::Aspect);   // 1440 x 1080 at 240
    struct Case {
        int px, py;
        uint16_t x640, y;
    };
    // Driver x runs from 0 to 638 in steps of 2, y from 0 to 199. Pixel 245 lies 5 into the frame:
    // 5 * 320 / 1440 rounds down to 1, doubled to 2, while pixel 244 still gives 0. Pixels 100 and
    // 1900 lie in the side bars and clamp to the edges.
    const Case cases[] = {
        {240, 0, 0, 0},        {1679, 1079, 638, 199}, {960, 540, 320, 100},
        {100, 500, 0, 92},     {1900, 10, 638, 1},     {244, 5, 0, 0},
        {245, 6, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        uint16_t x = 0, y = 0;
        PointerToDriver(c.px, c.py, frame, x, y);
        EXPECT_EQ(x, c.x640);
        EXPECT_EQ(y, c.y);
    }
}

//-----------------------------------------------------------------------------
// Game pads on the window machine
//-----------------------------------------------------------------------------
TEST(WindowPads, AVirtualPadTypesIntoTheWindow) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display(xvfb);
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
    ScratchDir dir;
    WriteFile(dir.File("script.txt"),
              "10 pad 1 plug\n60 pad 1 down A\n70 pad 1 up A\n80 pad 1 axis LeftX -30000\n90 pad 1 axis LeftX 0\n"
              "100 pad 1 down Start\n110 pad 1 unplug\n120 close\n");
    // XDG_CONFIG_HOME points into the scratch directory to keep the user's own configuration out
    // of the run.
    ProbeRun run{{"window-keys"},
                 {"VW_MACHINE=window", "DISPLAY=" + display.name, "VW_SCRIPT=" + dir.File("script.txt"),
                  "XDG_CONFIG_HOME=" + dir.path, "ASAN_OPTIONS=detect_leaks=0"}};
    const ProbeResult r = RunProbe(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // On the real clock: the ticks vary a little, the bytes do not.
    std::string bytes;
    // The match is 5 characters long, so the two hex digits of the byte start at at + 5.
    for (size_t at = r.out.find(" key "); at != std::string::npos; at = r.out.find(" key ", at + 1))
        bytes += r.out.substr(at + 5, 2) + " ";
    // A gives 39 b9, the stick pushed left and centred gives 4b cb, and Start gives 01. The script
    // never lets Start go; the final 81 comes from the unplug, which must release what the pad
    // holds.
    EXPECT_EQ(bytes, "39 b9 4b cb 01 81 ") << r.out;
}
