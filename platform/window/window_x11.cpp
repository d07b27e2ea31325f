// platform/window/window_x11.cpp -- see window_x11.h.
//
// Xlib's own handlers print the error and exit(1) at once, from inside whatever call met
// it: a window destroyed from outside would end the program without its shutdown. Ours
// note the loss and return; the window machine then asks the program to close, and the
// normal shutdown runs without touching the display again.
#include "platform/window/window_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include "platform/pc/runtime.h"

namespace {
bool displayLost;         // the connection broke or our window was destroyed from outside
#if defined(SDL_VIDEO_DRIVER_X11)
Display* watchedDisplay;  // the display whose handlers are ours
Window watchedWindow;     // our window on it

int NoteError(Display*, XErrorEvent* error) {
    // Requests on a window that no longer exists: it was destroyed from outside.
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        if (error->resourceid == watchedWindow || watchedWindow == 0) displayLost = true;
    }
    return 0;
}

int NoteIoError(Display*) {
    displayLost = true;
    return 0;
}

void NoteIoErrorExit(Display*, void*) {
    // Returning here leaves the connection marked broken; later Xlib calls return at once.
    displayLost = true;
}

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}
#endif
}  // namespace

void WatchWindowDisplay(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    if (window == nullptr || !X11Info(window, info)) return;
    watchedWindow = info.info.x11.window;
    if (watchedDisplay == info.info.x11.display) return;
    watchedDisplay = info.info.x11.display;
    XSetErrorHandler(NoteError);
    XSetIOErrorHandler(NoteIoError);
    XSetIOErrorExitHandler(watchedDisplay, NoteIoErrorExit, nullptr);
#else
    (void)window;
#endif
}

bool WindowDisplayLost() {
    return displayLost;
}

bool RealWindowSize(SDL_Window* window, int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    if (displayLost || window == nullptr || !X11Info(window, info)) return false;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0 || displayLost)
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
#else
    (void)window;
    (void)width;
    (void)height;
    return false;
#endif
}

void SetX11WindowTitle(SDL_Window* window, const char* title) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    if (displayLost || window == nullptr || !X11Info(window, info)) return;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, xwindow, netName, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), int(std::strlen(title)));
    // WM_NAME as Latin-1 for window managers of the old kind: what Latin-1 lacks becomes '-'.
    std::string latin;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(title); *p != 0;) {
        uint32_t c = *p++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= more == 3 ? 0x07u : more == 2 ? 0x0Fu : more == 1 ? 0x1Fu : 0x7Fu;
        for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3Fu);
        latin += c < 0x100 ? char(c) : '-';
    }
    XChangeProperty(display, xwindow, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin.data()), int(latin.size()));
    XFlush(display);
#else
    (void)window;
    (void)title;
#endif
}

//-----------------------------------------------------------------------------
// The desktop entry's class and icon
//-----------------------------------------------------------------------------
namespace {
constexpr int IconSide = 16;   // the icons' pictures, enlarged to each size with sharp pixels
constexpr uint32_t GameIcon[IconSide * IconSide] = {
#include "platform/icon_vektorwhirl.inc"
};
constexpr uint32_t EditorIcon[IconSide * IconSide] = {
#include "platform/icon_vektorwhirl-editor.inc"
};

struct DesktopEntry {
    const char* program;      // the program's file name
    const char* windowClass;  // the entry's StartupWMClass (and its file name)
    const uint32_t* icon;     // its icon's picture
};
constexpr DesktopEntry DesktopEntries[] = {
    {"VEKTRO", "vektorwhirl", GameIcon},
    {"worldedit", "vektorwhirl-editor", EditorIcon},
};
static_assert(sizeof DesktopEntries / sizeof DesktopEntries[0] == 2, "one row per program with a window");

constexpr int IconSizes[] = {16, 32, 48, 64, 128};
static_assert(sizeof IconSizes / sizeof IconSizes[0] == 5, "the sizes a window's icon comes in");

// The entry of the running program, nullptr for a program without one.
const DesktopEntry* ProgramEntry() {
    std::string program = ParamStr(0);
    if (const size_t slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);
    for (const DesktopEntry& entry : DesktopEntries)
        if (strcasecmp(program.c_str(), entry.program) == 0) return &entry;
    return nullptr;
}

// The picture enlarged to size x size pixels, 0xAARRGGBB.
std::vector<uint32_t> IconPixels(const uint32_t* icon, int size) {
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    const int scale = size / IconSide;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) pixels[size_t(y * size + x)] = icon[(y / scale) * IconSide + x / scale];
    return pixels;
}
}  // namespace

void ChooseWindowClass() {
    const DesktopEntry* entry = ProgramEntry();
    if (entry == nullptr) return;
    // SDL reads them as its video starts.
    setenv("SDL_VIDEO_X11_WMCLASS", entry->windowClass, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", entry->windowClass, 0);
}

void SetProgramIcon(SDL_Window* window) {
    if (window == nullptr || displayLost) return;
    const DesktopEntry* entry = ProgramEntry();
    const uint32_t* icon = entry != nullptr ? entry->icon : GameIcon;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    if (X11Info(window, info)) {
        // CARDINAL[] of width, height and the pixels, each size after the other; format 32
        // data is handed to Xlib as longs.
        std::vector<long> words;
        for (int size : IconSizes) {
            words.push_back(size);
            words.push_back(size);
            for (uint32_t pixel : IconPixels(icon, size)) words.push_back(long(pixel));
        }
        Display* display = info.info.x11.display;
        XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(words.data()), int(words.size()));
        XFlush(display);
        return;
    }
#endif
    constexpr int Size = 64;
    std::vector<uint32_t> pixels = IconPixels(icon, Size);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), Size, Size, 32, Size * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}
