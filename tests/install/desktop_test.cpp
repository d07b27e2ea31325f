// tests/install/desktop_test.cpp -- the desktop entries and the windows they stand for: the
// entries validate, and each program's window on a virtual display carries the class its
// entry names (StartupWMClass), so the desktop matches them, and the entry's icon, pixel
// for pixel as installed.
#include "tests/support/run_program.h"
#include "tests/support/virtual_display.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef VW_BUILD_DIR
#error "VW_BUILD_DIR names the build tree"
#endif

namespace {
struct Window {
    const char* program;   // in the build's bin/
    const char* entry;     // its desktop entry, packaging/ENTRY.desktop
};
const std::vector<Window> Windows = {
    {"VEKTRO", "vektorwhirl"},
#ifdef VW_WITH_EDITOR
    {"worldedit", "vektorwhirl-editor"},
#endif
};

std::string EntryPath(const std::string& entry) {
    return std::string(VW_SOURCE_DIR) + "/packaging/" + entry + ".desktop";
}

// The value of KEY= in a desktop entry, empty when it has none.
std::string EntryValue(const std::string& text, const std::string& key) {
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return {};
    const size_t start = at + key.size() + 2;
    return text.substr(start, text.find('\n', start) - start);
}

// Standard output of a shell command line (standard error dropped).
std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return out;
    char chunk[4096];
    size_t n = 0;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    pclose(pipe);
    return out;
}

// The numbers of a CARDINAL property as xprop prints them with format 32c.
std::vector<unsigned long> Cardinals(const std::string& text) {
    std::vector<unsigned long> numbers;
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return numbers;
    std::stringstream in(text.substr(equals + 1));
    std::string number;
    while (std::getline(in, number, ',')) {
        if (number.find_first_not_of(" \n") != std::string::npos) numbers.push_back(std::stoul(number));
    }
    return numbers;
}

// Pixels of one icon of _NET_WM_ICON (0xAARRGGBB) that differ from the installed PNG of its
// size; -1 when there is no installed icon of that size. Colour means nothing where both
// are transparent.
int IconDifferences(const std::string& icon, int size, const unsigned long* pixels) {
    RgbaImage png;
    const std::string side = std::to_string(size);
    if (!ReadRgbaPng(std::string(VW_BUILD_DIR) + "/packaging/icons/" + side + "x" + side + "/" + icon + ".png", png) ||
        png.width != size || png.height != size)
        return -1;
    int wrong = 0;
    for (int i = 0; i < size * size; ++i) {
        const unsigned char* p = &png.pixels[size_t(i) * 4];
        const unsigned long want =
            (unsigned long)p[3] << 24 | (unsigned long)p[0] << 16 | (unsigned long)p[1] << 8 | p[2];
        const bool same = p[3] == 0 ? (pixels[i] >> 24) == 0 : pixels[i] == want;
        if (!same) ++wrong;
    }
    return wrong;
}
}  // namespace

TEST(DesktopEntries, Validate) {
    const std::string validate = FindOnPath("desktop-file-validate");
    if (validate.empty()) GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    for (const Window& w : Windows) {
        SCOPED_TRACE(w.entry);
        const ProgramRun check = RunProgram(validate, {EntryPath(w.entry)}, ".");
        EXPECT_EQ(check.exitCode, 0);
        EXPECT_EQ(check.output + check.errors, "");
    }
}

TEST(DesktopEntries, EachWindowCarriesItsEntrysClassAndIcon) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty() || FindOnPath("xdotool").empty() || FindOnPath("xprop").empty())
        GTEST_SKIP() << "needs Xvfb, xdotool and xprop (x11-utils)";
    VirtualDisplay display(xvfb);
    if (display.name.empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string on = "DISPLAY=" + display.name + " ";
    for (const Window& w : Windows) {
        SCOPED_TRACE(w.program);
        const std::string entry = ReadFile(EntryPath(w.entry));
        const std::string windowClass = EntryValue(entry, "StartupWMClass");
        const std::string icon = EntryValue(entry, "Icon");
        ASSERT_FALSE(windowClass.empty()) << entry;
        ASSERT_FALSE(icon.empty()) << entry;

        const std::string dir = MakeTempDir("desktop");
        CopyFiles(std::string(VW_BUILD_DIR) + "/run", dir);
        // A guard only: the window is closed below as soon as its properties are read.
        WriteFile(dir + "/script.txt", "12000 close\n");
        ProgramRun run;
        std::thread program([&] {
            run = RunProgram(std::string(VW_BUILD_DIR) + "/bin/" + w.program, {}, dir,
                             {{"VW_MACHINE", "window"}, {"DISPLAY", display.name}, {"VW_SCRIPT", dir + "/script.txt"},
                              {"ASAN_OPTIONS", "detect_leaks=0"}},
                             "", 60);
        });
        // The window the program shows, once its class and icon are set (they come after it
        // is mapped, and a window given up for another renderer is looked for again): a look
        // every 50 ms for a minute at most, one X client at a time.
        const std::string name = "Vektorwhirl - " + std::string(w.program);
        std::string id = Output("export " + on + "; id=; for i in $(seq 1200); do "
                                "[ -n \"$id\" ] || id=$(xdotool search --onlyvisible --name '" + name + "' | head -1); "
                                "if [ -n \"$id\" ]; then p=$(xprop -id $id WM_CLASS _NET_WM_ICON 2>&1); case \"$p\" in "
                                "*'not found'*) ;; *WM_CLASS*_NET_WM_ICON*) echo $id; break ;; *) id= ;; esac; fi; "
                                "sleep 0.05; done");
        if (const size_t end = id.find('\n'); end != std::string::npos) id.erase(end);
        EXPECT_FALSE(id.empty()) << "no window";
        if (!id.empty()) {
            EXPECT_EQ(Output(on + "xprop -id " + id + " WM_CLASS"),
                      "WM_CLASS(STRING) = \"" + windowClass + "\", \"" + windowClass + "\"\n");
            const std::vector<unsigned long> words =
                Cardinals(Output(on + "xprop -id " + id + " -f _NET_WM_ICON 32c '=$0+\\n' _NET_WM_ICON"));
            std::vector<int> sizes;
            for (size_t at = 0; at + 2 <= words.size();) {
                const unsigned long width = words[at], height = words[at + 1];
                ASSERT_EQ(width, height);
                ASSERT_LE(at + 2 + width * height, words.size());
                sizes.push_back(int(width));
                EXPECT_EQ(IconDifferences(icon, int(width), &words[at + 2]), 0) << width << " x " << height;
                at += 2 + width * height;
            }
            EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128}));
            Output(on + "xdotool windowclose " + id);
        }
        program.join();
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        RemoveTree(dir);
    }
}
