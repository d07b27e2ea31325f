// tests/platform/window_test.cpp -- the window machine: the message without a display,
// and a real window on a virtual X display where Xvfb is installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "runner.h"

namespace {
std::string FindOnPath(const char* program) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// A virtual X display for the length of a test.
struct VirtualDisplay {
    explicit VirtualDisplay(const std::string& xvfb) {
        for (int number = 99; number < 140 && pid <= 0; ++number) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (access(socket.c_str(), F_OK) == 0 || access(lock.c_str(), F_OK) == 0) continue;
            const std::string display = ":" + std::to_string(number);
            pid = fork();
            if (pid == 0) {
                freopen("/dev/null", "w", stdout);
                freopen("/dev/null", "w", stderr);
                execl(xvfb.c_str(), xvfb.c_str(), display.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                      "tcp", static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int wait = 0; wait < 100; ++wait) {   // up to 5 s for the server to listen
                if (access(socket.c_str(), F_OK) == 0) {
                    name = display;
                    return;
                }
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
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
    pid_t pid = -1;
    std::string name;   // ":99" once the server listens
};
}  // namespace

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

TEST(WindowMachine, WaitsSleepOnTheRealClock) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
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
    // About 120 timer ticks were delivered in that time.
    const size_t at = r.out.find("ticks ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const int ticks = std::stoi(r.out.substr(at + 6));
    EXPECT_GE(ticks, 110);
    EXPECT_LE(ticks, 130);
}
