// platform/host/spawn.cpp -- another program of the suite on Linux: where it is beside this
// one, the environment it gets, and the wait for its end (posix_spawn, waitpid).
//
// Sections: [Where the programs are] [The child's environment] [Running]
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/delivery.h"
#include "platform/pc/exec.h"
#include "platform/pc/inside.h"
#include "platform/pc/settings.h"

extern char** environ;

namespace {
std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
        if (errno != ERANGE || buffer.size() > (1u << 20)) return "";
        buffer.resize(buffer.size() * 2);
    }
}
}  // namespace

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

//-----------------------------------------------------------------------------
// [The child's environment]
//-----------------------------------------------------------------------------
namespace {
// Settings that belong to this run alone: the child gets its own or none.
constexpr const char* ParentOnly[] = {"VW_SCRIPT=", "VW_RECORD=", "VW_TICK_LIMIT=", "VW_CHILD_SCRIPT=",
                                      "VW_CHILD_TICK_LIMIT=", "VW_PAD_MAPPING="};
static_assert(sizeof ParentOnly / sizeof ParentOnly[0] == 6, "the settings the child does not inherit as they are");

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
    return variables;
}
}  // namespace

//-----------------------------------------------------------------------------
// [Running]
//-----------------------------------------------------------------------------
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

    // The child starts with the host's own signal handling: nothing blocked, the signals
    // this program catches or ignores back at their defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGQUIT}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

    MachineChildRunning(true);
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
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
    }
    MachineChildRunning(false);
    return code;
}
