// platform/pc/inside.h -- what the PC's own files (pc/) share with each other, with the
// machines that run them and with the platform's tests: start and end, video, the mouse
// driver, the console, DOS files and text encoding. Programs never include this header.
// The machine's clock and delivery are in delivery.h, the settings in settings.h, records
// in record.h.
//
// Sections: [Start and end] [Video] [Mouse] [Console] [Files] [Text encoding]
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/settings.h"

struct CodeAddress;   // runtime.h

//-----------------------------------------------------------------------------
// [Start and end]
//-----------------------------------------------------------------------------
// Keeps argv for ParamStr, reads the settings, installs the signal and fault handlers.
void RuntimeStart(int argc, char** argv);

// Starts the selected machine: the clock, the script, the time of day.
void MachineStart();

// In a process started by the window machine to learn which renderer a window would get
// (VW_ASK_RENDERER set; renderer_question.cpp): writes the answer to standard output and
// ends the process. Elsewhere returns at once. The first thing a program does.
void AnswerRendererQuestion();

// Gives the machine back at the end: the window closed and the display released.
void MachineShutdown();

// The end of the exit-handler chain: reports a run-time error still set, gives the
// machine and the terminal back, and leaves the process with ExitCode.
[[noreturn]] void PlatformFinalExit();

// Run-time error with an explicit code address (faults, the allocator).
[[noreturn]] void RunErrorAt(int number, const void* address);

// Converts a code address of this process to the report form.
CodeAddress CodeAddressOf(const void* address);

// "Runtime error N at SSSS:OOOO." for the given error.
std::string RunTimeErrorReport(int number, const CodeAddress& address);

// Ctrl+C / SIGTERM / SIGHUP arrived and has not ended the program yet.
bool BreakPending();
bool BreakChecking();
bool SignalCloseRequested();   // a SIGINT/SIGTERM/SIGHUP has ever arrived
// The program has taken a signal's close (passed on as the machine's close, or to a child):
// the pending signal is cleared, and further ones no longer end the program at all, so it
// ends its own way (writing what it must keep). Before that, a second signal after the
// first has waited a second unseen ends the program by the host's default action.
void TakeSignalClose();

// At console calls: with break checking on and a break pending, writes "^C" and a
// line end and ends the program with exit code 255.
void CheckBreak();

// Writes a line to standard error at once (platform messages, never through the console).
void PlatformMessage(std::string_view text);

// Bytes allocated and not released; for tests.
uint64_t AllocatedBytes();

//-----------------------------------------------------------------------------
// [Video]
//-----------------------------------------------------------------------------
// The frame as the user sees it: video memory with the mouse cursor drawn over it.
void ComposeFrame(uint8_t* frame /* ScreenBytes */);

// The title the program set with SetWindowTitle, "" when none.
const std::string& ProgramWindowTitle();

// The DAC as 8-bit components, (c * 255 + 31) / 63.
uint8_t ExpandDacComponent(uint8_t c);

// Changes of the DAC since the last call (cleared by the call).
bool TakeDacChanged();


void VideoResetForTests();

// The HD view (hdview.cpp), the machines' side of it.
// A frame has been copied to the screen: its layer, when drawn, is the one shown now.
void HdViewFrameShown();
// The mode changed: nothing of the layer is shown any more.
void HdViewForget();
// The host key: switches the view on or off; returns whether it is on now.
bool HdViewToggle();
// The factor the window's size asks for (kept within 2..6).
void HdViewSetWindowFactor(int factor);
// The factor of the layer being shown, 0 when the frame shown came without one.
int HdViewShownFactor();
// The HD picture (320k x 200k, k = HdViewShownFactor) of a frame as the user sees it
// (video memory with the cursor), composed with the layer shown.
void ComposeHdFrame(const uint8_t* frame, uint8_t* out);
// The HD picture a capture shows, with the DAC's colours; returns k, or 0 with the reason
// in error when no layer is shown.
int ComposeHdCapture(std::vector<uint8_t>& picture, uint8_t dac[768], std::string& error);
void HdViewResetForTests();

//-----------------------------------------------------------------------------
// [Mouse]
//-----------------------------------------------------------------------------
// A pointer report from the machine (driver coordinates); clamps, tracks the buttons and
// calls the event routine.
void MouseDeliver(uint16_t x640, uint16_t y, uint16_t buttons);

// The wheel turned by dx notches to the right and dy away from the user: added to the
// driver's wheel counters.
void MouseDeliverWheel(int16_t dx, int16_t dy);

// Draws the arrow cursor into a frame of palette indices when it is shown.
void OverlayMouseCursor(uint8_t* frame, const uint8_t* dac);

// The program begins a wait: the reports held behind a change it had not looked at are
// given to it as far as it has looked now; true when one was (the wait then ends at once).
bool MouseDriverWaitBegins();
// The wait has ended.
void MouseDriverWaitEnds();
// Reports held back so far (for tests).
int MouseDriverHeldReports();

bool MouseDriverWasReset();
uint16_t MouseDriverX();
uint16_t MouseDriverY();
uint16_t MouseDriverButtons();
void MouseResetForTests();

//-----------------------------------------------------------------------------
// [Console]
//-----------------------------------------------------------------------------
// The console text of the program as the host should see it. column is the host
// terminal's column, carried from call to call; on a terminal a printable character
// that reaches column 80 ends the row.
std::string TranslateConsoleText(std::string_view cp437, bool terminal, int& column);

// Writes straight out, with no safe point and no break check (reports at the end).
void ConsoleWriteDirect(std::string_view cp437);

// Resets the attributes if they were changed and flushes; called at the end.
void ConsoleShutdown();

// The virtual 80 x 25 text screen.
void ConsoleScreenClear();
void ConsoleResetForTests(bool terminal);

//-----------------------------------------------------------------------------
// [Files]
//-----------------------------------------------------------------------------
void SetDosError(int number);
int DosErrorFromErrno(int error, bool writing);

// Whether the name fits 8.3 and the pattern matches it as DOS matches.
bool FitsEightDotThree(std::string_view name);
bool DosPatternMatches(std::string_view pattern, std::string_view name);

// Test setting: file writes fail as a full disk after this many more bytes (-1 never).
void SetFailWritesAfter(int64_t bytes);

// Test setting: the step of closing a created file that fails (VW_FAIL_CLOSE): the last
// flush (error 101), the sync (29) or the rename into place (5); at the nth close of a
// created file (1 the first), or at every one with nth 0.
void SetFailClose(CloseFault step, uint32_t nth);

// Test setting: false makes created files take their hidden temporary name from the start,
// as on a file system without unnamed (O_TMPFILE) files. Allowed by default.
void SetUnnamedFilesAllowed(bool allowed);

//-----------------------------------------------------------------------------
// [Text encoding]
//-----------------------------------------------------------------------------
// Code page 437 character -> Unicode code point.
char32_t Cp437ToUnicode(uint8_t c);
std::string Cp437ToUtf8(std::string_view cp437);
// UTF-8 -> code page 437; characters without a code page 437 form become '?', bytes
// that are not UTF-8 are kept as they are.
std::string Utf8ToCp437(std::string_view utf8);
void AppendUtf8(std::string& out, char32_t c);
