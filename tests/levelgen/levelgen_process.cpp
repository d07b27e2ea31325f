// tests/levelgen/levelgen_process.cpp -- starting a program with its answers on standard
// input and collecting its standard output.
#include "tests/levelgen/levelgen_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

// Never gives a negative number, because poll takes a negative timeout as waiting without limit.
// Parts of a millisecond are cut off, so 0.9 ms left counts as 0, which the callers treat as
// expired.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Reads what is there within waitMs; false at end of output.
bool ReadSome(Process& process, int waitMs) {
    pollfd p{process.output, POLLIN, 0};
    // Nothing arrived in time, or the wait was interrupted. That is not the end of output, so the
    // caller may try again.
    if (poll(&p, 1, waitMs) <= 0) {
        return true;
    }
    char buffer[65536];
    const ssize_t n = read(process.output, buffer, sizeof buffer);
    // A pipe gives 0 once every write end is closed, and a Linux terminal gives an error once its
    // other side is closed. Both count as the end, and output becomes -1 so that the callers stop
    // polling it.
    if (n <= 0) {
        close(process.output);
        process.output = -1;
        return false;
    }
    process.seen.append(buffer, size_t(n));
    return true;
}

// The child's side of StartProcess; never returns.
[[noreturn]] void RunChild(const ProcessOptions& options, int inputRead, int outputWrite) {
    // dup2 clears close-on-exec on the copy, so descriptors 0 to 2 survive execv although the
    // pipes were opened with O_CLOEXEC.
    dup2(inputRead, 0);
    if (options.outputToDevFull) {
        // Each write to /dev/full fails as on a full disk. _exit is used on the failure paths here
        // so that the child does not run exit handlers or flush buffers copied from the parent.
        const int full = open("/dev/full", O_WRONLY);
        if (full < 0) {
            _exit(125);
        }
        dup2(full, 1);
    } else {
        dup2(outputWrite, 1);
    }
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    // Drops the pipe ends and whatever else was inherited. With output on /dev/full this leaves
    // the child no writer on the pipe, so the parent sees the end of output at once.
    for (int fd = 3; fd < 1024; ++fd) {
        close(fd);
    }
    if (chdir(options.directory.c_str()) != 0) {
        _exit(126);
    }
    if (options.headless) {
        setenv("VW_MACHINE", "headless", 1);
    } else {
        unsetenv("VW_MACHINE");
    }
    // Runs after VW_MACHINE is set, so an entry here can override it. putenv keeps the pointer
    // itself, which holds because options lives until execv.
    for (const std::string& setting : options.environment) {
        putenv(const_cast<char*>(setting.c_str()));
    }
    if (options.fileSizeLimit != 0) {
        const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.unprivileged && geteuid() == 0) {
        // The order matters: groups first, then group, then user, since after setuid the process
        // no longer has the right to change its groups. Exit code 124 lets a caller tell this
        // failure from the program's own codes.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(124);
        }
    }
    // An ignored signal stays ignored across execv, and StartProcess makes the parent ignore
    // SIGPIPE, so both are put back to their defaults for the program.
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(options.program.c_str()));
    for (const std::string& argument : options.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(options.program.c_str(), argv.data());
    _exit(127);
}

}  // namespace

bool StartProcess(Process& process, const ProcessOptions& options) {
    int inputPipe[2];
    int outputPipe[2];
    if (pipe2(inputPipe, O_CLOEXEC) != 0) {
        return false;
    }
    if (pipe2(outputPipe, O_CLOEXEC) != 0) {
        close(inputPipe[0]);
        close(inputPipe[1]);
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        RunChild(options, inputPipe[0], outputPipe[1]);
    }
    // The parent must let go of the child's ends. If it kept the write end of the output pipe,
    // reading would never reach an end.
    close(inputPipe[0]);
    close(outputPipe[1]);
    if (pid < 0) {
        close(inputPipe[1]);
        close(outputPipe[0]);
        return false;
    }
    process = Process{};
    process.pid = pid;
    process.input = inputPipe[1];
    process.output = outputPipe[0];
    // The answers fit the pipe, so writing them never waits for the program.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    while (written < options.input.size()) {
        const ssize_t n = write(process.input, options.input.data() + written, options.input.size() - written);
        // A program that exits without reading its input makes write fail here. The start still
        // counts as done, and the exit code from FinishProcess tells the rest.
        if (n <= 0) {
            break;
        }
        written += size_t(n);
    }
    if (!options.keepInputOpen) {
        close(process.input);
        process.input = -1;
    }
    return true;
}

bool StartProcessOnTerminal(Process& process, const ProcessOptions& options) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int terminal = -1;
    // The child gets the new terminal as descriptors 0 to 2 and as its controlling terminal, which
    // is what lets a typed Ctrl+C reach it as SIGINT. Of the options, only directory, headless and
    // program are used on this path.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid == 0) {
        if (chdir(options.directory.c_str()) != 0) {
            _exit(126);
        }
        if (options.headless) {
            setenv("VW_MACHINE", "headless", 1);
        } else {
            unsetenv("VW_MACHINE");
        }
        signal(SIGINT, SIG_DFL);
        execl(options.program.c_str(), options.program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0) {
        return false;
    }
    process = Process{};
    process.pid = pid;
    process.output = terminal;
    process.input = dup(terminal);   // closing it leaves the terminal to the output side
    return process.input >= 0;
}

bool SendInput(Process& process, std::string_view text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(process.input, text.data() + written, text.size() - written);
        if (n <= 0) {
            return false;
        }
        written += size_t(n);
    }
    return true;
}

bool WaitForOutput(Process& process, std::string_view text, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Searches everything read since the start, so text that was already shown matches at once.
    // After the output ends, the last bytes are still searched before false is returned.
    while (process.seen.find(text) == std::string::npos) {
        if (process.output < 0 || MillisecondsLeft(deadline) == 0) {
            return false;
        }
        ReadSome(process, std::min(MillisecondsLeft(deadline), 50));
    }
    return true;
}

int FinishProcess(Process& process, int timeoutMs, bool closeInput) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (closeInput && process.input >= 0) {
        close(process.input);
        process.input = -1;
    }
    int status = 0;
    // Reads and checks for the exit in turn. Waiting for the exit alone could hang, because a
    // program that has filled the pipe blocks until someone reads it.
    for (;;) {
        if (process.output >= 0) {
            ReadSome(process, std::min(MillisecondsLeft(deadline), 50));
        } else {
            // With no output left to poll, this short sleep keeps the loop from spinning until the
            // process ends.
            usleep(2000);
        }
        const pid_t done = waitpid(process.pid, &status, WNOHANG);
        if (done == process.pid) {
            break;
        }
        if (MillisecondsLeft(deadline) == 0) {
            // The second waitpid may block, since SIGKILL cannot be caught, and it collects the
            // process so that no zombie stays. The status is then replaced by -1 to mark the
            // timeout.
            kill(process.pid, SIGKILL);
            waitpid(process.pid, &status, 0);
            status = -1;
            break;
        }
    }
    // What the program wrote last; a descendant still holding the pipe is not waited for
    // beyond the deadline.
    while (process.output >= 0 && ReadSome(process, std::min(MillisecondsLeft(deadline), 100)) &&
           MillisecondsLeft(deadline) > 0) {
    }
    // Still open here only if closeInput was false; until this point the program saw no end of
    // input.
    if (process.input >= 0) {
        close(process.input);
        process.input = -1;
    }
    if (status == -1) {
        return -1;
    }
    // A normal exit with 101 gives 101, and a death by SIGKILL, signal 9, gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProcessRun RunProcess(const ProcessOptions& options, int timeoutMs) {
    Process process;
    ProcessRun run;
    // A failed start returns the defaults, exit code -1 and no output, so by exit code it looks
    // the same as a timeout.
    if (!StartProcess(process, options)) {
        return run;
    }
    run.exitCode = FinishProcess(process, timeoutMs);
    run.output = process.seen;
    return run;
}

std::string MakeTempDirectory() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X in place, so pattern holds the
    // real path afterwards.
    std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/levelgen-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

void RemoveDirectory(const std::string& path) {
    std::error_code ignored;
    // A test may have made the directory read-only, and its entries cannot be removed by an
    // ordinary user until the owner may write to it again.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> DirectoryEntries(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ignored;
    // A directory that cannot be opened gives an empty list, the same as an empty one.
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A missing file reads as an empty string, so callers that care must check for that.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    // Binary mode keeps CR LF exactly as given, and old content is dropped.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
