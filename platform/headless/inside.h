// platform/headless/inside.h -- the headless machine (headless.cpp): its virtual clock and
// its input script, as machine.cpp and the platform's tests call them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/delivery.h"

//-----------------------------------------------------------------------------
// [Headless machine]
//-----------------------------------------------------------------------------
struct ScriptProblem {
    int line;              // 1-based line number, 0 when the file could not be read
    std::string message;
};

// Parses a script into events (due times from tick numbers; the keyboard's repeats are
// made at delivery from the Press and Release marks).
// false with the first problem found.
bool ParseScript(std::string_view text, std::vector<MachineEvent>& events, ScriptProblem& problem);

// Reads (ReadSettingFile: a regular file or a pipe, up to ScriptFileCap) and queues the
// script file, and gives its text back; on a problem writes "VW_SCRIPT <file>[:<line>]:
// <message>" to standard error and ends the program with exit code 2.
void LoadScriptFile(const std::string& path, std::string& text);

uint64_t HeadlessClock();
void HeadlessAdvanceTo(uint64_t clock);   // moves the virtual clock, delivering on the way
void HeadlessWait();
void HeadlessShowFrame();
void HeadlessSetClock(uint64_t clock);    // for tests: virtual clock without delivering

// The ticks the next frame copy costs: VW_FRAME_TICKS, its list in turn or a draw from its
// range.
uint32_t NextFrameCost();
