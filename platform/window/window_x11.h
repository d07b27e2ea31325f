// platform/window/window_x11.h -- what the window machine asks the X server itself, where SDL's
// video runs on X11: the size a window really has, and a display connection or window that
// is gone (xkill, a server that drops the window) reported instead of ending the process;
// and what ties a window to its program's desktop entry: its class and its icon.
#pragma once

struct SDL_Window;

// Before SDL's video starts: this program's windows get the class its desktop entry names
// as StartupWMClass (WM_CLASS on X11, the app id on Wayland), so that the desktop shows
// them as that entry: "vektorwhirl" for VEKTRO, "vektorwhirl-editor" for worldedit. A class
// set in SDL_VIDEO_X11_WMCLASS or SDL_VIDEO_WAYLAND_WMCLASS is kept; other programs keep
// SDL's (their file name).
void ChooseWindowClass();

// Gives the window its desktop entry's icon (other programs the game's), the picture the
// installed icons show: on X11 as _NET_WM_ICON in the sizes 16 to 128, elsewhere through
// SDL. Call it once the window is made for good, before it is shown.
void SetProgramIcon(SDL_Window* window);

// Installs the X error handlers for the window's display (once per display). Does nothing
// on other window systems.
void WatchWindowDisplay(SDL_Window* window);

// The connection to the display was lost or the window was destroyed from outside. Once
// true, nothing may be asked of SDL's video any more but to forget it.
bool WindowDisplayLost();

// The window's size in pixels as the X server has it; false where it cannot be asked.
bool RealWindowSize(SDL_Window* window, int& width, int& height);

// Gives an X11 window the title as window managers read it, whatever the program's locale
// (SDL converts through the C locale, in which a title beyond ASCII is garbled or left
// unset): _NET_WM_NAME in UTF-8, WM_NAME in Latin-1 with '-' for what it lacks. Nothing
// on other window systems.
void SetX11WindowTitle(SDL_Window* window, const char* title);
