// tests/platform/window/window_test.cpp -- the window machine: the message without a display,
// and a real window on a virtual X display where Xvfb is installed.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/host/inside.h"
#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/machine.h"
#include "platform/pc/settings.h"
#include "platform/pc/video.h"
#include "platform/window/inside.h"
#include "tests/platform/runner.h"
#include "tests/support/virtual_display.h"


TEST(WindowMachine, WithoutADisplayOneClearLineAndAnExitCode) {
    ProbeRun run{{"frames", "plain", "3"}, {"VW_MACHINE=window"}};
    run.dropDisplay = true;
    const ProbeResult r = RunProbe(run);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("Cannot open a window (no display?): ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(". Set VW_MACHINE=headless to run without one.\n"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
}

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
        EXPECT_EQ(ReadFile(dir.File("shot.png")).substr(1, 3), "PNG");
        remove(dir.File("shot.png").c_str());
    }
}

//-----------------------------------------------------------------------------
// The window's edge cases on a virtual display without a window manager, with xdotool
//-----------------------------------------------------------------------------
namespace {
// The probe running in the background on a display, its output in a file.
struct BackgroundProbe {
    BackgroundProbe(const std::vector<std::string>& args, const std::string& display, const std::string& outPath) {
        pid = fork();
        if (pid == 0) {
            if (freopen(outPath.c_str(), "w", stdout) == nullptr) _exit(127);
            if (freopen((outPath + ".err").c_str(), "w", stderr) == nullptr) _exit(127);
            setenv("VW_MACHINE", "window", 1);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            unsetenv("WAYLAND_DISPLAY");
            std::vector<std::string> all = {VW_PROBE};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    // The exit code, or -1 when it had to be killed after timeoutMs.
    int Wait(int timeoutMs) {
        for (int waited = 0; pid > 0 && waited < timeoutMs; waited += 20) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    ~BackgroundProbe() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
};

// Output of a shell command line on the display.
std::string OnDisplay(const std::string& display, const std::string& command) {
    std::string out;
    FILE* pipe = popen(("DISPLAY=" + display + " " + command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return out;
    char chunk[4096];
    size_t n = 0;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    pclose(pipe);
    return out;
}

// What an edge-case test needs: Xvfb and xdotool, a display, the probe's window on it.
struct ProbeWindow {
    bool ready = false;
    std::string skip;
    std::string window;   // X window id as xdotool prints it
};

ProbeWindow FindProbeWindow(const VirtualDisplay& display) {
    ProbeWindow w;
    // A minute at most: a guard for a probe that went wrong, not the time a window takes.
    std::string id = OnDisplay(display.name, "timeout 60 xdotool search --sync --onlyvisible --name Vektorwhirl");
    if (const size_t end = id.find('\n'); end != std::string::npos) id.erase(end);
    w.window = id;
    w.ready = !id.empty();
    return w;
}

// The window's geometry by xdotool: x, y, width, height.
std::vector<int> Geometry(const std::string& display, const std::string& window) {
    const std::string text = OnDisplay(display, "xdotool getwindowgeometry --shell " + window);
    std::vector<int> g;
    for (const char* key : {"X=", "Y=", "WIDTH=", "HEIGHT="}) {
        const size_t at = text.find(std::string("\n") + key);
        g.push_back(at == std::string::npos ? -1 : std::stoi(text.substr(at + 1 + strlen(key))));
    }
    return g;
}

// Waits until the window's geometry is `wanted` (a minute at most); the geometry then.
std::vector<int> GeometryOnceItIs(const std::string& display, const std::string& window, const std::vector<int>& wanted) {
    std::vector<int> now = Geometry(display, window);
    for (int tries = 0; now != wanted && tries < 3000; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        now = Geometry(display, window);
    }
    return now;
}

// The colour the probe's pattern shows at frame pixel (x, y), as 8-bit RGB.
std::vector<uint8_t> PatternColour(int x, int y) {
    uint8_t palette[768];
    StandardVgaPalette(palette);
    const uint8_t index = uint8_t(x + y);
    std::vector<uint8_t> rgb;
    for (int k = 0; k < 3; ++k) rgb.push_back(index == 7 ? std::vector<uint8_t>{255, 130, 4}[size_t(k)]
                                                          : ExpandDacComponent(palette[index * 3 + k]));
    return rgb;
}
}  // namespace

TEST(WindowEdges, AltEnterWithoutAWindowManagerLaysThePictureOutForTheRealWindow) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty() || FindOnPath("xdotool").empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const bool canCapture = !FindOnPath("import").empty();
    VirtualDisplay display(xvfb);   // 1024 x 768, no window manager
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
    ScratchDir dir;
    for (const char* present : {"cpu", "gpu"}) {
        SCOPED_TRACE(present);
        setenv("VW_PRESENT", present, 1);
        BackgroundProbe probe({"frames", "plain"}, display.name, dir.File("out.txt"));
        unsetenv("VW_PRESENT");
        const ProbeWindow w = FindProbeWindow(display);
        ASSERT_TRUE(w.ready) << ReadFile(dir.File("out.txt.err"));
        const std::vector<int> before = Geometry(display.name, w.window);
        OnDisplay(display.name, "xdotool windowfocus --sync " + w.window + " key alt+Return");
        EXPECT_EQ(GeometryOnceItIs(display.name, w.window, {0, 0, 1024, 768}), (std::vector<int>{0, 0, 1024, 768}));
        // The frame's bottom-right pixel at the desktop's bottom-right corner: the whole
        // picture shows, once the program has drawn it for the new size.
        if (canCapture) {
            const std::string shot = dir.File("root.rgb");
            const size_t corner = (size_t(767) * 1024 + 1023) * 3;
            std::vector<uint8_t> pixel;
            for (int tries = 0; tries < 600 && pixel != PatternColour(319, 199); ++tries) {
                if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                OnDisplay(display.name, "import -window root -depth 8 rgb:" + shot);
                const std::string rgb = ReadFile(shot);
                ASSERT_EQ(rgb.size(), size_t(1024 * 768 * 3));
                pixel.assign(rgb.begin() + long(corner), rgb.begin() + long(corner) + 3);
            }
            EXPECT_EQ(pixel, PatternColour(319, 199));
        }
        OnDisplay(display.name, "xdotool key alt+Return");
        EXPECT_EQ(GeometryOnceItIs(display.name, w.window, before), before);
        OnDisplay(display.name, "xdotool windowkill " + w.window);
        EXPECT_EQ(probe.Wait(60000), 0);
    }
}

TEST(WindowEdges, AWindowDestroyedFromOutsideEndsThroughTheNormalShutdown) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty() || FindOnPath("xdotool").empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    VirtualDisplay display(xvfb);
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
    ScratchDir dir;
    struct Case {
        const char* present;
        const char* how;   // windowkill: the client's connection cut, as xkill does; windowclose: the window destroyed
    };
    for (const Case& c : {Case{"cpu", "windowkill"}, Case{"cpu", "windowclose"}, Case{"gpu", "windowkill"},
                          Case{"gpu", "windowclose"}}) {
        SCOPED_TRACE(testing::Message() << c.present << " " << c.how);
        setenv("VW_PRESENT", c.present, 1);
        BackgroundProbe probe({"frames", "plain"}, display.name, dir.File("out.txt"));
        unsetenv("VW_PRESENT");
        const ProbeWindow w = FindProbeWindow(display);
        ASSERT_TRUE(w.ready) << ReadFile(dir.File("out.txt.err"));
        // The window is shown: the probe is in its loop of frames, or about to be.
        OnDisplay(display.name, std::string("xdotool ") + c.how + " " + w.window);
        EXPECT_EQ(probe.Wait(60000), 0) << ReadFile(dir.File("out.txt.err"));
        // The probe's own closing line: it left its loop and went back to text mode.
        EXPECT_EQ(ReadFile(dir.File("out.txt")).rfind("frames ", 0), 0u) << ReadFile(dir.File("out.txt"));
    }
}

namespace {
// The OpenGL libraries and drivers the process has loaded, by name, one per line.
std::string OpenGlLoaded(pid_t pid) {
    const std::string maps = ReadFile("/proc/" + std::to_string(pid) + "/maps");
    std::string found;
    for (const char* library : {"libGL.so", "libGLX", "libEGL", "libOpenGL", "_dri.so", "libLLVM"}) {
        if (maps.find(library) != std::string::npos) found += std::string(library) + "\n";
    }
    return found;
}

int Threads(pid_t pid) {
    return int(ListDir("/proc/" + std::to_string(pid) + "/task").size());
}
}  // namespace

// Xvfb's OpenGL is Mesa's software rasteriser, as on a machine without a graphics card: the
// processor path is chosen, and nothing of the OpenGL stack that decided it stays behind.
TEST(WindowMachine, WithoutAGraphicsCardNoOpenGlStaysLoaded) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty() || FindOnPath("xdotool").empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    VirtualDisplay display(xvfb);
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
    ScratchDir dir;
    // The forced GPU path shows that OpenGL can be seen loaded on this machine.
    std::string gpuLoaded;
    {
        setenv("VW_PRESENT", "gpu", 1);
        BackgroundProbe probe({"frames", "plain"}, display.name, dir.File("out.txt"));
        unsetenv("VW_PRESENT");
        const ProbeWindow w = FindProbeWindow(display);
        ASSERT_TRUE(w.ready) << ReadFile(dir.File("out.txt.err"));
        gpuLoaded = OpenGlLoaded(probe.pid);
        OnDisplay(display.name, "xdotool windowclose " + w.window);
        EXPECT_EQ(probe.Wait(10000), 0);
    }
    if (gpuLoaded.empty()) GTEST_SKIP() << "SDL's renderer here uses no OpenGL library at all";
    BackgroundProbe probe({"frames", "plain"}, display.name, dir.File("out.txt"));
    const ProbeWindow w = FindProbeWindow(display);
    ASSERT_TRUE(w.ready) << ReadFile(dir.File("out.txt.err"));
    // The question that chose the path is answered in a process of its own; once the window
    // shows, nothing of it may stay. A look every 20 ms for a minute at most.
    std::string loaded = OpenGlLoaded(probe.pid);
    for (int tries = 0; !loaded.empty() && tries < 3000; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loaded = OpenGlLoaded(probe.pid);
    }
    EXPECT_EQ(loaded, "");
    EXPECT_LE(Threads(probe.pid), 4);
    OnDisplay(display.name, "xdotool windowclose " + w.window);
    EXPECT_EQ(probe.Wait(10000), 0);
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
    EXPECT_GE(ms, 450);
    EXPECT_LT(ms, 5000);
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
std::vector<uint8_t> received;   // keyboard bytes as the program's handler got them

void Receive() {
    received.push_back(ReadKeyboardData());
}

// SDL scancodes are USB usage numbers.
constexpr int KeyV = 25;   // the HD view's switch with Alt
constexpr int KeyA = 4, KeyReturn = 40, KeyEscape = 41, KeyPause = 72, KeyPrintScreen = 70, KeyUp = 82,
              KeyKpEnter = 88, KeyKp8 = 96, KeyRightCtrl = 228, KeyLeftAlt = 226, KeyF13 = 104;

// Nothing held, nothing queued, the program's handler in vector 9.
void FreshKeyboard() {
    WindowFocusLost();
    MachineResetForTests();
    SetInterruptVector(KeyboardInterrupt, Receive);
    received.clear();
}

std::vector<uint8_t> Typed(const std::vector<std::tuple<int, bool, bool, bool>>& keys) {
    FreshKeyboard();
    for (const auto& [scancode, down, repeat, alt] : keys) WindowKeyEvent(scancode, down, repeat, alt);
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
        {"Alt+V is the window's (the HD view)", {{KeyLeftAlt, true, false, false}, {KeyV, true, false, true},
                                                  {KeyV, false, false, true}, {KeyLeftAlt, false, false, false}},
         {0x38, 0xB8}},
        {"V alone", {{KeyV, true, false, false}, {KeyV, false, false, false}}, {0x2F, 0xAF}},
        {"Enter alone", {{KeyReturn, true, false, false}, {KeyReturn, false, false, false}}, {0x1C, 0x9C}},
        {"release never pressed", {{KeyA, false, false, false}}, {}},
        {"no set 1 code", {{KeyF13, true, false, false}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Typed(c.keys), c.bytes);
    }
    HdViewResetForTests();   // Alt+V switched the HD view on
}

TEST(WindowKeys, LosingTheFocusReleasesEveryHeldKey) {
    FreshKeyboard();
    WindowKeyEvent(KeyA, true, false, false);
    WindowKeyEvent(KeyUp, true, false, false);
    WindowFocusLost();
    WindowKeyEvent(KeyA, false, false, false);   // the release after the focus came back
    ServiceInterrupts();
    EXPECT_EQ(received, (std::vector<uint8_t>{0x1E, 0xE0, 0x48, 0x9E, 0xE0, 0xC8}));
}

TEST(WindowPlacement, FrameAt4To3OrWholeMultiples) {
    struct Case {
        int w, h;
        ScaleMode scale;
        FramePlacement expected;
    };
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
    ProbeRun run{{"window-keys"},
                 {"VW_MACHINE=window", "DISPLAY=" + display.name, "VW_SCRIPT=" + dir.File("script.txt"),
                  "XDG_CONFIG_HOME=" + dir.path, "ASAN_OPTIONS=detect_leaks=0"}};
    const ProbeResult r = RunProbe(run);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // On the real clock: the ticks vary a little, the bytes do not.
    std::string bytes;
    for (size_t at = r.out.find(" key "); at != std::string::npos; at = r.out.find(" key ", at + 1))
        bytes += r.out.substr(at + 5, 2) + " ";
    EXPECT_EQ(bytes, "39 b9 4b cb 01 81 ") << r.out;
}

// Real pads arrive through the game controller interface that the window's opening starts,
// with the mapping read there: with no script pad anywhere, a refused mapping file ends the
// program as the window opens, and a good one lets it run.
TEST(WindowPads, TheWindowsOpeningStartsThePadsWithTheirMapping) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display(xvfb);
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.File("vektorwhirl").c_str(), 0755), 0);
    const std::string mapping = dir.File("vektorwhirl/gamepad.ini");
    WriteFile(dir.File("script.txt"), "24 close\n");
    struct Case {
        const char* file;
        int exitCode;
    };
    for (const Case& c : {Case{"A=57\nShoot=57\n", 2}, Case{"A=57\n", 0}}) {
        SCOPED_TRACE(c.file);
        WriteFile(mapping, c.file);
        ProbeRun run{{"frames", "plain"},
                     {"VW_MACHINE=window", "DISPLAY=" + display.name, "VW_SCRIPT=" + dir.File("script.txt"),
                      "XDG_CONFIG_HOME=" + dir.path, "ASAN_OPTIONS=detect_leaks=0"}};
        const ProbeResult r = RunProbe(run);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode != 0) {
            EXPECT_NE(r.err.find("Gamepad mapping " + mapping + ":2: "), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "") << "the program ends as the window opens";
        } else {
            EXPECT_EQ(r.out.rfind("frames ", 0), 0u) << r.out;
        }
    }
}
