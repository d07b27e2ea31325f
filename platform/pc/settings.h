// platform/pc/settings.h -- the platform's settings (the VW_* environment variables), read
// once at start; every role of the platform reads them. Programs never include this.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

//-----------------------------------------------------------------------------
// [Settings] -- the VW_* environment variables, read once
//-----------------------------------------------------------------------------
enum class MachineKind : uint8_t { Window, Headless };
enum class ScaleMode : uint8_t { Aspect, Integer, Nearest };
// How the window's picture reaches the display: chosen by the renderer (a software
// rasteriser gets the processor path), through the GPU renderer, or scaled on the processor.
enum class PresentPath : uint8_t { Auto, Gpu, Cpu };
// A step of closing a created file that a test makes fail (VW_FAIL_CLOSE).
enum class CloseFault : uint8_t { None, Flush, Sync, Rename };
// The HD view (hdview.h): off, at a fixed factor, or at the factor the window's size gives.
enum class HdViewMode : uint8_t { Off, Fixed, Window };

struct PlatformSettings {
    MachineKind machine;
    std::string scriptPath;      // VW_SCRIPT, empty for none
    uint32_t frameTicks;         // VW_FRAME_TICKS: virtual ticks one ShowFrame costs (the first of a list)
    std::vector<uint32_t> frameTicksList;   // VW_FRAME_TICKS=A,B,...: costs taken in turn; empty otherwise
    bool frameTicksRange;        // VW_FRAME_TICKS=MIN-MAX[@SEED]: each frame draws its cost
    uint32_t frameTicksMin, frameTicksMax;  // the range, inclusive
    uint32_t frameTicksSeed;     // the range's seed (default 1)
    std::string recordPath;      // VW_RECORD, empty for none
    bool timeSet;                // VW_TIME given
    uint32_t startHundredths;    // VW_TIME as hundredths of a second since midnight
    uint64_t tickLimit;          // VW_TICK_LIMIT, 0 for none
    ScaleMode scale;             // VW_SCALE
    PresentPath present;         // VW_PRESENT
    bool mouseAbsent;            // VW_MOUSE=none
    uint64_t memoryLimit;        // VW_MEMORY_LIMIT, 0 for none
    bool noFaultHandler;         // VW_NO_FAULT_HANDLER set
    int64_t failWritesAfter;     // VW_FAIL_WRITES_AFTER: bytes of file data before writes fail; -1 never
    CloseFault failClose;        // VW_FAIL_CLOSE=flush|sync|rename[:N]: a step of closing a created file fails
    uint32_t failCloseNth;       // its N: the Nth close of a created file, 0 every one
    std::string padMapping;      // VW_PAD_MAPPING: the game pads' mapping file, empty for the default
    std::string audioPath;       // VW_AUDIO: the headless machine's sound as a WAV file, empty for none
    std::string captureDir;      // VW_CAPTURE_DIR: where script and record captures go, empty for the current directory
    std::string childScriptPath; // VW_CHILD_SCRIPT: the script of a program this one starts, empty for none
    bool childTickLimitSet;      // VW_CHILD_TICK_LIMIT given
    uint64_t childTickLimit;     // VW_CHILD_TICK_LIMIT: the tick limit of a program this one starts
    bool viewSet;                // VW_VIEW given
    HdViewMode view;             // VW_VIEW: off, hd (the window's factor) or hd:K
    int viewFactor;              // K of VW_VIEW=hd:K
};

// "off", "hd" or "hd:K" (K = 2..6); false on anything else.
bool ParseHdView(const char* text, HdViewMode& mode, int& factor);

// The settings, read from the environment on first use. Without MachineStart (test
// binaries) the machine defaults to headless; programs default to the window machine.
const PlatformSettings& Settings();

// The settings are read anew on next use, with the programs' defaults (RuntimeStart).
void UseProgramDefaults();

// Parses the environment into a settings record; false and a message on a bad value.
bool ParseSettings(bool programDefaults, PlatformSettings& settings, std::string& error);

// "HH:MM:SS.CC" (seconds and hundredths optional) as hundredths since midnight.
bool ParseTimeOfDay(std::string_view text, uint32_t& hundredths);

// VW_FRAME_TICKS: "N", "A,B,C" or "MIN-MAX" with an optional "@SEED"; false on anything else.
bool ParseFrameTicks(std::string_view text, PlatformSettings& settings);
// A local time of the host as hundredths of a second since midnight: the hundredths are
// the nanoseconds cut down, never rounded up into the next second.
uint32_t HundredthsSinceMidnight(int hours, int minutes, int seconds, long nanoseconds);
// The host's local time of day now, with its hundredths (the window machine's clock).
uint32_t HostTimeOfDay();
