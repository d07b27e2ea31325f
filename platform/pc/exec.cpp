// platform/pc/exec.cpp -- running another program of the suite: where it is, the scratch
// directory it runs in, its environment, and the wait for its end. In the page, where a
// program is a page of its own, platform/browser/exec.cpp gives where it is and the run.
//
// Sections: [Where the programs are] [Scratch directories] [The child's environment]
//           [Running]
#include "platform/pc/exec.h"

#include <dirent.h>
#include <errno.h>
#include <ftw.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <strings.h>
#if __has_include(<sys/prctl.h>)
#include <sys/prctl.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/settings.h"

extern char** environ;

#ifndef __EMSCRIPTEN__
//-----------------------------------------------------------------------------
// [Where the programs are]
//-----------------------------------------------------------------------------
std::string SuiteProgramPath(std::string_view name) {
    std::vector<char> self(4096);
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) return "";
    std::string path(self.data(), size_t(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    path.erase(slash + 1);
    path += name;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) return "";
    return path;
}

#endif  // __EMSCRIPTEN__

//-----------------------------------------------------------------------------
// [Scratch directories]
//-----------------------------------------------------------------------------
namespace {
std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
        if (errno != ERANGE || buffer.size() > (1u << 20)) return "";
        buffer.resize(buffer.size() * 2);
    }
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*) {
    return remove(path) == 0 || errno == ENOENT ? 0 : -1;
}

// Scratch directories are made here, named for the program that made them:
// "vektorwhirl-play-PID.XXXXXX".
constexpr const char* ScratchPrefix = "vektorwhirl-play-";

std::string ScratchParent() {
    const char* tmp = getenv("TMPDIR");
    return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}
}  // namespace

void RemoveStaleScratchDirectories() {
    const std::string parent = ScratchParent();
    DIR* dir = opendir(parent.c_str());
    if (dir == nullptr) return;
    const size_t prefix = strlen(ScratchPrefix);
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix, ScratchPrefix) != 0) continue;
        const size_t dot = name.find('.', prefix);
        if (dot == std::string::npos || dot == prefix || dot - prefix > 9) continue;
        const std::string digits = name.substr(prefix, dot - prefix);
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t owner = pid_t(std::stol(digits));
        // Ours (a real directory of this user), and its program gone.
        struct stat st {};
        const std::string path = parent + "/" + name;
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
        if (owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) continue;
        stale.push_back(path);
    }
    closedir(dir);
    for (const std::string& path : stale) RemoveScratchDirectory(path);
}

std::string MakeScratchDirectory(std::string_view except, std::string& why) {
    const std::string here = CurrentDirectory();
    if (here.empty()) {
        why = std::string("the current directory cannot be named (") + strerror(errno) + ")";
        return "";
    }
    std::string pattern = ScratchParent() + "/" + ScratchPrefix + std::to_string(getpid()) + ".XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        why = "no scratch directory can be made in " + pattern.substr(0, pattern.rfind('/')) + " (" +
              strerror(errno) + ")";
        return "";
    }
    const std::string scratch = pattern;
    DIR* dir = opendir(here.c_str());
    if (dir == nullptr) {
        why = std::string("the current directory cannot be read (") + strerror(errno) + ")";
        RemoveScratchDirectory(scratch);
        return "";
    }
    const std::string left(except);
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        if (!left.empty() && strcasecmp(name, left.c_str()) == 0) continue;
        if (symlink((here + "/" + name).c_str(), (scratch + "/" + name).c_str()) != 0) {
            why = std::string("the scratch directory cannot show ") + name + " (" + strerror(errno) + ")";
            closedir(dir);
            RemoveScratchDirectory(scratch);
            return "";
        }
    }
    closedir(dir);
    return scratch;
}

void RemoveScratchDirectory(const std::string& path) {
    if (path.empty()) return;
    // Depth first and without following links: what the links point to is never touched.
    nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

#ifndef __EMSCRIPTEN__
//-----------------------------------------------------------------------------
// [The child's environment]
//-----------------------------------------------------------------------------
namespace {
// Settings that belong to this run alone: the child gets its own or none.
constexpr const char* ParentOnly[] = {"VW_SCRIPT=",           "VW_RECORD=",      "VW_TICK_LIMIT=", "VW_CHILD_SCRIPT=",
                                      "VW_CHILD_TICK_LIMIT=", "VW_PAD_MAPPING=", "VW_CAPTURE_DIR="};
static_assert(sizeof ParentOnly / sizeof ParentOnly[0] == 7, "the settings the child does not inherit as they are");

bool StartsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// A file setting of this program made absolute: the child runs in another directory.
std::string Absolute(const std::string& name, const std::string& here) {
    if (name.empty() || name[0] == '/' || here.empty()) return name;
    return here + "/" + name;
}

std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        bool own = false;
        for (const char* prefix : ParentOnly) own = own || StartsWith(*e, prefix);
        if (!own) variables.emplace_back(*e);
    }
    const PlatformSettings& s = Settings();
    const std::string here = CurrentDirectory();
    if (!s.childScriptPath.empty()) variables.push_back("VW_SCRIPT=" + Absolute(s.childScriptPath, here));
    if (s.childTickLimitSet) {
        variables.push_back("VW_TICK_LIMIT=" + std::to_string(s.childTickLimit));
    } else if (s.machine == MachineKind::Headless) {
        variables.push_back("VW_TICK_LIMIT=" + std::to_string(s.tickLimit));
    }
    if (!s.padMapping.empty()) variables.push_back("VW_PAD_MAPPING=" + Absolute(s.padMapping, here));
    if (!s.captureDir.empty()) variables.push_back("VW_CAPTURE_DIR=" + Absolute(s.captureDir, here));
    return variables;
}
}  // namespace

//-----------------------------------------------------------------------------
// [Running]
//-----------------------------------------------------------------------------
namespace {
// Starts the child in the directory; 0, or the error that kept it from starting. It
// starts with the host's own signal handling (nothing blocked, the signals this program
// catches or ignores back at their defaults) and ends with its parent: the kernel sends
// it SIGTERM when this program dies, however it dies.
int SpawnChild(pid_t& child, const std::string& program, const std::string& directory, std::vector<char*>& argv,
               std::vector<char*>& envp) {
    int report[2];   // the child's exec error, if any; closed by a successful exec
    if (pipe2(report, O_CLOEXEC) != 0) return errno;
    const pid_t parent = getpid();
    child = fork();
    if (child < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return error;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        close(report[0]);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        for (int s : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGQUIT}) sigaction(s, &standard, nullptr);
#if defined(PR_SET_PDEATHSIG) && !defined(__EMSCRIPTEN__)   // no such call in the browser
        prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
        if (getppid() != parent) _exit(127);   // the parent died before the line above
        int error = 0;
        if (chdir(directory.c_str()) == 0) execve(program.c_str(), argv.data(), envp.data());
        error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    ssize_t n;
    while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (n == ssize_t(sizeof error)) {
        waitpid(child, nullptr, 0);
        return error;
    }
    return 0;
}
}  // namespace

int RunChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& directory, std::string& why) {
    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argumentTexts) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = ChildEnvironment();
    std::vector<char*> envp;
    for (std::string& v : environment) envp.push_back(v.data());
    envp.push_back(nullptr);

    MachineChildRunning(true);
    pid_t child = 0;
    const int error = SpawnChild(child, program, directory, argv, envp);
    int code = -1;
    if (error != 0) {
        why = strerror(error);
    } else {
        // The parent waits as DOS let it: its own clock and input stand still meanwhile.
        bool passedOn = false;
        int status = 0;
        for (;;) {
            const pid_t r = waitpid(child, &status, WNOHANG);
            if (r == child) break;
            if (r < 0 && errno != EINTR) {
                why = strerror(errno);
                status = -1;
                break;
            }
            if (!passedOn && BreakPending()) {
                kill(child, SIGTERM);
                passedOn = true;
                TakeSignalClose();   // the close is under way: later signals wait for it
            }
            timespec pause{0, 10'000'000};
            nanosleep(&pause, nullptr);
        }
        if (status != -1) code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (status != -1 && WIFSIGNALED(status))
            why = "it was ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    }
    MachineChildRunning(false);
    return code;
}
#endif  // __EMSCRIPTEN__
