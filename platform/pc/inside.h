// platform/pc/inside.h -- what the platform's own files share with each other and with the
// platform's tests. Programs never include this header: it is the inside of the machine.
//
// Sections: [Settings] [Start and end] [Clock and delivery] [Headless machine]
//           [Recording and replay] [Window machine] [Game pads] [Video] [Mouse] [Console]
//           [Files] [Text encoding]
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/runtime.h"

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

// Parses the environment into a settings record; false and a message on a bad value.
bool ParseSettings(bool programDefaults, PlatformSettings& settings, std::string& error);

// Files the settings name. Each is opened without blocking and read whole before the
// program starts, up to its cap; anything but a regular file (a pipe too, where pipeAllowed)
// is refused at once, so a FIFO never hangs the start and a device never fills memory.
constexpr uint64_t ScriptFileCap = 64ull << 20;      // VW_SCRIPT: 64 MiB (hours of a record)
constexpr uint64_t PadMappingFileCap = 64ull << 10;  // VW_PAD_MAPPING and gamepad.ini: 64 KiB
enum class SettingFileStatus : uint8_t { Read, Missing, Refused };
// Reads the file at path into text. Missing: it does not exist (why says so). Refused:
// why says what it is instead, or what failed.
SettingFileStatus ReadSettingFile(const std::string& path, uint64_t cap, bool pipeAllowed, std::string& text,
                                  std::string& why);
// What a record (VW_RECORD) may be written over: nothing, or a regular file. Anything
// else (a directory, a FIFO, a device) is refused with why.
bool RecordTargetAllowed(const std::string& path, std::string& why);

// "HH:MM:SS.CC" (seconds and hundredths optional) as hundredths since midnight.
bool ParseTimeOfDay(std::string_view text, uint32_t& hundredths);

// VW_FRAME_TICKS: "N", "A,B,C" or "MIN-MAX" with an optional "@SEED"; false on anything else.
bool ParseFrameTicks(std::string_view text, PlatformSettings& settings);
// A local time of the host as hundredths of a second since midnight: the hundredths are
// the nanoseconds cut down, never rounded up into the next second.
uint32_t HundredthsSinceMidnight(int hours, int minutes, int seconds, long nanoseconds);
// The host's local time of day now, with its hundredths (the window machine's clock).
uint32_t HostTimeOfDay();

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

// At console calls: with break checking on and a break pending, writes "^C" and a
// line end and ends the program with exit code 255.
void CheckBreak();

// Writes a line to standard error at once (platform messages, never through the console).
void PlatformMessage(std::string_view text);

// Bytes allocated and not released; for tests.
uint64_t AllocatedBytes();

//-----------------------------------------------------------------------------
// [Clock and delivery]
//-----------------------------------------------------------------------------
constexpr uint32_t PitClockHz = 1193180;
constexpr uint32_t ClocksPerTick = 4971;   // one tick of 1/240 s as the game's timer has it

// Frame: a record's "the program showed a frame here". Delivery stops in front of it;
// only the frame copy of a replay takes it (FirstFrameMarker, RemoveFirstFrameMarker).
enum class EventKind : uint8_t { KeyboardByte, Mouse, Capture, Close, Pad, Frame, Wheel };

// What a script does with one of its virtual game pads.
enum class PadAction : uint8_t { Plug, Unplug, Down, Up, Axis };

// How a keyboard byte takes part in the typematic repeat of the keyboard.
enum class Typematic : uint8_t {
    None,      // a raw byte
    Press,     // the make code of a key going down: it starts repeating after a delay
    Release,   // the break code of a key coming up: its repeat stops
    Repeat,    // a repeated make code (or its prefix), dropped if the repeat has stopped
};

// MachineEvent.byte of a Capture event that writes the HD picture (capture-hd).
constexpr uint8_t HdCapture = 1;

struct MachineEvent {
    uint64_t due;          // machine clock (PIT clocks) at which it falls due
    EventKind kind;
    uint8_t byte;          // KeyboardByte; Capture: HdCapture for capture-hd, else 0
    uint8_t prefix;        // KeyboardByte Press/Release/Repeat: 0xE0 for a grey key, else 0
    Typematic typematic;   // KeyboardByte
    uint32_t repeatSerial; // Repeat: the repeat it belongs to
    uint16_t x, y, buttons;  // Mouse: driver coordinates (x on the 640 scale)
    std::string path;      // Capture
    PadAction padAction;   // Pad: what happens to the script's pad number pad
    uint8_t pad;           // Pad: 1..ScriptPads
    uint8_t padPart;       // Pad Down/Up: the button (PadControl order); Axis: the axis (PadAxis order)
    int32_t padValue;      // Pad Axis: sticks -32768..32767, triggers 0..32767
    int16_t wheelX, wheelY;  // Wheel: notches to the right and away from the user (negative: left, towards)
};

// The machine clock in PIT input clocks since the machine started.
uint64_t MachineClock();

// Queues an event; events with the same due time keep the order they were queued in.
void QueueEvent(const MachineEvent& event);

// Delivers every interrupt and event due at clock now, in time order; nothing while
// interrupts are disabled or while a delivery is already running. Returns how many
// things were delivered.
int DeliverDue(uint64_t now);

// The earliest timer tick or queued event due strictly after clock now (UINT64_MAX
// when there is none).
uint64_t NextDueAfter(uint64_t now);

// Where a wait from clock now ends, on both machines: at the next thing due when that
// comes before the next tick boundary (a timer faster than 240 Hz), else at the first
// tick boundary at or after it, so that a slow timer's ticks and all input are taken on
// tick boundaries and no empty boundary wakes the program.
uint64_t WaitEnd(uint64_t now);

// The machine clock of the last timer programming: ticks fall due every divisor
// (TimerDivisorInUse) clocks after it.
uint64_t TimerProgrammedAt();

bool DeliveryRunning();
int InterruptsDisabledCount();

// The clock of the last DeliverDue call: what the program has been given up to.
uint64_t LastDeliveryClock();

// The time the program sees in the time of day and the timer's programming: the headless
// clock, or on the window machine the clock of the last delivery (which moves as the
// headless clock does, at waits and frame copies; so a replay sees the same).
uint64_t ProgramClock();

// The first frame marker still queued: false when none is.
bool FirstFrameMarker(uint64_t& due);
void RemoveFirstFrameMarker();

// Removes and delivers a close event at the head of the queue that is due (a replay's
// close is seen where the recorded run saw it, even between safe points).
void TakeDueClose();

// Sets CloseRequested, for the given reason.
void RequestClose(CloseReason reason);

// The window's close button: a close event, due where input falls due.
void InjectCloseEvent();

// Back to the state at start: vectors, divisor, counters, queue, BIOS data. For tests.
void MachineResetForTests();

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

// Writes the picture the user sees: a PNG in mode 13h, the text screen in text mode.
bool CaptureScreen(const std::string& path, std::string& error);

// The ticks the next frame copy costs: VW_FRAME_TICKS, its list in turn or a draw from its
// range.
uint32_t NextFrameCost();

// Typematic timing of the keyboard in ticks.
constexpr uint32_t TypematicDelayTicks = 120;
constexpr uint32_t TypematicRepeatTicks = 24;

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
void RecordClose(uint64_t clock);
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

//-----------------------------------------------------------------------------
// [Window machine]
//-----------------------------------------------------------------------------
uint64_t WindowClock();
void WindowSafePoint();
void WindowWait();
void WindowShowFrame();
void WindowVideoModeChanged(uint8_t mode);
void WindowShutdown();
void WindowMouseDriverReset();
void WindowTitleChanged();   // shows ProgramWindowTitle() (or the machine's own) on the window
// A child program runs (true; the window is hidden) or has ended (false; the window is shown
// again as it was, and the input that came for it meanwhile is dropped).
void WindowChildRunning(bool running);

// Where the 320 x 200 frame goes in an output of this many real pixels.
struct FramePlacement {
    int x, y, width, height;
};
FramePlacement PlaceFrame(int outputWidth, int outputHeight, ScaleMode scale);

// The mouse driver position of a point of the output (real pixels), clamped to the frame.
void PointerToDriver(int px, int py, const FramePlacement& frame, uint16_t& x640, uint16_t& y);

// A key of the window system (an SDL scancode, which is the USB usage number) going down
// or up, as the window's events give it; and the window losing the focus.
void WindowKeyEvent(int scancode, bool down, bool repeat, bool alt);
void WindowFocusLost();

//-----------------------------------------------------------------------------
// [Game pads] -- SDL's game controllers as one more keyboard (gamepad.cpp; the mapping and
// the keys held are in padkeys.h)
//-----------------------------------------------------------------------------
union SDL_Event;

// Virtual pads a script can plug in, numbered 1..ScriptPads.
constexpr int ScriptPads = 8;

// Reads the mapping (LoadPadMapping, which ends the program on a bad file) and starts
// SDL's game controller interface, once; the pads plugged in already then arrive. The
// window machine takes every pad; the headless machine only a script's virtual pads, so
// that its runs stay repeatable. Without the interface a line on standard error says so
// and the program carries on without pads.
void GamepadsStart();

// Lets SDL look at the pads and turns what happened into keys, now.
void GamepadsPoll();

// One of SDL's events: controllers coming and going, buttons and axes. Others are ignored.
void GamepadEvent(const SDL_Event& event);

// A script's pad event: plugs in, unplugs or moves one of its virtual pads (SDL's virtual
// joysticks, which reach the program through the same game controller interface as real
// pads), then polls.
void GamepadScriptAction(const MachineEvent& event);

// Closes the pads and SDL's game controller interface.
void GamepadsShutdown();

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
// Writes the HD picture as an indexed PNG with the DAC's colours; in text mode the text
// screen, as CaptureScreen. false with a reason when the HD view shows nothing.
bool CaptureHdScreen(const std::string& path, std::string& error);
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
