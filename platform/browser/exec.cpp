// platform/browser/exec.cpp -- another program of the suite in the page: its own page in a
// frame that takes this screen's place (web/vw.js, Module.vw.startChild), with the files of
// the scratch directory given to it, and the wait for its end, which gives the page back to
// the browser meanwhile (ASYNCIFY). The page says what is going on. On the headless
// machine the parent's clock stands still meanwhile, as on Linux.
#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/pc/delivery.h"
#include "platform/pc/exec.h"
#include "platform/pc/settings.h"

// clang-format off
EM_JS(int, BrowserStartChild, (const char* name, const char* directory, const char* args, const char* script,
                               const char* tickLimit), {
    if (!Module.vw || !Module.vw.startChild) return 0;
    return Module.vw.startChild(UTF8ToString(name), UTF8ToString(directory), UTF8ToString(args),
                                UTF8ToString(script), UTF8ToString(tickLimit)) ? 1 : 0;
});
EM_JS(int, BrowserChildExitCode, (), {
    const code = Module.vw && Module.vw.childExitCode ? Module.vw.childExitCode() : -1;
    return code === null ? -1000 : code;
});
// clang-format on

namespace {
constexpr int StillRunning = -1000;   // BrowserChildExitCode while the child's page runs
constexpr unsigned PollMs = 20;       // how often the wait looks
constexpr const char* Programs[] = {"VEKTRO", "worldedit", "levelgen"};
}  // namespace

std::string SuiteProgramPath(std::string_view name) {
    // The programs' pages are on the site beside this one.
    for (const char* program : Programs)
        if (name == program) return program;
    return "";
}

int RunChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& directory, std::string& why) {
    std::string argumentText;
    for (const std::string& a : arguments) argumentText += (argumentText.empty() ? "" : " ") + a;
    const PlatformSettings& s = Settings();
    std::string tickLimit;
    if (s.childTickLimitSet) {
        tickLimit = std::to_string(s.childTickLimit);
    } else if (s.machine == MachineKind::Headless) {
        tickLimit = std::to_string(s.tickLimit);
    }
    MachineChildRunning(true);
    if (BrowserStartChild(program.c_str(), directory.c_str(), argumentText.c_str(), s.childScriptPath.c_str(),
                          tickLimit.c_str()) == 0) {
        MachineChildRunning(false);
        why = "its page cannot be opened here";
        return -1;
    }
    int code = StillRunning;
    while ((code = BrowserChildExitCode()) == StillRunning) emscripten_sleep(PollMs);
    MachineChildRunning(false);
    return code;
}
