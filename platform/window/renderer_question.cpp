// platform/window/renderer_question.cpp -- which renderer a window on this display would get,
// asked of a process of its own (see present_cpu.h).
//
// Creating an OpenGL renderer loads the whole OpenGL stack into the process (Mesa, LLVM,
// and with llvmpipe a pool of rasteriser threads), and destroying the renderer gives none
// of it back. The window machine only needs the renderer's name to choose its path, so it
// starts this program anew with VW_ASK_RENDERER set: that process opens a hidden window
// with the renderer the GPU path would open, writes the renderer's name and its
// GL_RENDERER string to standard output, one line each, and ends at once, before the
// program proper starts.
//
// Sections: [The answering process] [The asking process]
#include "platform/pc/inside.h"
#include "platform/pc/runtime.h"
#include "platform/window/present_cpu.h"

#include <SDL.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {
constexpr const char* QuestionVariable = "VW_ASK_RENDERER";   // set in the answering process
constexpr int AnswerWaitMs = 10'000;                         // the longest wait for an answer
constexpr size_t AnswerLimit = 4096;                         // bytes of an answer at most

bool asked;              // the question has been asked in this run
bool answered;           // and an answer came
RendererReport answer;   // that answer
}  // namespace

//-----------------------------------------------------------------------------
// [The answering process]
//-----------------------------------------------------------------------------
namespace {
// The GL_RENDERER string of the current OpenGL context of a renderer of this name, empty
// when it is not an OpenGL one.
std::string GlRendererName(const char* rendererName) {
    if (rendererName == nullptr || strncmp(rendererName, "opengl", 6) != 0) return {};
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return {};
    constexpr unsigned int GlRenderer = 0x1F01;
    const unsigned char* name = getString(GlRenderer);
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

void WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= size_t(n);
    }
}
}  // namespace

void AnswerRendererQuestion() {
    if (getenv(QuestionVariable) == nullptr) return;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::string text;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        // The renderer the window machine's GPU path opens (OpenRenderer in window.cpp).
        SDL_Window* window = SDL_CreateWindow("Vektorwhirl", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320,
                                              240, SDL_WINDOW_HIDDEN);
        SDL_Renderer* renderer = nullptr;
        if (window != nullptr) {
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
            if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
        SDL_RendererInfo info{};
        if (renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 && info.name != nullptr)
            text = std::string(info.name) + "\n" + GlRendererName(info.name) + "\n";
    }
    WriteAll(STDOUT_FILENO, text);
    // What SDL and the display stack hold goes with the process; no exit handler of the
    // program runs here.
    _exit(text.empty() ? 1 : 0);
}

//-----------------------------------------------------------------------------
// [The asking process]
//-----------------------------------------------------------------------------
namespace {
// This process's environment with the question and the video driver set.
std::vector<std::string> QuestionEnvironment(const char* videoDriver) {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind(std::string(QuestionVariable) + "=", 0) == 0 || entry.rfind("SDL_VIDEODRIVER=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back(std::string(QuestionVariable) + "=1");
    if (videoDriver != nullptr && *videoDriver != 0) env.push_back(std::string("SDL_VIDEODRIVER=") + videoDriver);
    return env;
}

uint64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1'000'000;
}

// Starts the answering process and reads its answer; false when none came in time.
bool Ask(const char* videoDriver, RendererReport& report) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // The display stack's complaints (a driver that cannot load) are no concern of the user's.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env = QuestionEnvironment(videoDriver);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = ParamStr(0);
    char* argv[] = {name.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        return false;
    }

    std::string text;
    bool ended = false;   // the answer is complete: the process closed its output
    const uint64_t until = MonotonicMs() + AnswerWaitMs;
    for (uint64_t now = MonotonicMs(); now < until && text.size() < AnswerLimit; now = MonotonicMs()) {
        pollfd reader{ends[0], POLLIN, 0};
        const int ready = poll(&reader, 1, int(until - now));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char chunk[512];
        const ssize_t n = read(ends[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = n == 0;
            break;
        }
        text.append(chunk, size_t(n));
    }
    close(ends[0]);
    if (!ended) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    const size_t first = text.find('\n');
    const size_t second = first == std::string::npos ? std::string::npos : text.find('\n', first + 1);
    if (first == 0 || second == std::string::npos || second + 1 != text.size()) return false;
    report.renderer = text.substr(0, first);
    report.glRenderer = text.substr(first + 1, second - first - 1);
    return true;
}
}  // namespace

bool AskRenderer(const char* videoDriver, RendererReport& report) {
    if (!asked) {
        asked = true;
        answered = Ask(videoDriver, answer);
    }
    if (answered) report = answer;
    return answered;
}
