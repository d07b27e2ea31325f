// platform/pc/record.h -- records of a run (VW_RECORD) and their replay on the headless
// machine (record.cpp); the machines and the frame copy feed them. Programs never include
// this.
#pragma once
#include "platform/pc/machine.h"
#include <cstdint>
#include <string>
#include <string_view>

//-----------------------------------------------------------------------------
// [Recording and replay] -- platform/pc/record.cpp
//-----------------------------------------------------------------------------
// VW_RECORD=FILE writes the run as a script the headless machine replays: comment lines
// with what shapes the run, then every keyboard byte, mouse report, capture and close at
// the tick it was delivered, and "TICK frame" at the end of every frame copy. A script
// holding frame lines is a record: its frames give the ticks each frame copy ends at.

// Exit code of a replay that no longer matches the program.
constexpr int RecordMismatchExitCode = 4;

// Opens the record (after the time of day and the script are settled); on failure a
// message naming VW_RECORD and exit code 2.
void RecordStart(uint32_t startHundredths);
// Closes it: a record that replaces a file is renamed over it only now.
void RecordFinish();
bool Recording();

void RecordKeyboardByte(uint64_t due, uint8_t byte);
void RecordMouse(uint64_t due, uint16_t x640, uint16_t y, uint16_t buttons);
void RecordWheel(uint64_t due, int16_t dx, int16_t dy);
void RecordCapture(uint64_t due, const std::string& path);
void RecordCaptureHd(uint64_t due, const std::string& path);
// A close and its cause: "close" for the window's (or a script's), "close host" for a
// signal or a lost display, "close limit" for the tick limit; a replay follows the cause.
void RecordClose(uint64_t clock, CloseReason reason);
void RecordFrame(uint64_t clock);
void RecordDeliveryEnd();   // the end of one delivery: its keyboard bytes go out as one line

// The comment lines that open a record.
struct RecordHeader {
    bool timeGiven;            // a "# time:" line
    uint32_t startHundredths;  // its time of day
    std::string program;       // "# program:" line, empty when none
    std::string mouse;         // "# mouse:" line
};
RecordHeader ReadRecordHeader(std::string_view text);

// The header lines of this run: program and arguments, time of day, machine, mouse.
std::string RecordHeaderText(uint32_t startHundredths);

// Reads the script's header: its time of day unless VW_TIME is set (into hundredths),
// and a warning when it was recorded with another program line or mouse.
void ReplayStart(const std::string& scriptPath, std::string_view scriptText, uint32_t& startHundredths);

// The script holds frame lines: frames are paced by them.
bool Replaying();
void SetReplaying(bool on);

// The program ended the frames of the record or waited where it showed one: a message
// on standard error and RecordMismatchExitCode.
[[noreturn]] void ReplayMismatch(const std::string& what);

// The machine clock at which the next frame copy ends (a mismatch when the record has
// no frame left); ReplayFrameTaken when it has.
uint64_t ReplayFrameDue();
void ReplayFrameTaken();

// A wait that delivered nothing: a mismatch when the record's next frame is due.
void ReplayCheckWait(uint64_t clock);
