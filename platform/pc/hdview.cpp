// platform/pc/hdview.cpp -- see hdview.h. The machines' side: the setting, the switch, and
// the HD picture composed from video memory, the layer and its base.
#include "platform/pc/hdview.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/settings.h"
#include "platform/pc/video.h"

namespace {
bool defaultTaken;               // the key mapping file's setting has been applied
HdViewMode mode = HdViewMode::Off;   // off, fixed factor, or the window's
int fixedFactor = 0;             // the factor of HdViewMode::Fixed
bool switchedOn;                 // the view is on (the setting, then the host key)
int windowFactor = 3;            // the factor the window's size asks for
int drawingFactor;               // the factor the frame being drawn was given
std::vector<uint8_t> layer;      // the frame being drawn: 320k x 200k
uint8_t base[ScreenBytes];       // and its base
uint8_t mask[ScreenBytes];       // and where pixel art was drawn over it (non-zero)
bool drawn;                      // layer and base are complete for the frame being drawn
std::vector<uint8_t> shownLayer; // the layer of the frame last copied to the screen
uint8_t shownBase[ScreenBytes];  // and its base
uint8_t shownMask[ScreenBytes];  // and its mask
int shownFactor;                 // its factor; 0: the last frame came without a layer

void ApplySettings() {
    if (defaultTaken) return;
    defaultTaken = true;
    const PlatformSettings& s = Settings();
    if (s.viewSet) {
        mode = s.view;
        fixedFactor = s.viewFactor;
        switchedOn = mode != HdViewMode::Off;
    }
}
}  // namespace

bool ParseHdView(const char* text, HdViewMode& viewMode, int& factor) {
    const std::string v = text;
    if (v == "off" || v == "1x") {
        viewMode = HdViewMode::Off;
        factor = 0;
        return true;
    }
    if (v == "hd") {
        viewMode = HdViewMode::Window;
        factor = 0;
        return true;
    }
    if (v.size() == 4 && v.compare(0, 3, "hd:") == 0 && v[3] >= '2' && v[3] <= '6') {
        viewMode = HdViewMode::Fixed;
        factor = v[3] - '0';
        return true;
    }
    return false;
}

bool HdViewSetDefault(const char* setting) {
    HdViewMode m;
    int k = 0;
    if (!ParseHdView(setting, m, k)) return false;
    if (!defaultTaken && !Settings().viewSet) {
        mode = m;
        fixedFactor = k;
        switchedOn = m != HdViewMode::Off;
    }
    ApplySettings();
    return true;
}

int HdViewFactor() {
    ApplySettings();
    if (!switchedOn || CurrentVideoMode() != 0x13) return drawingFactor = 0;
    memset(mask, 0, sizeof mask);
    if (mode == HdViewMode::Fixed) return drawingFactor = fixedFactor;
    // The window's factor, or on the headless machine the window's first size (3x).
    return drawingFactor = HeadlessMachine() ? 3 : windowFactor;
}

uint8_t* HdViewLayer() {
    const size_t bytes = size_t(ScreenWidth) * size_t(ScreenHeight) * size_t(drawingFactor) * size_t(drawingFactor);
    if (layer.size() != bytes) layer.assign(bytes, 0);
    return layer.data();
}

uint8_t* HdViewBase() {
    return base;
}

uint8_t* HdViewMask() {
    return mask;
}

void HdViewDrawn() {
    drawn = drawingFactor != 0;
}

void HdViewFrameShown() {
    if (drawn) {
        shownLayer.swap(layer);
        memcpy(shownBase, base, sizeof base);
        memcpy(shownMask, mask, sizeof mask);
        shownFactor = drawingFactor;
    } else {
        shownFactor = 0;
    }
    drawn = false;
}

void HdViewForget() {
    shownFactor = 0;
    drawn = false;
}

bool HdViewToggle() {
    ApplySettings();
    switchedOn = !switchedOn;
    if (switchedOn && mode == HdViewMode::Off) mode = HdViewMode::Window;
    return switchedOn;
}

void HdViewSetWindowFactor(int factor) {
    windowFactor = std::clamp(factor, 2, 6);
}

int HdViewShownFactor() {
    return shownFactor;
}

void ComposeHdFrame(const uint8_t* frame, uint8_t* out) {
    const int k = shownFactor;
    const size_t width = size_t(ScreenWidth) * size_t(k);
    // The layer everywhere, then the frame's own pixels where it differs from the base.
    memcpy(out, shownLayer.data(), width * size_t(ScreenHeight) * size_t(k));
    for (int y = 0; y < ScreenHeight; ++y) {
        const uint8_t* source = frame + y * ScreenWidth;
        const uint8_t* baseRow = shownBase + y * ScreenWidth;
        const uint8_t* maskRow = shownMask + y * ScreenWidth;
        for (int x = 0; x < ScreenWidth; ++x) {
            if (source[x] == baseRow[x] && maskRow[x] == 0) continue;
            for (int r = 0; r < k; ++r) memset(out + size_t(y * k + r) * width + size_t(x * k), source[x], size_t(k));
        }
    }
}

int ComposeHdCapture(std::vector<uint8_t>& picture, uint8_t dac[768], std::string& error) {
    const int k = shownFactor;
    if (k == 0) {
        error = "the HD view shows nothing (it is off, or the frame shown has no HD layer; VW_VIEW=hd:K turns it on)";
        return 0;
    }
    std::vector<uint8_t> frame(ScreenBytes);
    picture.resize(size_t(ScreenBytes) * size_t(k) * size_t(k));
    ComposeFrame(frame.data());
    ComposeHdFrame(frame.data(), picture.data());
    GetDacColours(0, 256, dac);
    return k;
}

void HdViewResetForTests() {
    defaultTaken = false;
    mode = HdViewMode::Off;
    fixedFactor = 0;
    switchedOn = false;
    windowFactor = 3;
    drawingFactor = 0;
    drawn = false;
    shownFactor = 0;
    layer.clear();
    shownLayer.clear();
}
