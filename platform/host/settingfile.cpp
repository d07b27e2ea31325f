// platform/host/settingfile.cpp -- the files the platform settings name: read whole at start,
// without blocking, up to a cap, and only when they are what a setting may name; and what
// the files the platform writes (a record, the sound file, a capture) may replace.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host/inside.h"
#include "platform/pc/inside.h"
#include "platform/pc/settings.h"

namespace {
// What a file is, for the message that refuses it.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string CapText(uint64_t cap) {
    if (cap % (1u << 20) == 0) return std::to_string(cap >> 20) + " MiB";
    return std::to_string(cap >> 10) + " KiB";
}
}  // namespace

SettingFileStatus ReadSettingFile(const std::string& path, uint64_t cap, bool pipeAllowed, std::string& text,
                                  std::string& why) {
    text.clear();
    // O_NONBLOCK: opening a FIFO with no writer, or a device, never waits.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        const bool missing = error == ENOENT || error == ENOTDIR;
        why = missing ? "no such file" : std::string("cannot open it: ") + strerror(error);
        return missing ? SettingFileStatus::Missing : SettingFileStatus::Refused;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        why = std::string("cannot read it: ") + strerror(errno);
        close(fd);
        return SettingFileStatus::Refused;
    }
    const bool pipe = S_ISFIFO(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(pipe && pipeAllowed)) {
        why = "is " + KindOf(st.st_mode) + ", not a regular file";
        close(fd);
        return SettingFileStatus::Refused;
    }
    if (!pipe && uint64_t(st.st_size) > cap) {
        why = "is larger than " + CapText(cap) + " (" + std::to_string(uint64_t(st.st_size)) + " bytes)";
        close(fd);
        return SettingFileStatus::Refused;
    }
    // A pipe is read to its end at its writer's pace (Ctrl+C stops the wait); a FIFO that
    // no writer holds open reads as empty at once.
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EAGAIN) {
            pollfd wait{fd, POLLIN, 0};
            if (poll(&wait, 1, -1) >= 0 || errno != EINTR || !BreakPending()) continue;
        }
        if (n < 0 && errno == EINTR && !BreakPending()) continue;
        if (n < 0) {
            why = errno == EINTR ? std::string("reading it was interrupted") : std::string("cannot read it: ") + strerror(errno);
            close(fd);
            return SettingFileStatus::Refused;
        }
        if (n == 0) break;
        if (text.size() + uint64_t(n) > cap) {
            why = "is larger than " + CapText(cap);
            close(fd);
            text.clear();
            return SettingFileStatus::Refused;
        }
        text.append(buffer, size_t(n));
    }
    close(fd);
    return SettingFileStatus::Read;
}

bool OutputTargetAllowed(const std::string& path, const char* what, std::string& why) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return true;   // a new name (or one the creation will refuse)
    if (S_ISREG(st.st_mode)) return true;
    why = "is " + (S_ISLNK(st.st_mode) ? std::string("a symbolic link") : KindOf(st.st_mode)) +
          ", not a regular file: " + what + " goes to a new name or over a regular file";
    return false;
}

bool RecordTargetAllowed(const std::string& path, std::string& why) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return true;   // a new name (or one the creation will refuse)
    if (S_ISREG(st.st_mode)) return true;
    why = "is " + KindOf(st.st_mode) + ", not a regular file: a record goes to a new name or over a regular file";
    return false;
}

// The host path a capture named in a script or a record is written to; false and why
// when it may not be written. A capture goes only where the program's own files go: a
// name of the current directory (of VW_CAPTURE_DIR, when set), or below it through real
// directories, without ".." and never through a link; over nothing, or a regular file.
bool CapturePath(const std::string& name, std::string& path, std::string& why) {
    const std::string base = Settings().captureDir;
    if (name.empty() || name[0] == '/') {
        why = "is not a name in the current directory; a capture is written there or below it only";
        return false;
    }
    std::string walked = base.empty() ? std::string() : base + "/";
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") {
            why = "leads out of the current directory with \"..\"; a capture is written there or below it only";
            return false;
        }
        if (slash == std::string::npos) break;
        walked += part;
        struct stat st {};
        if (!part.empty() && part != "." && (lstat(walked.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
            why = S_ISLNK(st.st_mode) ? "goes through a symbolic link, " + walked + "; a capture never does"
                                      : "is in no directory of the current one (" + walked + ")";
            return false;
        }
        walked += '/';
        start = slash + 1;
    }
    path = base.empty() ? name : base + "/" + name;
    return OutputTargetAllowed(path, "a capture", why);
}
