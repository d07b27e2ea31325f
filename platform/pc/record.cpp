// platform/pc/record.cpp -- records of runs (VW_RECORD) and their replay (VW_SCRIPT).
//
// A record is an input script the headless machine replays. It opens with comment lines
// that say what shapes the run:
//   # Vektorwhirl record: replay with VW_MACHINE=headless VW_SCRIPT=<this file>
//   # program: VEKTRO 1 -R
//   # time: 09:30:15.42
//   # machine: window
//   # mouse: present
// then one line per thing delivered to the program, at its tick (1/240 s) and in the order
// it was delivered: "bytes" for the keyboard controller's bytes (those of one delivery and
// one tick on one line), "mouse" and "wheel" for the mouse driver's reports, "capture" for the
// script's pictures, "close", and "frame" where a frame copy to the screen ended. Ticks
// never go backwards in the file, so the script's rule (same tick: file order) keeps the
// order of delivery.
//
// The file is written line by line as the run goes, with one write per line: a run that
// is killed leaves every whole line it recorded. A new name is written directly; an
// existing regular file is only replaced at the end, by renaming a complete new file over
// it (a killed run leaves the old file and the new lines beside it, "FILE.XXXXXX").
// Anything else of that name (a directory, a FIFO, a device) is refused before the run.
//
// Replay: the frame lines of a script pace the frame copies (headless.cpp, window.cpp);
// the header's time of day is the machine's unless VW_TIME is set.
//
// Sections: [State] [Writing] [Recording] [Header] [Replay]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/host/inside.h"
#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/record.h"
#include "platform/pc/runtime.h"
#include "platform/pc/settings.h"

//-----------------------------------------------------------------------------
// [State]
//-----------------------------------------------------------------------------
namespace {
int recordFd = -1;            // the record being written, -1 when none
std::string recordPath;       // VW_RECORD as given
std::string writingPath;      // the file written: recordPath, or a new file beside it
bool replacing;               // writingPath is renamed over recordPath at the end
uint64_t lastTick;            // the tick of the last line written
std::string pendingBytes;     // keyboard bytes of the current delivery, not yet written
uint64_t pendingTick;         // their tick
bool replaying;               // the script holds frame lines
uint64_t framesShown;         // frame lines of the script used so far
std::string replayPath;       // the script, for messages
}  // namespace

//-----------------------------------------------------------------------------
// [Writing]
//-----------------------------------------------------------------------------
namespace {
void StopRecording(const std::string& why) {
    PlatformMessage("VW_RECORD " + recordPath + ": " + why + "; recording stopped");
    if (recordFd >= 0) close(recordFd);
    recordFd = -1;
}

void WriteLine(const std::string& line) {
    if (recordFd < 0) return;
    const std::string text = line + "\n";
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(recordFd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            StopRecording(std::string("cannot write ") + writingPath + ": " + strerror(n < 0 ? errno : ENOSPC));
            return;
        }
        p += n;
        left -= size_t(n);
    }
}

// The tick a line is written at: never before the one written last.
uint64_t LineTick(uint64_t clock) {
    const uint64_t tick = clock / ClocksPerTick;
    if (tick > lastTick) lastTick = tick;
    return lastTick;
}

void FlushBytes() {
    if (pendingBytes.empty()) return;
    WriteLine(std::to_string(pendingTick) + " bytes" + pendingBytes);
    pendingBytes.clear();
}

void WriteEvent(uint64_t clock, const std::string& what) {
    if (recordFd < 0) return;
    FlushBytes();
    WriteLine(std::to_string(LineTick(clock)) + " " + what);
}

std::string TimeText(uint32_t hundredths) {
    char text[16];
    snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", hundredths / 360000, hundredths / 6000 % 60,
             hundredths / 100 % 60, hundredths % 100);
    return text;
}

// The program's name and its arguments as one line of UTF-8.
std::string ProgramLine() {
    std::string program = ParamStr(0);
    if (const size_t slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);
    for (int i = 1; i <= ParamCount(); ++i) {
        std::string argument = Cp437ToUtf8(ParamStr(i));
        for (char& c : argument)
            if (uint8_t(c) < 32) c = '?';
        if (argument.empty() || argument.find_first_of(" \"") != std::string::npos) argument = "\"" + argument + "\"";
        program += " " + argument;
    }
    return program;
}

std::string MouseText() {
    return Settings().mouseAbsent ? "none" : "present";
}
}  // namespace

//-----------------------------------------------------------------------------
// [Recording]
//-----------------------------------------------------------------------------
std::string RecordHeaderText(uint32_t startHundredths) {
    return "# Vektorwhirl record: replay with VW_MACHINE=headless VW_SCRIPT=<this file>\n"
           "# program: " + ProgramLine() + "\n"
           "# time: " + TimeText(startHundredths) + "\n"
           "# machine: " + std::string(HeadlessMachine() ? "headless" : "window") + "\n"
           "# mouse: " + MouseText();
}

void RecordStart(uint32_t startHundredths) {
    if (recordFd >= 0) return;
    recordPath = Settings().recordPath;
    writingPath = recordPath;
    replacing = false;
    lastTick = 0;
    pendingBytes.clear();
    // Only a regular file is replaced at the end: anything else is refused before the run.
    if (std::string why; !RecordTargetAllowed(recordPath, why)) {
        PlatformMessage("VW_RECORD " + recordPath + ": " + why);
        Halt(2);
    }
    recordFd = open(recordPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (recordFd < 0 && errno == EEXIST) {
        // The old record stays until the new one is whole.
        std::string pattern = recordPath + ".XXXXXX";
        recordFd = mkostemp(pattern.data(), O_CLOEXEC);
        if (recordFd >= 0) {
            fchmod(recordFd, 0644);
            writingPath = pattern;
            replacing = true;
        }
    }
    if (recordFd < 0) {
        PlatformMessage("VW_RECORD " + recordPath + ": cannot create the file: " + strerror(errno));
        Halt(2);
    }
    WriteLine(RecordHeaderText(startHundredths));
}

void RecordFinish() {
    if (recordFd < 0) return;
    FlushBytes();
    if (recordFd < 0) return;   // the last write failed
    const bool synced = fsync(recordFd) == 0;
    const int error = errno;
    close(recordFd);
    recordFd = -1;
    if (!synced) {
        if (!replacing) {
            PlatformMessage("VW_RECORD " + recordPath + ": cannot write it: " + strerror(error));
            return;
        }
        PlatformMessage("VW_RECORD " + recordPath + ": cannot write " + writingPath + ": " + strerror(error) +
                        "; the old record is kept");
        return;
    }
    if (!replacing) return;
    // Something put in its place during the run is not replaced either.
    if (std::string why; !RecordTargetAllowed(recordPath, why)) {
        PlatformMessage("VW_RECORD " + recordPath + ": " + why + "; the new record is " + writingPath);
        return;
    }
    if (rename(writingPath.c_str(), recordPath.c_str()) != 0) {
        PlatformMessage("VW_RECORD " + recordPath + ": cannot replace it: " + strerror(errno) +
                        "; the new record is " + writingPath);
    }
}

bool Recording() {
    return recordFd >= 0;
}

void RecordKeyboardByte(uint64_t due, uint8_t byte) {
    if (recordFd < 0) return;
    if (pendingBytes.empty() || due / ClocksPerTick > pendingTick) {
        FlushBytes();
        pendingTick = LineTick(due);
    }
    char text[4];
    snprintf(text, sizeof text, " %02x", byte);
    pendingBytes += text;
}

void RecordMouse(uint64_t due, uint16_t x640, uint16_t y, uint16_t buttons) {
    const unsigned x = x640 / 2 > 319 ? 319u : x640 / 2u;
    WriteEvent(due, "mouse " + std::to_string(x) + " " + std::to_string(y > 199 ? 199 : y) + " " +
                        std::to_string(buttons & 7));
}

void RecordWheel(uint64_t due, int16_t dx, int16_t dy) {
    WriteEvent(due, "wheel " + std::to_string(dx) + " " + std::to_string(dy));
}

void RecordCapture(uint64_t due, const std::string& path) {
    WriteEvent(due, "capture " + path);
}

void RecordCaptureHd(uint64_t due, const std::string& path) {
    WriteEvent(due, "capture-hd " + path);
}

void RecordClose(uint64_t clock, CloseReason reason) {
    WriteEvent(clock, reason == CloseReason::Host ? "close host" : reason == CloseReason::TickLimit ? "close limit" : "close");
}

void RecordFrame(uint64_t clock) {
    WriteEvent(clock, "frame");
}

void RecordDeliveryEnd() {
    FlushBytes();
}

//-----------------------------------------------------------------------------
// [Header]
//-----------------------------------------------------------------------------
RecordHeader ReadRecordHeader(std::string_view text) {
    RecordHeader header{};
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        if (line[start] != '#') break;   // the header ends at the first event
        auto value = [&line](const char* name, std::string& out) {
            const std::string key = std::string("# ") + name + ": ";
            if (line.rfind(key, 0) != 0) return false;
            out = line.substr(key.size());
            return true;
        };
        std::string v;
        if (value("time", v)) {
            header.timeGiven = ParseTimeOfDay(v, header.startHundredths);
        } else if (value("program", v)) {
            header.program = v;
        } else if (value("mouse", v)) {
            header.mouse = v;
        }
    }
    return header;
}

//-----------------------------------------------------------------------------
// [Replay]
//-----------------------------------------------------------------------------
void ReplayStart(const std::string& scriptPath, std::string_view scriptText, uint32_t& startHundredths) {
    replayPath = scriptPath;
    framesShown = 0;
    const RecordHeader header = ReadRecordHeader(scriptText);
    if (header.timeGiven && !Settings().timeSet) startHundredths = header.startHundredths;
    if (!header.program.empty() && header.program != ProgramLine())
        PlatformMessage("VW_SCRIPT " + scriptPath + ": recorded as \"" + header.program + "\", replayed as \"" +
                        ProgramLine() + "\"");
    if (!header.mouse.empty() && header.mouse != MouseText())
        PlatformMessage("VW_SCRIPT " + scriptPath + ": recorded with mouse " + header.mouse + ", replayed with mouse " +
                        MouseText() + " (VW_MOUSE)");
}

bool Replaying() {
    return replaying;
}

void SetReplaying(bool on) {
    replaying = on;
    framesShown = 0;
}

uint64_t ReplayFrameDue() {
    uint64_t due = 0;
    if (!FirstFrameMarker(due))
        ReplayMismatch("the program shows frame " + std::to_string(framesShown + 1) + " after the last one recorded");
    return due;
}

void ReplayFrameTaken() {
    RemoveFirstFrameMarker();
    ++framesShown;
}

void ReplayCheckWait(uint64_t clock) {
    uint64_t due = 0;
    if (!replaying || InterruptsDisabledCount() > 0 || !FirstFrameMarker(due) || due > clock) return;
    ReplayMismatch("the program waits at tick " + std::to_string(clock / ClocksPerTick) +
                   " where the record shows frame " + std::to_string(framesShown + 1));
}

void ReplayMismatch(const std::string& what) {
    replaying = false;   // the program's own ending shows its frames at the set cost
    PlatformMessage("VW_SCRIPT " + replayPath + ": the record does not match this run: " + what);
    Halt(RecordMismatchExitCode);
}
