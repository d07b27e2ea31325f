// platform/pc/machine.cpp -- the parts of our PC that both machines share: the vector table
// with the BIOS handlers, the timer chip, the keyboard data port, the BIOS data area, the
// event queue and the delivery of interrupts at safe points.
//
// Delivery model: the machine clock counts PIT input clocks (1193180 per second). Timer
// interrupts fall due at every multiple of the programmed divisor counted from the last
// programming; keyboard bytes, mouse reports and script actions are queued with the clock
// at which they fall due. At a safe point everything due is delivered in time order (a
// timer tick before an event due at the same clock), one handler call per tick and per
// byte, never nested, and nothing while interrupts are disabled. A replay's frame marker
// stops delivery until the frame copy it stands for takes it.
//
// Program time: the machine clock as far as delivery has gone (LastDeliveryClock). It
// moves only at waits and frame copies, on both machines; the timer's programming and
// the time of day count from it, and the window machine's inputs fall due on tick
// boundaries, so a run recorded anywhere replays on the headless machine alike.
//
// Sections: [State] [BIOS handlers] [Vectors and ports] [Queue and delivery]
//           [Safe points] [The machine that runs] [Time of day] [Start and end]
#include "platform/pc/machine.h"

#include <time.h>

#include <cassert>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>

#include "platform/headless/inside.h"
#include "platform/host/inside.h"
#include "platform/host/mixer.h"
#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/record.h"
#include "platform/pc/settings.h"
#include "platform/window/inside.h"

//-----------------------------------------------------------------------------
// [State]
//-----------------------------------------------------------------------------
namespace {
void BiosTimerHandler();
void BiosKeyboardHandler();

InterruptHandler vectors[256];      // the interrupt vector table (8 and 9 filled at start)
bool vectorsReady;                  // vectors holds the BIOS defaults
int disabledCount;                  // CLI nesting: deliveries wait while above 0
bool delivering;                    // a handler is being called: no nested delivery
uint32_t timerDivisor = 65536;      // PIT channel 0 divisor in use, 1..65536
uint64_t programmedAt;              // machine clock of the last PIT programming
uint64_t ticksDelivered;            // timer interrupts delivered since that programming
uint32_t programmings;              // PIT programmings, for tests
uint32_t acknowledgements;          // end-of-interrupt writes, for tests
uint8_t keyboardData;               // port 60h: the byte of the current keyboard interrupt
uint8_t biosData[256];              // the BIOS data area at 0040:0000
bool biosDataReady;                 // biosData has its start values
bool keyboardPrefixSeen;            // the BIOS handler's last byte was 0xE0
std::deque<MachineEvent> events;    // queued events in due order
uint8_t repeatingCode;              // make code the keyboard repeats, 0 for none
uint8_t repeatingPrefix;            // and its prefix byte (0xE0 or 0)
uint32_t repeatSerial;              // number of the current repeat; older Repeat bytes are dropped
bool closeRequested;                // close button, tick limit or script "close"
CloseReason closeReason;            // what asked for the close (None while none is asked)
bool machineStarted;                // MachineStart ran (programs) or a lazy start (tests)
uint32_t startHundredths;           // the time of day at clock 0, hundredths since midnight
uint64_t lastDeliveryClock;         // the clock of the last DeliverDue call
bool signalCloseSeen;               // a SIGINT/SIGTERM close has been passed on as a close

constexpr uint32_t TicksPerDay = 0x1800B0;   // BIOS ticks from midnight to midnight

void PrepareVectors() {
    if (vectorsReady) return;
    vectorsReady = true;
    vectors[TimerInterrupt] = BiosTimerHandler;
    vectors[KeyboardInterrupt] = BiosKeyboardHandler;
}

uint32_t ReadBios32(int offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | biosData[offset + i];
    return v;
}

void WriteBios32(int offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) biosData[offset + i] = uint8_t(v >> (8 * i));
}

void PrepareBiosData() {
    if (biosDataReady) return;
    biosDataReady = true;
    memset(biosData, 0, sizeof biosData);
    // The tick count since midnight that goes with the machine's time of day.
    const uint64_t ticks = uint64_t(startHundredths) * PitClockHz / (65536ull * 100);
    WriteBios32(0x6C, uint32_t(ticks % TicksPerDay));
}

//-----------------------------------------------------------------------------
// [BIOS handlers]
//-----------------------------------------------------------------------------
// Vector 8 at start: the BIOS time of day.
void BiosTimerHandler() {
    PrepareBiosData();
    uint32_t ticks = ReadBios32(0x6C) + 1;
    if (ticks >= TicksPerDay) {
        ticks = 0;
        biosData[0x70] = 1;   // midnight passed
    }
    WriteBios32(0x6C, ticks);
    AcknowledgeInterrupt();
}

// Shift-state bits of 0040:0017 by make code, and of 0040:0018 for the left-hand keys.
struct ShiftKey {
    uint8_t code;
    uint8_t held17;     // bit held in 0040:0017 while the key is down
    uint8_t held18;     // bit held in 0040:0018 while the key is down (left keys only)
    uint8_t toggle17;   // lock bit of 0040:0017 flipped on each press
};
constexpr ShiftKey ShiftKeys[] = {
    {0x36, 0x01, 0x00, 0x00},   // right Shift
    {0x2A, 0x02, 0x00, 0x00},   // left Shift
    {0x1D, 0x04, 0x01, 0x00},   // Ctrl (left without prefix)
    {0x38, 0x08, 0x02, 0x00},   // Alt (left without prefix)
    {0x46, 0x00, 0x10, 0x10},   // Scroll Lock
    {0x45, 0x00, 0x20, 0x20},   // Num Lock
    {0x3A, 0x00, 0x40, 0x40},   // Caps Lock
    {0x52, 0x00, 0x80, 0x80},   // Insert
};
static_assert(sizeof ShiftKeys / sizeof ShiftKeys[0] == 8, "the eight shift and lock keys");

// Vector 9 at start: keeps the shift bytes of the BIOS data area.
void BiosKeyboardHandler() {
    PrepareBiosData();
    const uint8_t b = ReadKeyboardData();
    if (b == 0xE0 || b == 0xE1) {
        keyboardPrefixSeen = true;
        AcknowledgeInterrupt();
        return;
    }
    const bool extended = keyboardPrefixSeen;
    keyboardPrefixSeen = false;
    const bool released = (b & 0x80) != 0;
    const uint8_t code = b & 0x7F;
    for (const ShiftKey& key : ShiftKeys) {
        if (key.code != code) continue;
        if (key.code == 0x2A && extended) break;   // the fake shifts of the grey keys
        uint8_t& s17 = biosData[0x17];
        uint8_t& s18 = biosData[0x18];
        if (key.toggle17 != 0) {
            if (!released && (s18 & key.held18) == 0) s17 ^= key.toggle17;
            s18 = released ? uint8_t(s18 & ~key.held18) : uint8_t(s18 | key.held18);
        } else {
            s17 = released ? uint8_t(s17 & ~key.held17) : uint8_t(s17 | key.held17);
            if (!extended && key.held18 != 0)
                s18 = released ? uint8_t(s18 & ~key.held18) : uint8_t(s18 | key.held18);
        }
        break;
    }
    AcknowledgeInterrupt();
}
}  // namespace

//-----------------------------------------------------------------------------
// [Vectors and ports]
//-----------------------------------------------------------------------------
InterruptHandler GetInterruptVector(uint8_t number) {
    PrepareVectors();
    return vectors[number];
}

void SetInterruptVector(uint8_t number, InterruptHandler handler) {
    PrepareVectors();
    vectors[number] = handler;
}

void DisableInterrupts() {
    ++disabledCount;
}

void EnableInterrupts() {
    assert(disabledCount > 0 && "EnableInterrupts without DisableInterrupts");
    if (disabledCount > 0) --disabledCount;
}

int InterruptsDisabledCount() {
    return disabledCount;
}

bool DeliveryRunning() {
    return delivering;
}

void SetTimerDivisor(uint16_t divisor) {
    // The count restarts with the new divisor: the next tick is one full period away,
    // counted from the time the program has seen.
    programmedAt = ProgramClock();
    ticksDelivered = 0;
    timerDivisor = divisor == 0 ? 65536u : divisor;
    ++programmings;
}

uint32_t TimerDivisorInUse() {
    return timerDivisor;
}

uint64_t TimerProgrammedAt() {
    return programmedAt;
}

uint32_t TimerProgrammings() {
    return programmings;
}

void AcknowledgeInterrupt() {
    ++acknowledgements;
}

uint32_t AcknowledgeCount() {
    return acknowledgements;
}

uint8_t ReadKeyboardData() {
    return keyboardData;
}

uint8_t* BiosDataArea() {
    PrepareBiosData();
    return biosData;
}

uint32_t BiosTickCount() {
    PrepareBiosData();
    return ReadBios32(0x6C);
}

//-----------------------------------------------------------------------------
// [Queue and delivery]
//-----------------------------------------------------------------------------
void QueueEvent(const MachineEvent& event) {
    auto at = events.end();
    while (at != events.begin() && (at - 1)->due > event.due) --at;
    events.insert(at, event);
}

uint64_t WaitEnd(uint64_t now) {
    const uint64_t next = NextDueAfter(now);
    const uint64_t boundary = (now / ClocksPerTick + 1) * ClocksPerTick;
    if (next <= boundary || next == UINT64_MAX) return next;
    return (next + ClocksPerTick - 1) / ClocksPerTick * ClocksPerTick;
}

uint64_t NextDueAfter(uint64_t now) {
    uint64_t next = UINT64_MAX;
    const uint64_t timerDue = programmedAt + (ticksDelivered + 1) * timerDivisor;
    if (timerDue > now) next = timerDue;
    for (const MachineEvent& e : events) {
        if (e.due > now) {
            if (e.due < next) next = e.due;
            break;
        }
    }
    return next;
}

// The cause a script's or a record's close event gives: the window's, unless it says
// "host" or "limit".
CloseReason ScriptCloseReason(const MachineEvent& e) {
    return e.byte == uint8_t(CloseReason::Host) || e.byte == uint8_t(CloseReason::TickLimit) ? CloseReason(e.byte)
                                                                                               : CloseReason::Window;
}

namespace {
void DeliverEvent(const MachineEvent& e) {
    switch (e.kind) {
    case EventKind::KeyboardByte:
        if (e.typematic == Typematic::Repeat && e.repeatSerial != repeatSerial) break;
        RecordKeyboardByte(e.due, e.byte);
        if (e.typematic == Typematic::Press || (e.typematic == Typematic::Repeat && e.byte != 0xE0)) {
            // Only the key pressed last repeats, as on a PC keyboard.
            const uint32_t delay = e.typematic == Typematic::Press ? TypematicDelayTicks : TypematicRepeatTicks;
            if (e.typematic == Typematic::Press) ++repeatSerial;
            repeatingCode = e.byte;
            repeatingPrefix = e.prefix;
            MachineEvent next{};
            next.due = e.due + uint64_t(delay) * ClocksPerTick;
            next.kind = EventKind::KeyboardByte;
            next.typematic = Typematic::Repeat;
            next.prefix = e.prefix;
            next.repeatSerial = repeatSerial;
            if (e.prefix != 0) {
                next.byte = e.prefix;
                QueueEvent(next);
            }
            next.byte = e.byte;
            QueueEvent(next);
        } else if (e.typematic == Typematic::Release && repeatingCode == (e.byte & 0x7F) &&
                   repeatingPrefix == e.prefix) {
            repeatingCode = 0;
            ++repeatSerial;
        }
        keyboardData = e.byte;
        GetInterruptVector(KeyboardInterrupt)();
        break;
    case EventKind::Mouse:
        RecordMouse(e.due, e.x, e.y, e.buttons);
        MouseDeliver(e.x, e.y, e.buttons);
        break;
    case EventKind::Wheel:
        RecordWheel(e.due, e.wheelX, e.wheelY);
        MouseDeliverWheel(e.wheelX, e.wheelY);
        break;
    case EventKind::Capture: {
        std::string error, path;
        if (e.byte == HdCapture) {
            RecordCaptureHd(e.due, e.path);
            if (!CapturePath(e.path, path, error) || !CaptureHdScreen(path, error))
                PlatformMessage("capture-hd " + e.path + ": " + error);
        } else {
            RecordCapture(e.due, e.path);
            if (!CapturePath(e.path, path, error) || !CaptureScreen(path, error))
                PlatformMessage("capture " + e.path + ": " + error);
        }
        break;
    }
    case EventKind::Close: {
        const CloseReason reason = ScriptCloseReason(e);
        if (!closeRequested) RecordClose(e.due, reason);
        closeRequested = true;
        if (closeReason < reason) closeReason = reason;
        break;
    }
    case EventKind::Pad:
        GamepadScriptAction(e);
        break;
    case EventKind::Frame:
        break;   // taken by the frame copy of a replay, never delivered
    }
}

// A Ctrl+C, SIGTERM or SIGHUP becomes a close of the machine where it is first seen, so that a
// record holds it.
void PassOnSignalClose() {
    if (signalCloseSeen || !SignalCloseRequested()) return;
    signalCloseSeen = true;
    TakeSignalClose();
    RequestClose(CloseReason::Host);
}
}  // namespace

int DeliverDue(uint64_t now) {
    if (now > lastDeliveryClock) lastDeliveryClock = now;
    PassOnSignalClose();
    if (disabledCount > 0 || delivering) return 0;
    PrepareVectors();
    delivering = true;
    int delivered = 0;
    while (disabledCount == 0) {
        const uint64_t timerDue = programmedAt + (ticksDelivered + 1) * timerDivisor;
        const uint64_t eventDue = events.empty() ? UINT64_MAX : events.front().due;
        if (timerDue <= now && timerDue <= eventDue) {
            ++ticksDelivered;
            ++delivered;
            GetInterruptVector(TimerInterrupt)();
        } else if (eventDue <= now) {
            if (events.front().kind == EventKind::Frame) break;   // the frame copy takes it
            const MachineEvent e = events.front();
            events.pop_front();
            ++delivered;
            DeliverEvent(e);
        } else {
            break;
        }
    }
    delivering = false;
    RecordDeliveryEnd();
    return delivered;
}

uint64_t LastDeliveryClock() {
    return lastDeliveryClock;
}

bool FirstFrameMarker(uint64_t& due) {
    for (const MachineEvent& e : events) {
        if (e.kind == EventKind::Frame) {
            due = e.due;
            return true;
        }
    }
    return false;
}

void RemoveFirstFrameMarker() {
    for (auto at = events.begin(); at != events.end(); ++at) {
        if (at->kind == EventKind::Frame) {
            events.erase(at);
            return;
        }
    }
}

void TakeDueClose() {
    if (events.empty() || events.front().kind != EventKind::Close) return;
    if (events.front().due > ProgramClock()) return;
    const CloseReason reason = ScriptCloseReason(events.front());
    events.pop_front();
    RequestClose(reason);
}

namespace {
// When an input arriving now falls due: at once on the headless machine; on the window
// machine at the next tick boundary, where its program time moves.
uint64_t InputDue() {
    const uint64_t now = MachineClock();
    if (HeadlessMachine()) return now;
    return (now + ClocksPerTick - 1) / ClocksPerTick * ClocksPerTick;
}
}  // namespace

void RequestClose(CloseReason reason) {
    if (!closeRequested) RecordClose(ProgramClock(), reason);
    closeRequested = true;
    if (closeReason < reason) closeReason = reason;
}

CloseReason CloseRequestReason() {
    CloseRequested();   // a signal not yet passed on counts
    return closeRequested ? closeReason : CloseReason::None;
}

bool WithdrawWindowClose() {
    if (!CloseRequested() || closeReason != CloseReason::Window) return false;
    closeRequested = false;
    closeReason = CloseReason::None;
    return true;
}

void InjectCloseEvent() {
    MachineEvent e{};
    e.due = InputDue();
    e.kind = EventKind::Close;
    QueueEvent(e);
}

bool CloseRequested() {
    PassOnSignalClose();
    if (!closeRequested && Replaying()) TakeDueClose();
    return closeRequested;
}

void InjectKeyboardBytes(const uint8_t* bytes, int count) {
    const uint64_t now = InputDue();
    for (int i = 0; i < count; ++i) {
        MachineEvent e{};
        e.due = now;
        e.kind = EventKind::KeyboardByte;
        e.byte = bytes[i];
        QueueEvent(e);
    }
}

void InjectMouseEvent(uint16_t x640, uint16_t y, uint16_t buttons) {
    MachineEvent e{};
    e.due = InputDue();
    e.kind = EventKind::Mouse;
    e.x = x640;
    e.y = y;
    e.buttons = buttons;
    QueueEvent(e);
}

void InjectWheelEvent(int16_t dx, int16_t dy) {
    MachineEvent e{};
    e.due = InputDue();
    e.kind = EventKind::Wheel;
    e.wheelX = dx;
    e.wheelY = dy;
    QueueEvent(e);
}

//-----------------------------------------------------------------------------
// [Safe points]
//-----------------------------------------------------------------------------
namespace {
void LazyStart() {
    if (!machineStarted) MachineStart();
}
}  // namespace

bool HeadlessMachine() {
    return Settings().machine == MachineKind::Headless;
}

uint64_t MachineClock() {
    LazyStart();
    return HeadlessMachine() ? HeadlessClock() : WindowClock();
}

uint64_t MachineTicks() {
    return MachineClock() / ClocksPerTick;
}

uint64_t ProgramClock() {
    LazyStart();
    return HeadlessMachine() ? HeadlessClock() : lastDeliveryClock;
}

void ServiceInterrupts() {
    LazyStart();
    if (HeadlessMachine()) {
        DeliverDue(MachineClock());
    } else {
        WindowSafePoint();
    }
}

void WaitForInterrupt() {
    LazyStart();
    // A mouse report held for the program until it had looked at the buttons is an
    // interrupt that has come.
    if (!MouseDriverWaitBegins()) {
        if (HeadlessMachine()) {
            HeadlessWait();
        } else {
            WindowWait();
        }
    }
    MouseDriverWaitEnds();
}

//-----------------------------------------------------------------------------
// [The machine that runs] -- the PC's services reach the machine only through these
//-----------------------------------------------------------------------------
void MachineShowFrame() {
    if (HeadlessMachine()) {
        HeadlessShowFrame();
    } else {
        WindowShowFrame();
    }
}

void MachineVideoModeChanged(uint8_t mode) {
    if (!HeadlessMachine()) WindowVideoModeChanged(mode);
}

void MachineTitleChanged() {
    if (!HeadlessMachine()) WindowTitleChanged();
}

void MachineMouseDriverReset() {
    if (!HeadlessMachine()) WindowMouseDriverReset();
}

void MachineChildRunning(bool running) {
    if (!HeadlessMachine()) WindowChildRunning(running);
}

bool MachineOpenAudio() {
    return !HeadlessMachine() && WindowAudioOpen();
}

void MachineLockAudio() {
    if (!HeadlessMachine()) WindowAudioLock();
}

void MachineUnlockAudio() {
    if (!HeadlessMachine()) WindowAudioUnlock();
}

void MachineCloseAudio() {
    if (!HeadlessMachine()) WindowAudioClose();
}

//-----------------------------------------------------------------------------
// [Time of day]
//-----------------------------------------------------------------------------
TimeOfDay GetTimeOfDay() {
    LazyStart();
    const uint64_t elapsed = ProgramClock() * 100 / PitClockHz;
    const uint32_t t = uint32_t((startHundredths + elapsed) % (24ull * 60 * 60 * 100));
    TimeOfDay time{};
    time.hundredths = uint8_t(t % 100);
    time.seconds = uint8_t(t / 100 % 60);
    time.minutes = uint8_t(t / 6000 % 60);
    time.hours = uint8_t(t / 360000);
    return time;
}

uint32_t HundredthsSinceMidnight(int hours, int minutes, int seconds, long nanoseconds) {
    // A leap second (60) is still the last second of its minute.
    if (seconds > 59) seconds = 59;
    return uint32_t(((hours * 60 + minutes) * 60 + seconds) * 100) + uint32_t(nanoseconds / 10000000);
}

uint32_t HostTimeOfDay() {
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    return HundredthsSinceMidnight(local.tm_hour, local.tm_min, local.tm_sec, now.tv_nsec);
}

//-----------------------------------------------------------------------------
// [Start and end]
//-----------------------------------------------------------------------------
void MachineStart() {
    if (machineStarted) return;
    machineStarted = true;
    const PlatformSettings& s = Settings();
    startHundredths = s.startHundredths;
    if (!s.timeSet && s.machine == MachineKind::Window) startHundredths = HostTimeOfDay();
    if (!s.scriptPath.empty()) {
        std::string text;   // read once: a pipe gives its text only once
        LoadScriptFile(s.scriptPath, text);
        uint64_t due = 0;
        SetReplaying(FirstFrameMarker(due));
        ReplayStart(s.scriptPath, text, startHundredths);
    }
    PrepareVectors();
    PrepareBiosData();
    if (!s.recordPath.empty()) RecordStart(startHundredths);
}

void MachineShutdown() {
    SoundShutdown();
    GamepadsShutdown();
    RecordFinish();
    if (!HeadlessMachine()) WindowShutdown();
}

void MachineResetForTests() {
    machineStarted = true;
    vectorsReady = false;
    PrepareVectors();
    disabledCount = 0;
    delivering = false;
    HeadlessSetClock(0);
    timerDivisor = 65536;
    programmedAt = 0;
    ticksDelivered = 0;
    programmings = 0;
    acknowledgements = 0;
    keyboardData = 0;
    biosDataReady = false;
    keyboardPrefixSeen = false;
    events.clear();
    repeatingCode = 0;
    repeatingPrefix = 0;
    ++repeatSerial;
    closeRequested = false;
    closeReason = CloseReason::None;
    signalCloseSeen = false;
    lastDeliveryClock = 0;
    SetReplaying(false);
    startHundredths = Settings().startHundredths;
    PrepareBiosData();
}
