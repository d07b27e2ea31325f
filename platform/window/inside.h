// platform/window/inside.h -- the window machine (window.cpp), as machine.cpp calls it. The
// browser machine (platform/browser/machine.cpp) stands in for it in the browser build.
#pragma once
#include <cstdint>

//-----------------------------------------------------------------------------
// [Window machine]
//-----------------------------------------------------------------------------
uint64_t WindowClock();
void WindowSafePoint();
void WindowWait();
void WindowShowFrame();
void WindowVideoModeChanged(uint8_t mode);
void WindowShutdown();
void WindowMouseDriverReset();
void WindowTitleChanged();   // shows ProgramWindowTitle() (or the machine's own) on the window
// A child program runs (true; the window is hidden) or has ended (false; the window is shown
// again as it was, and the input that came for it meanwhile is dropped).
void WindowChildRunning(bool running);

// The window machine's audio device (audio.cpp): opened (false and a message where there
// is none), locked while the program changes the voices, closed.
bool WindowAudioOpen();
void WindowAudioLock();
void WindowAudioUnlock();
void WindowAudioClose();

// A key of the window system (an SDL scancode, which is the USB usage number) going down
// or up, as the window's events give it; and the window losing the focus.
void WindowKeyEvent(int scancode, bool down, bool repeat, bool alt);
void WindowFocusLost();
