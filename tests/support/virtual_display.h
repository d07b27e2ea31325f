// tests/support/virtual_display.h -- a virtual X display (Xvfb) for the length of a test,
// and finding programs on PATH; tests that need one skip where Xvfb is not installed.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The full name of a program on PATH, empty when it is not there.
inline std::string FindOnPath(const char* program) {
    const char* path = getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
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

// The server picks a free display number itself and tells it on a pipe (-displayfd), so
// tests running at once never share one.
struct VirtualDisplay {
    // screen: the server's one screen, WIDTHxHEIGHTxDEPTH.
    explicit VirtualDisplay(const std::string& xvfb, const std::string& screen = "1024x768x24") {
        int ends[2];
        if (pipe(ends) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(ends[0]);
            if (freopen("/dev/null", "w", stdout) == nullptr || freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
            const std::string fd = std::to_string(ends[1]);
            // -noreset: an X server resets when its last client goes, and refuses connections
            // meanwhile; a test's next xdotool after the program's window closed failed so.
            execl(xvfb.c_str(), xvfb.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                  "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        std::string number;
        pollfd reader{ends[0], POLLIN, 0};
        while (pid > 0 && poll(&reader, 1, 5000) > 0) {   // up to 5 s for the server to listen
            char c = 0;
            if (read(ends[0], &c, 1) != 1) break;
            if (c == '\n') {
                if (!number.empty()) name = ":" + number;
                break;
            }
            number += c;
        }
        close(ends[0]);
        // The server said its number; a test starts once it also takes a client on its socket
        // (looked at every 20 ms, for a minute at most).
        if (!name.empty() && !Accepts(name.substr(1))) name.clear();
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
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    pid_t pid = -1;
    std::string name;   // ":99" once the server listens

private:
    // A connection to display `number`'s socket (the abstract one X clients try first, or
    // the file) is taken.
    static bool Accepts(const std::string& number) {
        const std::string path = "/tmp/.X11-unix/X" + number;
        for (int tries = 0; tries < 3000; ++tries) {
            for (const bool abstract : {true, false}) {
                const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                if (fd < 0) return false;
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                const size_t at = abstract ? 1 : 0;   // an abstract name starts with a 0 byte
                std::memcpy(address.sun_path + at, path.data(), path.size());
                const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + at + path.size() + (abstract ? 0 : 1));
                const bool taken = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
                close(fd);
                if (taken) return true;
            }
            usleep(20000);
        }
        return false;
    }
};
