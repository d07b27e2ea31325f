// platform/browser/child.cpp -- another program of the suite run from the page (the
// editor's play-test): the page (web/vw.js) shows the program's own page in a frame over
// this one, gives it the files of the child's directory (the links followed) and the
// child's input script, and answers when it has ended, with its exit code. Its console
// output joins this page's; what it writes under /player comes back into this page's
// /player (as a capture named with an absolute path lands in the parent's directory on
// Linux). This program waits meanwhile, its clock standing still.
#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/browser/browser.h"

namespace {

EM_JS(int, PageHasProgram, (const char* name), {
    return Module.vw && Module.vw.hasProgram && Module.vw.hasProgram(UTF8ToString(name)) ? 1 : 0;
});

EM_ASYNC_JS(int, PageRunChild, (const char* program, const char* arguments, const char* directory,
                                const char* environment), {
    return await Module.vw.runChild(UTF8ToString(program), JSON.parse(UTF8ToString(arguments)),
                                    UTF8ToString(directory), JSON.parse(UTF8ToString(environment)));
});

// A JSON array of strings.
std::string JsonArray(const std::vector<std::string>& items) {
    std::string json = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) json += ",";
        json += "\"";
        for (const char c : items[i]) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                json += '\\';
                json += c;
            } else if (u < 32) {
                static const char hex[] = "0123456789abcdef";
                json += "\\u00";
                json += hex[u >> 4];
                json += hex[u & 15];
            } else {
                json += c;
            }
        }
        json += "\"";
    }
    return json + "]";
}

}  // namespace

bool BrowserHasProgram(const std::string& name) {
    return PageHasProgram(name.c_str()) != 0;
}

int BrowserRunChild(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& directory, const std::vector<std::string>& environment, std::string& why) {
    const int code = PageRunChild(program.c_str(), JsonArray(arguments).c_str(), directory.c_str(),
                                  JsonArray(environment).c_str());
    if (code < 0) why = "the page cannot show " + program;
    return code;
}
