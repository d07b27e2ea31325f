// platform/pc/exec.cpp -- the scratch directory another program of the suite runs in.
// Where the programs are and starting one are the host's: host/spawn.cpp on Linux,
// browser/exec.cpp in the page.
//
// Sections: [Scratch directories]
#include "platform/pc/exec.h"

#include <dirent.h>
#include <errno.h>
#include <ftw.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/inside.h"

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
}  // namespace

std::string MakeScratchDirectory(std::string_view except, std::string& why) {
    const std::string here = CurrentDirectory();
    if (here.empty()) {
        why = std::string("the current directory cannot be named (") + strerror(errno) + ")";
        return "";
    }
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/vektorwhirl-play.XXXXXX";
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

