// platform/window_x11.h -- what the window machine asks the X server itself, where SDL's
// video runs on X11: the size a window really has, and a display connection or window that
// is gone (xkill, a server that drops the window) reported instead of ending the process.
#pragma once

struct SDL_Window;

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
