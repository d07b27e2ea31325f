// platform/pc/delivery.h -- the machine's clock and the delivery of interrupts at safe
// points (machine.cpp), as the PC's services and the machines ask them. The services of
// the PC (files, console, video memory, the mouse driver, programs, sound) include this
// rather than the machines' own headers: machine.cpp stands between them and the machine
// that runs.
//
// The calls into the machine below are the design, not a shortcut: a platform call is a
// safe point, so the frame copy, a wait, and the file and console calls deliver the
// interrupts due inside them (ServiceInterrupts, machine.h), and the handlers they run are
// the program's own. Programs never include this header.
#pragma once
#include <cstdint>
#include <string>

// The two calls of machine.h that the services make (declared there for the programs; the
// same declarations again here, so that a service needs only this header).
void ServiceInterrupts();
bool HeadlessMachine();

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

// Typematic timing of the keyboard in ticks.
constexpr uint32_t TypematicDelayTicks = 120;
constexpr uint32_t TypematicRepeatTicks = 24;

// How a keyboard byte takes part in the typematic repeat of the keyboard.
enum class Typematic : uint8_t {
    None,      // a raw byte
    Press,     // the make code of a key going down: it starts repeating after a delay
    Release,   // the break code of a key coming up: its repeat stops
    Repeat,    // a repeated make code (or its prefix), dropped if the repeat has stopped
};

// Virtual pads a script can plug in, numbered 1..ScriptPads.
constexpr int ScriptPads = 8;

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

// Sets CloseRequested, for the given reason (CloseReason is machine.h's).
enum class CloseReason : uint8_t;
void RequestClose(CloseReason reason);

// The window's close button: a close event, due where input falls due.
void InjectCloseEvent();

// Back to the state at start: vectors, divisor, counters, queue, BIOS data. For tests.
void MachineResetForTests();

//-----------------------------------------------------------------------------
// [The machine that runs] -- what the PC's services ask of it, through machine.cpp
//-----------------------------------------------------------------------------
// The frame copy of ShowFrame on the machine: the headless machine's virtual clock moves
// by the frame's cost, the window machine presents it.
void MachineShowFrame();
// The video mode changed (the window opens in mode 13h and closes in text mode).
void MachineVideoModeChanged(uint8_t mode);
// The program's window title changed.
void MachineTitleChanged();
// The mouse driver was reset (the window hides the host's pointer).
void MachineMouseDriverReset();
// A child program runs (true) or has ended (false).
void MachineChildRunning(bool running);
// The window machine's audio device, which pulls the mix (host/mixer.h) from its own thread:
// opened (false and a message where there is none), locked while the voices change, closed.
bool MachineOpenAudio();
void MachineLockAudio();
void MachineUnlockAudio();
void MachineCloseAudio();
