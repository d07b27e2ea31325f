// tests/levelgen/levelgen_process.h -- runs the real levelgen binary the way a user would:
// in a given directory, answers on standard input, standard output collected.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct ProcessOptions {
    std::string program;              // path of the binary
    std::vector<std::string> arguments;
    std::string directory;            // the current directory of the run
    std::string input;                // written to standard input
    bool keepInputOpen = false;       // leave standard input open after the input (a waiting user)
    bool outputToDevFull = false;     // standard output goes to /dev/full instead of a pipe
    bool unprivileged = false;        // when started as root, run as user and group 65534
    uint64_t fileSizeLimit = 0;       // RLIMIT_FSIZE of the run, 0 for none
    bool headless = true;             // VW_MACHINE=headless; false removes the setting
    std::vector<std::string> environment;   // more NAME=value settings
};

struct Process {
    pid_t pid = -1;
    int input = -1;          // write end of its standard input, -1 once closed
    int output = -1;         // read end of its standard output, -1 when not a pipe
    std::string seen;        // standard output read so far
};

// Starts the program; false if it could not be started.
bool StartProcess(Process& process, const ProcessOptions& options);

// Starts the program on a terminal of its own (80 x 25): standard input, output and
// error are the terminal, which echoes what is sent and turns Ctrl+C into a break. false
// if no terminal can be had.
bool StartProcessOnTerminal(Process& process, const ProcessOptions& options);

// Sends text to the program's standard input, or types it on its terminal.
bool SendInput(Process& process, std::string_view text);

// Reads standard output until it contains text; false on timeout or end of output.
bool WaitForOutput(Process& process, std::string_view text, int timeoutMs);

// Closes standard input (unless told to keep it open), reads the rest of standard output
// and waits for the end. Gives the exit code, 128 + the signal number for a killed
// process, or -1 after a timeout (the process is then killed).
int FinishProcess(Process& process, int timeoutMs, bool closeInput = true);

struct ProcessRun {
    int exitCode = -1;
    std::string output;
};

// StartProcess and FinishProcess in one.
ProcessRun RunProcess(const ProcessOptions& options, int timeoutMs = 20000);

// A fresh directory under the temporary directory; RemoveDirectory takes it away again.
std::string MakeTempDirectory();
void RemoveDirectory(const std::string& path);

// Names in a directory, sorted.
std::vector<std::string> DirectoryEntries(const std::string& path);
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
