// platform/pc/dosfile.cpp -- DOS file rules on POSIX files.
//
// Every component of a name is looked up without regard to case (an exact match wins).
// A created file has no name while it is written (O_TMPFILE in the target's directory);
// DosClose flushes and syncs it, links it in as ".vwtmp-XXXXXX" and renames that over the
// target, only when every write succeeded. Where the file system has no unnamed files the
// file is written under the hidden name from the start. A file that exists without write
// permission is read-only and is not replaced (error 5). Open, create, close and the
// buffer refills and flushes are safe points.
//
// Sections: [Errors] [Names] [Open and create] [Reading] [Writing] [Directory search]
#include "platform/pc/dosfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/settings.h"

struct DosFile {
    int fd;                 // the host file
    bool writing;           // created by DosCreate
    bool failed;            // a write failed: DosClose will not replace anything
    std::string tempPath;   // writing: the named temporary file; empty while it has no name
    std::string directory;  // writing: the directory of the target ("" for the current one)
    std::string targetPath; // writing: the file it replaces on close
    mode_t mode;            // writing: permissions the finished file gets
    int64_t written;        // writing: bytes accepted by DosWrite
    std::vector<uint8_t> buffer;   // read-ahead or write-behind bytes
    size_t bufferPos;       // reading: next byte of buffer to give out
};

namespace {
constexpr size_t FileBufferBytes = 64 * 1024;   // read-ahead / write-behind per file
}

//-----------------------------------------------------------------------------
// [Errors]
//-----------------------------------------------------------------------------
namespace {
int dosError;               // the DOS error number of the last file call, 0 for none
int64_t failWritesAfter = -1;   // test setting: bytes that may still be written, -1 no limit
CloseFault failClose;           // test setting: the step of closing a created file that fails
uint32_t failCloseNth;          // and which close (1 the first), 0 every one
uint32_t createdCloses;         // closes of created files so far
bool unnamedFilesRefused;       // test setting: behave as a file system without unnamed files
}

int DosError() {
    return dosError;
}

void DosClearError() {
    dosError = 0;
}

void SetDosError(int number) {
    dosError = number;
}

void SetFailWritesAfter(int64_t bytes) {
    failWritesAfter = bytes;
}

void SetFailClose(CloseFault step, uint32_t nth) {
    failClose = step;
    failCloseNth = nth;
    createdCloses = 0;
}

void SetUnnamedFilesAllowed(bool allowed) {
    unnamedFilesRefused = !allowed;
}

int DosErrorFromErrno(int error, bool writing) {
    switch (error) {
    case ENOENT: return 2;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EROFS: case EISDIR: case ETXTBSY: case EEXIST: return 5;
    case ENOSPC: case EDQUOT: case EFBIG: return 101;
    case EIO: return writing ? 101 : 100;
    default: return writing ? 101 : 100;
    }
}

//-----------------------------------------------------------------------------
// [Names]
//-----------------------------------------------------------------------------
namespace {
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The entry of directory dir that is called name without regard to case: name itself
// if it exists, else the first (in byte order) of the entries that match; name when
// there is none.
std::string MatchEntry(const std::string& dir, const std::string& name) {
    if (name == "." || name == "..") return name;
    const std::string prefix = dir.empty() ? std::string() : dir + "/";
    if (Exists(prefix + name)) return name;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return name;
    std::string best;
    while (dirent* e = readdir(d)) {
        if (SameIgnoringCase(e->d_name, name) && (best.empty() || strcmp(e->d_name, best.c_str()) < 0))
            best = e->d_name;
    }
    closedir(d);
    return best.empty() ? name : best;
}

// Splits the host form of a DOS name (drive letter dropped, "\" turned into "/") at
// its separators; absolute is set for a name that starts at the root.
std::vector<std::string> Components(const char* name, bool& absolute) {
    std::string path = Cp437ToUtf8(name);
    if (path.size() >= 2 && path[1] == ':' && ((path[0] | 32) >= 'a' && (path[0] | 32) <= 'z'))
        path.erase(0, 2);
    for (char& c : path)
        if (c == '\\') c = '/';
    absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string Parent(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    if (slash == 0) return "/";
    return path.substr(0, slash);
}
}  // namespace

std::string DosHostPath(const char* name) {
    bool absolute = false;
    const std::vector<std::string> parts = Components(name, absolute);
    std::string path = absolute ? "/" : "";
    for (const std::string& part : parts) {
        const std::string dir = path.empty() ? std::string() : path;
        const std::string entry = MatchEntry(dir, part);
        if (path.empty()) {
            path = entry;
        } else if (path == "/") {
            path += entry;
        } else {
            path += "/" + entry;
        }
    }
    return path;
}

bool DosSameFile(const char* a, const char* b) {
    if (SameIgnoringCase(a, b)) return true;
    // The parts that exist resolve to their entries; a part not created yet keeps the case
    // it was given, which to DOS is no difference.
    const std::string pathA = DosHostPath(a), pathB = DosHostPath(b);
    if (SameIgnoringCase(pathA, pathB)) return true;
    struct stat stA {}, stB {};
    if (stat(pathA.c_str(), &stA) != 0 || stat(pathB.c_str(), &stB) != 0) return false;
    return stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino;
}

//-----------------------------------------------------------------------------
// [Open and create]
//-----------------------------------------------------------------------------
namespace {
// Whether an unnamed file (O_TMPFILE) can be given a name once it is whole: linking it in
// goes through its /proc/self/fd entry.
bool AnonymousFilesLinkable() {
    static const bool linkable = access("/proc/self/fd", X_OK) == 0;
    return linkable && !unnamedFilesRefused;
}

// Gives the unnamed file of fd a fresh hidden name in dir; false and errno when it cannot.
bool LinkAnonymousFile(int fd, const std::string& dir, std::string& name) {
    static uint32_t serial;   // makes the names of one process differ
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    const std::string prefix = dir.empty() ? std::string() : (dir == "/" ? dir : dir + "/");
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        uint64_t bits = (uint64_t(getpid()) << 32) ^ uint64_t(now.tv_nsec) ^ (uint64_t(++serial) * 0x9E3779B97F4A7C15ull);
        std::string suffix;
        for (int i = 0; i < 6; ++i, bits /= 36) suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[bits % 36];
        name = prefix + ".vwtmp-" + suffix;
        if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// The error for a name that could not be opened: 3 when its directory is missing.
int MissingError(const std::string& path, int error) {
    if (error != ENOENT) return DosErrorFromErrno(error, false);
    const std::string dir = Parent(path);
    struct stat st {};
    if (!dir.empty() && (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return 3;
    return 2;
}
}  // namespace

DosFile* DosOpen(const char* name) {
    ServiceInterrupts();
    assert(name != nullptr && "DosOpen: a name is required");
    const std::string path = DosHostPath(name);
    if (path.empty()) {
        SetDosError(2);
        return nullptr;
    }
    // Opened without blocking, so that a FIFO or a device cannot hold the program up here;
    // only a regular file is data. A directory is refused as DOS refuses it, anything else
    // (FIFO, device, socket) is not a file at all.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetDosError(MissingError(path, errno));
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        SetDosError(S_ISDIR(st.st_mode) ? 5 : 2);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    SetDosError(0);
    DosFile* file = new DosFile{};
    file->fd = fd;
    return file;
}

namespace {
DosFile* CreateFile(const char* name, bool throughLinks);
}  // namespace

DosFile* DosCreate(const char* name) {
    return CreateFile(name, true);
}

DosFile* DosCreateNoLink(const char* name) {
    return CreateFile(name, false);
}

bool DosNameTaken(const char* name) {
    ServiceInterrupts();
    const std::string path = DosHostPath(name);
    struct stat st {};
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

std::string PlayerDirectory() {
    // As the player's commands find it: an absolute XDG_DATA_HOME, else HOME's
    // .local/share; each directory on the way made when missing.
    const char* data = getenv("XDG_DATA_HOME");
    const char* home = getenv("HOME");
    std::string base;
    if (data != nullptr && data[0] == '/') base = data;
    else if (home != nullptr && home[0] == '/') base = std::string(home) + "/.local/share";
    else return "";
    const std::string dir = base + "/vektorwhirl";
    for (size_t at = 1; at <= dir.size(); ++at) {
        if (at != dir.size() && dir[at] != '/') continue;
        if (mkdir(dir.substr(0, at).c_str(), 0777) != 0 && errno != EEXIST) return "";
    }
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    return dir;
}

namespace {
DosFile* CreateFile(const char* name, bool throughLinks) {
    ServiceInterrupts();
    assert(name != nullptr && "DosCreate: a name is required");
    std::string target = DosHostPath(name);
    if (target.empty() || target.back() == '/') {
        SetDosError(3);
        return nullptr;
    }
    struct stat st {};
    mode_t mode = 0;
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (!throughLinks) {
            SetDosError(5);
            return nullptr;
        }
        // Replace the file the link points at, not the link.
        char* real = realpath(target.c_str(), nullptr);
        if (real != nullptr) {
            target = real;
            free(real);
        }
    }
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            SetDosError(5);
            return nullptr;
        }
        // As DOS refuses to create over a read-only file, so is one here: no write
        // permission bit at all (which root would ignore), or none this process may use.
        if ((st.st_mode & 0222) == 0 || faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            SetDosError(5);
            return nullptr;
        }
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    const std::string dir = Parent(target);
    int fd = -1;
    std::string temp;
    if (AnonymousFilesLinkable()) {
        // A file with no name in the target's directory: a run that dies before DosClose
        // leaves nothing behind.
        fd = open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        // The file system has no unnamed files: a hidden name beside the target.
        temp = (dir.empty() ? std::string() : (dir == "/" ? dir : dir + "/")) + ".vwtmp-XXXXXX";
        std::vector<char> pattern(temp.begin(), temp.end());
        pattern.push_back(0);
        fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            SetDosError(errno == ENOENT ? 3 : DosErrorFromErrno(errno, true));
            return nullptr;
        }
        temp = pattern.data();
    }
    SetDosError(0);
    DosFile* file = new DosFile{};
    file->fd = fd;
    file->writing = true;
    file->tempPath = temp;
    file->directory = dir;
    file->targetPath = target;
    file->mode = mode;
    file->buffer.reserve(FileBufferBytes);
    return file;
}
}  // namespace

//-----------------------------------------------------------------------------
// [Reading]
//-----------------------------------------------------------------------------
namespace {
// Refills the read-ahead buffer; false at the end of the file or on an error.
bool Refill(DosFile* file) {
    ServiceInterrupts();
    file->buffer.resize(FileBufferBytes);
    file->bufferPos = 0;
    for (;;) {
        const ssize_t n = read(file->fd, file->buffer.data(), FileBufferBytes);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetDosError(100);
            file->buffer.clear();
            return false;
        }
        file->buffer.resize(size_t(n));
        return n > 0;
    }
}
}  // namespace

uint32_t DosRead(DosFile* file, void* buffer, uint32_t n) {
    if (file == nullptr) {
        SetDosError(103);
        return 0;
    }
    if (file->writing) {
        SetDosError(5);
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < n) {
        if (file->bufferPos >= file->buffer.size() && !Refill(file)) break;
        const size_t take = std::min<size_t>(n - done, file->buffer.size() - file->bufferPos);
        memcpy(out + done, file->buffer.data() + file->bufferPos, take);
        file->bufferPos += take;
        done += uint32_t(take);
    }
    return done;
}

int DosReadByte(DosFile* file) {
    if (file != nullptr && !file->writing && file->bufferPos < file->buffer.size())
        return file->buffer[file->bufferPos++];
    uint8_t byte = 0;
    return DosRead(file, &byte, 1) == 1 ? byte : -1;
}

bool DosReadAll(DosFile* file, std::vector<uint8_t>& bytes, uint32_t limit) {
    bytes.clear();
    DosClearError();
    while (bytes.size() < limit) {
        const size_t had = bytes.size();
        const uint32_t want = uint32_t(std::min<size_t>(FileBufferBytes, limit - had));
        bytes.resize(had + want);
        const uint32_t got = DosRead(file, bytes.data() + had, want);
        bytes.resize(had + got);
        if (got < want)
            break;
    }
    return DosError() == 0;
}

int64_t DosFileSize(DosFile* file) {
    if (file == nullptr) {
        SetDosError(103);
        return -1;
    }
    if (file->writing) return file->written;
    struct stat st {};
    if (fstat(file->fd, &st) != 0) {
        SetDosError(100);
        return -1;
    }
    return int64_t(st.st_size);
}

//-----------------------------------------------------------------------------
// [Writing]
//-----------------------------------------------------------------------------
namespace {
// Writes the write-behind buffer out; false (and the file marked failed) on an error.
bool Flush(DosFile* file) {
    ServiceInterrupts();
    const uint8_t* p = file->buffer.data();
    size_t left = file->buffer.size();
    while (left > 0) {
        const ssize_t n = write(file->fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SetDosError(n < 0 ? DosErrorFromErrno(errno, true) : 101);
            file->failed = true;
            file->buffer.clear();
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    file->buffer.clear();
    return true;
}
}  // namespace

bool DosWrite(DosFile* file, const void* data, uint32_t n) {
    if (file == nullptr) {
        SetDosError(103);
        return false;
    }
    if (!file->writing) {
        SetDosError(5);
        return false;
    }
    if (file->failed) {
        SetDosError(101);
        return false;
    }
    if (failWritesAfter >= 0) {
        if (int64_t(n) > failWritesAfter) {   // the disk "fills up" here
            failWritesAfter = 0;
            file->failed = true;
            SetDosError(101);
            return false;
        }
        failWritesAfter -= n;
    }
    const uint8_t* in = static_cast<const uint8_t*>(data);
    uint32_t done = 0;
    while (done < n) {
        const size_t take = std::min<size_t>(n - done, FileBufferBytes - file->buffer.size());
        file->buffer.insert(file->buffer.end(), in + done, in + done + take);
        done += uint32_t(take);
        if (file->buffer.size() >= FileBufferBytes && !Flush(file)) return false;
    }
    file->written += n;
    return true;
}

bool DosClose(DosFile* file) {
    ServiceInterrupts();
    if (file == nullptr) {
        SetDosError(103);
        return false;
    }
    if (!file->writing) {
        close(file->fd);
        delete file;
        return true;
    }
    ++createdCloses;
    const CloseFault fault = failCloseNth == 0 || createdCloses == failCloseNth ? failClose : CloseFault::None;
    bool ok = !file->failed && Flush(file);
    if (ok && fault == CloseFault::Flush) {   // the last buffer does not fit on the disk
        SetDosError(101);
        ok = false;
    }
    if (ok && fchmod(file->fd, file->mode) != 0) {
        SetDosError(DosErrorFromErrno(errno, true));
        ok = false;
    }
    if (ok && fault == CloseFault::Sync) {
        SetDosError(29);
        ok = false;
    }
    if (ok && fsync(file->fd) != 0 && errno != EINVAL) {
        SetDosError(29);   // write fault: the data did not reach the disk
        ok = false;
    }
    if (ok && file->tempPath.empty() && !LinkAnonymousFile(file->fd, file->directory, file->tempPath)) {
        // Whole, but it cannot be given a name: nothing is replaced.
        SetDosError(DosErrorFromErrno(errno, true));
        file->tempPath.clear();
        ok = false;
    }
    if (close(file->fd) != 0 && ok) {
        SetDosError(DosErrorFromErrno(errno, true));
        ok = false;
    }
    if (ok && fault == CloseFault::Rename) {
        SetDosError(5);
        ok = false;
    }
    if (ok && rename(file->tempPath.c_str(), file->targetPath.c_str()) != 0) {
        SetDosError(DosErrorFromErrno(errno, true));
        ok = false;
    }
    if (!ok) {
        if (!file->tempPath.empty()) unlink(file->tempPath.c_str());
    } else {
        // Make the rename itself durable. The file has been replaced by now, so a failure
        // here is not reported as one of the save (that would say the old file stayed).
        const std::string dir = Parent(file->targetPath);
        const int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            fsync(dfd);
            close(dfd);
        }
        SetDosError(0);
    }
    delete file;
    return ok;
}

void DosAbandon(DosFile* file) {
    if (file == nullptr) return;
    close(file->fd);
    if (file->writing && !file->tempPath.empty()) unlink(file->tempPath.c_str());
    delete file;
}

//-----------------------------------------------------------------------------
// [Directory search]
//-----------------------------------------------------------------------------
namespace {
// Characters DOS does not allow in a file name.
bool ForbiddenInName(uint8_t c) {
    return c <= 32 || c >= 127 || strchr("\"*+,/:;<=>?[\\]|", c) != nullptr;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

// The 11-character form DOS compares: name padded to 8, extension padded to 3, a "*"
// turned into "?" up to the end of its field.
std::string FcbForm(std::string_view text) {
    std::string form(11, ' ');
    const size_t dot = text.find('.');
    const std::string_view base = text.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    auto fill = [&form](std::string_view part, size_t at, size_t width) {
        for (size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                for (size_t k = i; k < width; ++k) form[at + k] = '?';
                return;
            }
            form[at + i] = Upper(part[i]);
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return form;
}
}  // namespace

bool FitsEightDotThree(std::string_view name) {
    const size_t dot = name.find('.');
    const size_t baseLength = dot == std::string_view::npos ? name.size() : dot;
    if (baseLength < 1 || baseLength > 8) return false;
    if (dot != std::string_view::npos) {
        const size_t extLength = name.size() - dot - 1;
        if (extLength < 1 || extLength > 3) return false;
        if (name.find('.', dot + 1) != std::string_view::npos) return false;
    }
    for (char c : name)
        if (c != '.' && ForbiddenInName(uint8_t(c))) return false;
    return true;
}

bool DosPatternMatches(std::string_view pattern, std::string_view name) {
    const std::string p = FcbForm(pattern);
    const std::string n = FcbForm(name);
    for (size_t i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

std::vector<std::string> DosFindFiles(const char* pattern) {
    ServiceInterrupts();
    assert(pattern != nullptr && "DosFindFiles: a pattern is required");
    std::string whole = pattern;
    for (char& c : whole)
        if (c == '\\') c = '/';
    std::string dir;
    std::string filePattern = whole;
    const size_t slash = whole.rfind('/');
    if (slash != std::string::npos) {
        dir = DosHostPath(whole.substr(0, slash == 0 ? 1 : slash).c_str());
        filePattern = whole.substr(slash + 1);
    } else if (whole.size() >= 2 && whole[1] == ':') {
        filePattern = whole.substr(2);
    }
    std::vector<std::string> names;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
        SetDosError(3);
        return names;
    }
    const std::string prefix = dir.empty() ? std::string() : (dir == "/" ? dir : dir + "/");
    while (dirent* e = readdir(d)) {
        const std::string_view name = e->d_name;
        if (!FitsEightDotThree(name) || !DosPatternMatches(filePattern, name)) continue;
        struct stat st {};
        if (stat((prefix + e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.emplace_back(name);
    }
    closedir(d);
    // In name order, so that a caller that keeps only the first names keeps the same ones
    // on every file system (the host's directory order is a hash order).
    std::sort(names.begin(), names.end());
    SetDosError(names.empty() ? 18 : 0);
    return names;
}
