// tests/platform/runner.h -- runs the probe program and collects what it did, and keeps
// the scratch directories of the file tests.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct ProbeRun {
    std::vector<std::string> args;   // after the program name
    std::vector<std::string> env;    // "NAME=VALUE" added to a VW_*-free environment
    std::string input;               // standard input
    std::string stdoutPath;          // standard output to this file instead of a pipe
    std::string dir;                 // working directory, empty for the current one
    int interruptAfterMs = -1;       // sends SIGINT after this long, keeping input open
    int closeInputAfterMs = -1;      // with interruptAfterMs: then closes the input
    bool dropDisplay = false;        // removes DISPLAY and WAYLAND_DISPLAY
    bool terminal = false;           // runs on a pseudo-terminal (out gets both streams)
    std::function<void()> whileRunning;   // called once the probe runs, its input still open;
                                          // the input closes when it returns
};

struct ProbeResult {
    int exitCode = -1;      // -1 when killed by a signal
    int signal = 0;
    long cpuMs = 0;         // processor time the probe used
    std::string out, err;
};

ProbeResult RunProbe(const ProbeRun& run);

// A fresh directory under the system's temporary directory, removed by the destructor.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    std::string path;
    std::string File(const std::string& name) const { return path + "/" + name; }
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
std::vector<std::string> ListDir(const std::string& path);   // sorted, without . and ..
