// tests/platform/runner.cpp -- see runner.h.
#include "runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

// Builds the arguments and environment, starts the probe, gathers its output until both streams
// end, then reaps it. The terminal branch uses only args, env and dropDisplay. If the pipes can't
// be made, the default result comes back, with exit code -1 and signal 0.
ProbeResult RunProbe(const ProbeRun& run) {
    std::vector<std::string> args = {VW_PROBE};
    args.insert(args.end(), run.args.begin(), run.args.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Settings from the caller's own environment are dropped, so a test sees only those it
        // names.
        if (entry.rfind("VW_", 0) == 0) continue;
        if (run.dropDisplay && (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0))
            continue;
        env.push_back(entry);
    }
    for (const std::string& entry : run.env) {   // a later setting of a name replaces an earlier one
        // The name keeps its '=', so that "VW_TIME=" does not also remove a longer name beginning
        // with VW_TIME. Each entry must therefore contain an '='.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(), [&name](const std::string& e) { return e.rfind(name, 0) == 0; }),
                  env.end());
        env.push_back(entry);
    }
    // These point into the strings of args and env, which must not change from here until execve.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
    // forkpty makes the streams itself, so the pipes are not used on this path.
    if (run.terminal) {
        // The child's standard streams are the pseudo-terminal; no input is given.
        for (int fd : {in[0], out[1], err[1]}) close(fd);
        close(err[0]);
        int master = -1;
        const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
        if (child == 0) {
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        ProbeResult result;
        for (;;) {
            char chunk[4096];
            const ssize_t n = read(master, chunk, sizeof chunk);
            // On Linux, reading the master fails with EIO once the child's side is closed, so an
            // error is the ordinary end here too.
            if (n <= 0) break;
            result.out.append(chunk, size_t(n));
        }
        close(master);
        close(in[1]);
        close(out[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        return result;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        // With a file as standard output no process keeps the pipe's write end, so the parent sees
        // its end at once and result.out stays empty.
        if (!run.stdoutPath.empty()) {
            const int fd = open(run.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
        } else {
            dup2(out[1], 1);
        }
        dup2(err[1], 2);
        // The child must not keep in[1]: while it held a write end of its own input, it would
        // never read an end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (!run.dir.empty() && chdir(run.dir.c_str()) != 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent's copies of the write ends must go, or the reads below would never report the end
    // of the output.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A probe that exits without reading its input would otherwise kill the test program on the
    // write. The setting stays in force for the whole process.
    signal(SIGPIPE, SIG_IGN);
    if (!run.input.empty()) {
        ssize_t ignored = write(in[1], run.input.data(), run.input.size());
        (void)ignored;
    }
    if (run.whileRunning) run.whileRunning();
    // Without an interrupt the input ends now. With one it stays open, so that the signal and not
    // an end of input is what the probe notices first.
    if (run.interruptAfterMs < 0) {
        close(in[1]);
        in[1] = -1;
    }
    ProbeResult result;
    const auto start = std::chrono::steady_clock::now();
    bool interrupted = false;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start).count();
        if (!interrupted && run.interruptAfterMs >= 0 && elapsed >= run.interruptAfterMs) {
            kill(pid, SIGINT);
            interrupted = true;
        }
        // The second delay runs on from the first: 300 and 200 close the input about 500 ms after
        // the start.
        if (interrupted && in[1] >= 0 && run.closeInputAfterMs >= 0 &&
            elapsed >= run.interruptAfterMs + run.closeInputAfterMs) {
            close(in[1]);
            in[1] = -1;
        }
        if (elapsed > 20000) {   // a hung probe fails its test instead of the whole run
            kill(pid, SIGKILL);
            break;
        }
        // The 10 ms timeout brings the loop back to the timed steps above even when the probe is
        // silent.
        if (poll(fds, 2, 10) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A closed pipe with nothing left may report POLLHUP alone; the read then returns 0
            // and retires the stream. poll skips negative descriptors.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char chunk[4096];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(chunk, size_t(n));
            }
        }
    }
    if (in[1] >= 0) close(in[1]);
    // Streams are still open here only after the time limit cut the loop short.
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    rusage usage {};
    // wait4 reaps the probe and gives the processor time of this child, where getrusage would add
    // up all the children so far.
    wait4(pid, &status, 0, &usage);
    // Seconds and microseconds are summed apart: 1.25 s user and 0.5 s system give 1000 + 750 =
    // 1750 ms.
    result.cpuMs = long(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                   long(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

ScratchDir::ScratchDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vwplatform-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer with a closing
    // zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    path = mkdtemp(buffer.data());
}

ScratchDir::~ScratchDir() {
    const std::string command = "rm -rf '" + path + "'";
    if (system(command.c_str()) != 0) {
    }
}

void WriteFile(const std::string& path, const std::string& content) {
    // The temporary stream is closed at the end of the statement, so the content is written out
    // before a probe is started on it.
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
    // A file that can't be opened reads as an empty string, the same as an empty file.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

std::vector<std::string> ListDir(const std::string& path) {
    std::vector<std::string> names;
    // A directory that can't be opened gives an empty list.
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order, so sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}
