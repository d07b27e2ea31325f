// platform/pc/video.cpp -- the VGA as the programs see it: the mode switch, video memory at
// A000h, the DAC and the Miscellaneous Output register. The machines show what is here.
//
// Sections: [State] [Standard palette] [Mode and memory] [DAC] [Frames] [Title]
#include "platform/pc/video.h"

#include <cassert>
#include <cstring>
#include <string>

#include "platform/pc/console.h"
#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/record.h"

//-----------------------------------------------------------------------------
// [State]
//-----------------------------------------------------------------------------
namespace {
constexpr int VideoMemoryBytes = 65536;

uint8_t videoMemory[VideoMemoryBytes];   // segment A000h
uint8_t dac[256 * 3];                    // the DAC's colours, 6-bit components
uint8_t videoMode = 3;                   // the mode of the last mode set
uint32_t dacWrites;                      // SetDacColours calls, for tests
bool dacChanged;                         // the DAC changed since TakeDacChanged
uint32_t miscWrites;                     // writes to port 3C2h, for tests
uint8_t miscValue = 0x63;                // port 3C2h as the mode 13h BIOS set leaves it
std::string windowTitle;                 // the program's window title, "" for the machine's own
}  // namespace

//-----------------------------------------------------------------------------
// [Standard palette]
//-----------------------------------------------------------------------------
namespace {
// The 16 colours of the text attributes, the grey ramp, then three intensities of three
// saturations of 24 hues, then black.
constexpr uint8_t EgaColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};
constexpr uint8_t GreyRamp[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
// Component steps from the weakest to the full value, per intensity and saturation.
constexpr uint8_t HueSteps[3][3][5] = {
    {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
    {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
    {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}},
};
// The hue circle, blue to magenta to red to yellow to green to cyan: step index per
// component (red, green, blue).
constexpr uint8_t HueCircle[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};
static_assert(sizeof HueCircle / sizeof HueCircle[0] == 24, "24 hues");
}  // namespace

void StandardVgaPalette(uint8_t* rgb) {
    int i = 0;
    for (const auto& c : EgaColours) {
        for (int k = 0; k < 3; ++k) rgb[i * 3 + k] = c[k];
        ++i;
    }
    for (uint8_t g : GreyRamp) {
        for (int k = 0; k < 3; ++k) rgb[i * 3 + k] = g;
        ++i;
    }
    for (const auto& intensity : HueSteps) {
        for (const auto& steps : intensity) {
            for (const auto& hue : HueCircle) {
                for (int k = 0; k < 3; ++k) rgb[i * 3 + k] = steps[hue[k]];
                ++i;
            }
        }
    }
    assert(i == 248 && "the standard palette has 248 colours before its black tail");
    for (; i < 256; ++i)
        for (int k = 0; k < 3; ++k) rgb[i * 3 + k] = 0;
}

//-----------------------------------------------------------------------------
// [Mode and memory]
//-----------------------------------------------------------------------------
void SetVideoMode(uint8_t mode) {
    assert((mode == 0x13 || mode == 3) && "SetVideoMode: the programs use modes 3 and 13h");
    if (mode == 0x13) {
        videoMode = 0x13;
        memset(videoMemory, 0, sizeof videoMemory);
        StandardVgaPalette(dac);
        dacChanged = true;
        miscValue = 0x63;
    } else {
        videoMode = 3;
        ConsoleScreenClear();
    }
    HdViewForget();
    MachineVideoModeChanged(videoMode);
}

uint8_t CurrentVideoMode() {
    return videoMode;
}

uint8_t* VideoMemory() {
    return videoMemory;
}

void WriteMiscOutput(uint8_t value) {
    miscValue = value;
    ++miscWrites;
}

uint32_t MiscOutputWrites() {
    return miscWrites;
}

uint8_t MiscOutputValue() {
    return miscValue;
}

//-----------------------------------------------------------------------------
// [DAC]
//-----------------------------------------------------------------------------
void SetDacColours(uint8_t first, int count, const uint8_t* rgb) {
    assert(count >= 0 && "SetDacColours: a negative count");
    // The DAC's write address moves on by itself and wraps after colour 255.
    uint8_t index = first;
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) dac[index * 3 + k] = rgb[i * 3 + k] & 63;
        index = uint8_t(index + 1);
    }
    ++dacWrites;
    dacChanged = true;
}

void GetDacColours(uint8_t first, int count, uint8_t* rgb) {
    uint8_t index = first;
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) rgb[i * 3 + k] = dac[index * 3 + k];
        index = uint8_t(index + 1);
    }
}

uint32_t DacWrites() {
    return dacWrites;
}

uint8_t ExpandDacComponent(uint8_t c) {
    return uint8_t((unsigned(c & 63) * 255 + 31) / 63);
}

bool TakeDacChanged() {
    const bool changed = dacChanged;
    dacChanged = false;
    return changed;
}

//-----------------------------------------------------------------------------
// [Frames]
//-----------------------------------------------------------------------------
void ComposeFrame(uint8_t* frame) {
    memcpy(frame, videoMemory, ScreenBytes);
    OverlayMouseCursor(frame, dac);
}

void ShowFrame() {
    if (DeliveryRunning()) return;   // never from inside a handler
    HdViewFrameShown();
    MachineShowFrame();
    RecordFrame(LastDeliveryClock());
}

void VideoResetForTests() {
    memset(videoMemory, 0, sizeof videoMemory);
    memset(dac, 0, sizeof dac);
    videoMode = 3;
    dacWrites = 0;
    dacChanged = false;
    miscWrites = 0;
    miscValue = 0x63;
}

//-----------------------------------------------------------------------------
// [Title]
//-----------------------------------------------------------------------------
void SetWindowTitle(std::string_view title) {
    if (title == windowTitle) return;
    windowTitle = title;
    MachineTitleChanged();
}

const std::string& ProgramWindowTitle() {
    return windowTitle;
}
