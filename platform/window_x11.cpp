// platform/window_x11.cpp -- see window_x11.h.
//
// Xlib's own handlers print the error and exit(1) at once, from inside whatever call met
// it: a window destroyed from outside would end the program without its shutdown. Ours
// note the loss and return; the window machine then asks the program to close, and the
// normal shutdown runs without touching the display again.
#include "platform/window_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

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
    char* list[] = {const_cast<char*>(title)};
    XTextProperty property{};
    if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &property) == Success) {
        XSetWMName(display, xwindow, &property);
        XFree(property.value);
    }
    XFlush(display);
#else
    (void)window;
    (void)title;
#endif
}
