// platform/window/present_cpu.h -- the window's picture scaled on the processor and handed to the
// window system through SDL's window surface (shared memory with an X server), for machines
// whose renderer is a software rasteriser (which renderer that is, is asked of a process of
// its own: renderer_question.cpp). The pacing of its shown frames is platform/host/pacing.h.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host/pacing.h"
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

