// tests/platform/probe.cpp -- a small program on the platform, driven by its first
// argument, for the end-to-end tests of start, end, console and machines.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "formats/wav.h"
#include "platform/pc/console.h"
#include "platform/pc/machine.h"
#include "platform/pc/mouse.h"
#include "platform/pc/runtime.h"
#include "platform/pc/sound.h"
#include "platform/pc/video.h"

namespace {
ExitHandler previousFirst;    // handler replaced by FirstHandler
ExitHandler previousSecond;   // handler replaced by SecondHandler
uint32_t timerCalls;          // ticks seen by CountingTimer
InterruptHandler biosTimer;   // the timer vector found at start
std::string eventLog;         // keyboard bytes and mouse events as they arrived

void FirstHandler() {
    ConsoleWriteLine("first handler");
    previousFirst();
}

void SecondHandler() {
    ConsoleWriteLine("second handler, exit code " + std::to_string(ExitCode));
    previousSecond();
}

void CountingTimer() {
    ++timerCalls;
    AcknowledgeInterrupt();
}

void LoggingKeyboard() {
    char text[48];
    snprintf(text, sizeof text, "%llu key %02x\n", (unsigned long long)MachineTicks(), ReadKeyboardData());
    eventLog += text;
    AcknowledgeInterrupt();
}

void LoggingMouse(uint16_t events, uint16_t buttons, uint16_t x, uint16_t y) {
    char text[64];
    snprintf(text, sizeof text, "%llu mouse %u %u %u %u\n", (unsigned long long)MachineTicks(), events, buttons, x, y);
    eventLog += text;
}

void DrawPattern() {
    uint8_t* screen = VideoMemory();
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) screen[y * ScreenWidth + x] = uint8_t(x + y);
}

int Number(int index) {
    return atoi(ParamStr(index).c_str());
}
}  // namespace

void ProgramMain() {
    const std::string command = ParamStr(1);
    if (command == "halt") {
        previousFirst = SetExitHandler(FirstHandler);
        previousSecond = SetExitHandler(SecondHandler);
        Halt(Number(2));
    } else if (command == "runerror") {
        previousFirst = SetExitHandler(FirstHandler);
        RunError(Number(2));
    } else if (command == "allocate") {
        for (int i = 0; i < Number(2); ++i) {
            void* block = Allocate(uint32_t(Number(3)));
            ConsoleWriteLine(block != nullptr ? "block" : "none");
        }
    } else if (command == "segv") {
        previousFirst = SetExitHandler(FirstHandler);
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (command == "divide") {
        previousFirst = SetExitHandler(FirstHandler);
        volatile int zero = 0;
        volatile int result = 7 / zero;
        (void)result;
    } else if (command == "halt-in-handler") {
        previousFirst = SetExitHandler([] {
            ConsoleWriteLine("handler halts again");
            Halt(9);
        });
        Halt(4);
    } else if (command == "write") {
        for (int i = 2; i <= ParamCount(); ++i) ConsoleWrite(ParamStr(i));
        if (!ConsoleOk()) {
            fprintf(stderr, "console failed\n");
            Halt(101);
        }
    } else if (command == "args") {
        for (int i = 0; i <= ParamCount() + 1; ++i) ConsoleWriteLine("[" + ParamStr(i) + "]");
    } else if (command == "read") {
        std::string line;
        while (ConsoleReadLine(line)) ConsoleWriteLine("<" + line + ">");
        ConsoleWriteLine("end");
    } else if (command == "sound-read") {
        // The sound device started (the headless machine's VW_AUDIO file open), then the
        // lines of the input as "read" takes them.
        StartSoundDevice(100, true);
        std::string line;
        while (ConsoleReadLine(line)) ConsoleWriteLine("<" + line + ">");
        ConsoleWriteLine("end");
    } else if (command == "read-no-break") {
        SetBreakChecking(false);
        std::string line;
        const bool got = ConsoleReadLine(line);
        ConsoleWriteLine(std::string(got ? "line" : "end") + (CloseRequested() ? " close" : ""));
    } else if (command == "modes") {
        // Mode 13h until A goes down, text mode for 480 ticks, mode 13h again until Escape
        // goes down, each step said on the console; the keyboard bytes logged throughout
        // and written at the end. For the machines' tests of keys held across text mode.
        const auto logged = [](const char* code) { return eventLog.find(code) != std::string::npos; };
        SetInterruptVector(KeyboardInterrupt, LoggingKeyboard);
        SetTimerDivisor(4971);
        SetVideoMode(0x13);
        DrawPattern();
        ConsoleWriteLine("graphics");
        while (!logged(" key 1e") && !CloseRequested()) {
            ShowFrame();
            WaitForInterrupt();
        }
        SetVideoMode(3);
        ConsoleWriteLine("text");
        const uint64_t end = MachineTicks() + 480;
        while (MachineTicks() < end && !CloseRequested()) WaitForInterrupt();
        SetVideoMode(0x13);
        DrawPattern();
        ConsoleWriteLine("graphics again");
        while (!logged(" key 01") && !CloseRequested()) {
            ShowFrame();
            WaitForInterrupt();
        }
        SetVideoMode(3);
        SetTimerDivisor(0);
        ConsoleWrite(eventLog);
        ConsoleWriteLine("end");
    } else if (command == "pan") {
        // A second of a constant sound played once at full volume and the pan given
        // (-127..127), then 60 ticks of the machine's clock: the headless machine's
        // VW_AUDIO file holds it.
        StartSoundDevice(100, true);
        std::vector<uint8_t> wav = WavHeader(48000 * 2, 1, 48000);
        for (int i = 0; i < 48000; ++i) {
            wav.push_back(uint8_t(8000 & 0xFF));
            wav.push_back(uint8_t(8000 >> 8));
        }
        std::string problem;
        const SoundHandle sound = LoadSound(wav.data(), uint32_t(wav.size()), problem);
        if (sound == NoSound) ConsoleWriteLine("no sound: " + problem);
        PlaySound(sound, 255, int8_t(Number(2)));
        SetTimerDivisor(4971);
        const uint64_t end = MachineTicks() + 60;
        while (MachineTicks() < end) WaitForInterrupt();
        SetTimerDivisor(0);
    } else if (command == "wait") {
        // Waits for ticks until the user asks to close, then reports what it saw.
        SetBreakChecking(ParamStr(2) != "nobreak");
        biosTimer = GetInterruptVector(TimerInterrupt);
        SetInterruptVector(TimerInterrupt, CountingTimer);
        SetInterruptVector(KeyboardInterrupt, LoggingKeyboard);
        if (MouseDriverReset()) MouseDriverSetHandler(0x7F, LoggingMouse);
        SetTimerDivisor(4971);
        while (!CloseRequested()) WaitForInterrupt();
        SetTimerDivisor(0);
        SetInterruptVector(TimerInterrupt, biosTimer);
        ConsoleWrite(eventLog);
        ConsoleWriteLine("ticks " + std::to_string(timerCalls) + " at " + std::to_string(MachineTicks()));
    } else if (command == "window-keys") {
        // Mode 13h (a window on the window machine), the keyboard bytes logged until the
        // user closes, then text mode.
        SetInterruptVector(KeyboardInterrupt, LoggingKeyboard);
        SetVideoMode(0x13);
        while (!CloseRequested()) WaitForInterrupt();
        SetVideoMode(3);
        ConsoleWrite(eventLog);
    } else if (command == "two-deliveries") {
        // At tick 10 two keys arrive one after the other, each delivered at its own safe
        // point within the same tick; then the program dies without any ending (a killed
        // run).
        SetInterruptVector(KeyboardInterrupt, LoggingKeyboard);
        SetTimerDivisor(4971);
        while (MachineTicks() < 10) WaitForInterrupt();
        const uint8_t first = 0x1E, second = 0x30;
        InjectKeyboardBytes(&first, 1);
        ServiceInterrupts();
        InjectKeyboardBytes(&second, 1);
        ServiceInterrupts();
        fputs(eventLog.c_str(), stdout);
        fflush(stdout);
        _exit(7);
    } else if (command == "hang") {
        for (;;) WaitForInterrupt();
    } else if (command == "frames") {
        // Mode 13h: a pattern, frames until the user closes, then text mode.
        SetVideoMode(0x13);
        DrawPattern();
        uint8_t grey[3] = {63, 32, 1};
        SetDacColours(7, 1, grey);
        if (ParamStr(2) == "cursor" && MouseDriverReset()) MouseDriverShowCursor();
        int frames = 0;
        while (!CloseRequested() && (ParamStr(3).empty() || frames < Number(3))) {
            ShowFrame();
            ++frames;
        }
        SetVideoMode(3);
        ConsoleWriteLine("frames " + std::to_string(frames) + " at " + std::to_string(MachineTicks()));
    } else if (command == "text") {
        ConsoleWriteLine("first row");
        ConsoleWrite(std::string(80, char(0xC4)));
        ConsoleWriteLine("after the rule");
        while (!CloseRequested()) WaitForInterrupt();
    } else if (command == "time") {
        const TimeOfDay t = GetTimeOfDay();
        char text[32];
        snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", t.hours, t.minutes, t.seconds, t.hundredths);
        ConsoleWriteLine(text);
    } else if (command == "colours") {
        ConsoleClearScreen();
        ConsoleSetColours(10, 1);
        ConsoleWrite("title" + std::string(75, ' '));
        ConsoleSetColours(7, 0);
        ConsoleWriteLine("rest");
    } else if (command == "return") {
        ConsoleWriteLine("returning");
    } else {
        ConsoleWriteLine("unknown probe command");
        Halt(64);
    }
}
