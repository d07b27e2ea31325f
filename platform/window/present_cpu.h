// platform/window/present_cpu.h -- the window's picture scaled on the processor and handed to the
// window system through SDL's window surface (shared memory with an X server), for machines
// whose renderer is a software rasteriser (which renderer that is, is asked of a process of
// its own: renderer_question.cpp); and the pacing of shown frames where presenting does not
// wait for the display.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pc/settings.h"

struct SDL_Window;

// Whether a renderer of this name (SDL's), with this GL_RENDERER string (empty when it is
// not an OpenGL one), draws on the processor: Mesa's llvmpipe and softpipe, software
// rasterisers by name, SDL's own software renderer.
bool SoftwareRasteriser(const char* rendererName, const char* glRenderer);

// What the GPU path's renderer would be on this display: SDL's name for it and the
// GL_RENDERER string of its OpenGL context (empty when it is not an OpenGL one).
struct RendererReport {
    std::string renderer;
    std::string glRenderer;
};

// Asks a process of its own (this program started anew, answering in AnswerRendererQuestion)
// which renderer a window of SDL's video driver videoDriver would get, so that no OpenGL
// stack is loaded into this process when its picture then goes by the processor path.
// Asked once a run; false when no answer came within ten seconds.
bool AskRenderer(const char* videoDriver, RendererReport& report);

// Takes the window's surface for drawing on the processor. false, with SDL's reason, where
// the window system offers none (the caller then presents through a renderer).
bool CpuPresentStart(SDL_Window* window, std::string& error);

// Shows the frame (ScreenBytes palette indices, the cursor drawn in) through the DAC (768
// 6-bit components) in the window. Only the rows that differ from the frame shown before
// are scaled and sent; whole sends everything (after the window was exposed or resized).
// false when the window has no surface any more.
bool CpuPresent(SDL_Window* window, const uint8_t* frame, const uint8_t* dac, ScaleMode mode, bool whole);
// The same for a frame of another size (the HD view's picture), placed where the 320 x 200
// frame goes.
bool CpuPresentSized(SDL_Window* window, const uint8_t* frame, int width, int height, const uint8_t* dac,
                     ScaleMode mode, bool whole);

// Forgets the surface and the frame shown (the window is closing).
void CpuPresentStop();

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
