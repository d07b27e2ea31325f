// platform/window/present_cpu.cpp -- see present_cpu.h.
//
// The scaler writes straight into the window surface's pixels; SDL hands the changed rows
// to the window system (XShmPutImage on X11), so a shown frame is one pass over the
// output and one transfer, with no copy in between.
#include "platform/window/present_cpu.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/video.h"
#include "platform/window/scaler.h"

namespace {
ScaleLayout layout;                 // of the current surface
SDL_Surface* layoutSurface;         // the surface the layout was made for
std::vector<uint8_t> shownFrame;    // the frame the window shows (320 x 200, or the HD view's)
uint32_t shownColours[256];         // and its colours in the surface's format
bool shownValid;                    // shownFrame and shownColours hold what is on screen

constexpr int MergeGapRows = 8;     // dirty source rows this close together go as one rectangle

bool Contains(const char* text, const char* word) {
    std::string lower = text;
    for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}
}  // namespace

bool SoftwareRasteriser(const char* rendererName, const char* glRenderer) {
    if (rendererName != nullptr && strcmp(rendererName, "software") == 0) return true;
    if (glRenderer == nullptr) return false;
    for (const char* word : {"llvmpipe", "softpipe", "software", "swrast", "swiftshader"})
        if (Contains(glRenderer, word)) return true;
    return false;
}

bool CpuPresentStart(SDL_Window* window, std::string& error) {
    // Without this hint SDL would draw the window surface through OpenGL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        error = SDL_GetError();
        return false;
    }
    if (surface->format->BytesPerPixel != 4) {
        error = "the window surface is not 32 bits per pixel";
        return false;
    }
    layoutSurface = nullptr;
    shownValid = false;
    return true;
}

void CpuPresentStop() {
    layoutSurface = nullptr;
    shownValid = false;
}

bool CpuPresent(SDL_Window* window, const uint8_t* frame, const uint8_t* dac, ScaleMode mode, bool whole) {
    return CpuPresentSized(window, frame, ScreenWidth, ScreenHeight, dac, mode, whole);
}

bool CpuPresentSized(SDL_Window* window, const uint8_t* frame, int width, int height, const uint8_t* dac,
                     ScaleMode mode, bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return false;
    if (surface != layoutSurface || surface->w != layout.outputWidth || surface->h != layout.outputHeight ||
        mode != layout.mode || width != layout.sourceWidth || height != layout.sourceHeight) {
        MakeScaleLayout(surface->w, surface->h, mode, layout, width, height);
        layoutSurface = surface;
        whole = true;
    }
    const size_t bytes = size_t(width) * size_t(height);
    if (shownFrame.size() != bytes) {
        shownFrame.assign(bytes, 0);
        shownValid = false;
    }
    if (!shownValid) whole = true;

    uint32_t colours[256];
    bool coloursChanged[256];
    bool anyColourChanged = false;
    for (int i = 0; i < 256; ++i) {
        colours[i] = SDL_MapRGB(surface->format, ExpandDacComponent(dac[i * 3]), ExpandDacComponent(dac[i * 3 + 1]),
                                ExpandDacComponent(dac[i * 3 + 2]));
        coloursChanged[i] = colours[i] != shownColours[i];
        anyColourChanged = anyColourChanged || coloursChanged[i];
    }

    // Runs of source rows that changed, as [first, end).
    std::vector<std::pair<int, int>> runs;
    if (whole) {
        runs.push_back({0, height});
    } else {
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = frame + size_t(y) * size_t(width);
            bool dirty = memcmp(row, shownFrame.data() + size_t(y) * size_t(width), size_t(width)) != 0;
            for (int x = 0; !dirty && anyColourChanged && x < width; ++x) dirty = coloursChanged[row[x]];
            if (!dirty) continue;
            if (!runs.empty() && y - runs.back().second < MergeGapRows) {
                runs.back().second = y + 1;
            } else {
                runs.push_back({y, y + 1});
            }
        }
    }

    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    uint32_t* pixels = static_cast<uint32_t*>(surface->pixels);
    const int pitch = surface->pitch / 4;
    std::vector<SDL_Rect> rects;
    if (whole) {
        ClearOutsideFrame(layout, pixels, pitch, SDL_MapRGB(surface->format, 0, 0, 0));
        rects.push_back({0, 0, surface->w, surface->h});
    }
    for (const auto& [first, end] : runs) {
        int outFirst = 0, outEnd = 0;
        ScaleFrameRows(frame, colours, layout, pixels, pitch, first, end, outFirst, outEnd);
        if (!whole && outEnd > outFirst)
            rects.push_back({layout.left, outFirst, layout.right - layout.left, outEnd - outFirst});
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!rects.empty() && SDL_UpdateWindowSurfaceRects(window, rects.data(), int(rects.size())) != 0) return false;

    memcpy(shownFrame.data(), frame, bytes);
    memcpy(shownColours, colours, sizeof colours);
    shownValid = true;
    return true;
}
