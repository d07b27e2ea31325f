// platform/host/pacing.h -- the pacing of shown frames where presenting does not wait for
// the display (the window's processor path, the browser's page): each frame's wait ends a
// display period after the last, at the middle between two timer ticks.
#pragma once
#include <cstdint>

// The machine clock at which the wait after a shown frame ends, where presenting does not
// wait for the display: one display period after the previous end, or now when that has
// passed. Where the timer runs at least twice per period (tickPeriod clocks from
// tickOrigin), the end is moved to the middle between two ticks nearest to it (after a late
// frame: the next such middle), so that every frame sees the same number of ticks.
uint64_t PacedDeadline(uint64_t previous, uint64_t now, uint64_t period, uint64_t tickOrigin, uint64_t tickPeriod);

// The pacing of a window's shown frames.
struct FramePacing {
    bool paced;          // presenting does not wait for the display: the frame's wait does
    uint64_t period;     // machine clocks per refresh of the window's display
    uint64_t deadline;   // machine clock at which the last paced frame's wait ended
};

// The pacing of a window that presents on the processor (cpuPath) or through a renderer
// whose presents wait for the vertical blank or not (rendererVsync), on a display of
// refreshRate Hz as the window system reports it (0 or less when unknown: 60 Hz).
FramePacing StartFramePacing(bool cpuPath, bool rendererVsync, int refreshRate);

// The machine clock until which the frame shown at clock now waits (now itself: no wait),
// with the timer's ticks every tickPeriod clocks from tickOrigin (PacedDeadline). Paced
// frames follow one another at the display's period; the others never wait.
uint64_t PaceFrame(FramePacing& pacing, uint64_t now, uint64_t tickOrigin, uint64_t tickPeriod);
