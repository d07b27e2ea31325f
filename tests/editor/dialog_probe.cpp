// tests/editor/dialog_probe.cpp -- a small program around the button toolkit and the file
// dialog, for the end-to-end tests on the headless machine.
//
// "dialog_probe" draws a patterned screen with the buttons "Load " and "Save " (each opens
// the file dialog on "*.LEV"), "Quit ", "Wipe " (removes the level files of the directory)
// and "Mark " (under the dialog; it only notes that it was clicked), and polls them until
// Quit or a close request. Around every dialog it
// writes the screen to beforeN.raw and afterN.raw; at the end to end.raw. What happened
// is written to the console after the return to text mode, one line per event.
//
// "dialog_probe full" fills the pool of 60 buttons and adds one more.
#include <filesystem>
#include <string>
#include <vector>

#include "editor/buttons.h"
#include "editor/filedialog.h"
#include "gfx/mouse.h"
#include "gfx/screen.h"
#include "platform/pc/console.h"
#include "platform/pc/dosfile.h"
#include "platform/pc/machine.h"
#include "platform/pc/runtime.h"

namespace {
constexpr int16_t PoolSize = 60;
Button pool[PoolSize];          // the program's button pool
bool quit;                      // Quit was clicked
int dialogs;                    // dialogs opened so far
std::vector<std::string> notes; // what happened, written out at the end

void DumpScreen(const std::string& name) {
    DosFile* file = DosCreate(name.c_str());
    if (file == nullptr) return;
    DosWrite(file, screenBase, 64000);
    DosClose(file);
}

// The first line of a file, to show which file a name opens.
std::string FirstLine(const std::string& name) {
    DosFile* file = DosOpen(name.c_str());
    if (file == nullptr) return "(cannot open)";
    std::string line;
    for (int c = DosReadByte(file); c >= 0 && c != '\r' && c != '\n'; c = DosReadByte(file))
        line += char(c);
    DosClose(file);
    return line;
}

void RunDialog(std::string_view title) {
    ++dialogs;
    DumpScreen("before" + std::to_string(dialogs) + ".raw");
    const std::string chosen = FileDialog(title, "*.LEV");
    DumpScreen("after" + std::to_string(dialogs) + ".raw");
    std::string note = std::string(title) + ": [" + chosen + "]";
    if (!chosen.empty()) note += " " + FirstLine(chosen);
    notes.push_back(note);
}

void LoadAction() { RunDialog("Load World"); }
void SaveAction() { RunDialog("Save World"); }
void QuitAction() { quit = true; }
void MarkAction() { notes.push_back("Mark"); }

void WipeAction() {
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().extension() == ".LEV" || entry.path().extension() == ".lev")
            std::filesystem::remove(entry.path());
    notes.push_back("Wipe");
}

// Something recognisable in every pixel: diagonal bands of colours 32..95.
void DrawPattern() {
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) screenBase[y * 320 + x] = uint8_t(32 + ((x + 2 * y) / 4) % 64);
}

void FillThePool() {
    for (int16_t i = 0; i < PoolSize; ++i) AddTextButton("B", 8, 0, int16_t(i % 20 * 16), int16_t(i / 20 * 16), nullptr);
    AddTextButton("One more", 8, 0, 0, 100, nullptr);
    ConsoleWriteLine("the pool took a 61st button");
}
}  // namespace

void ProgramMain() {
    const std::string mode = ParamCount() >= 1 ? ParamStr(1) : "dialog";
    SetBreakChecking(false);   // Ctrl+C ends the program as a close request, as in the editor
    if (!MouseReset()) {
        ConsoleWriteLine("no mouse");
        return;
    }
    SetGraphicsMode();
    SetNegativeSync();
    InitButtons(PoolSize, pool);
    if (mode == "full") FillThePool();
    SetButtonCornerColour(1);
    DrawPattern();
    AddTextButton("Load ", 8, 4, 266, 2, LoadAction);
    AddTextButton("Save ", 8, 4, 266, 16, SaveAction);
    AddTextButton("Quit ", 8, 4, 266, 30, QuitAction);
    AddTextButton("Wipe ", 8, 4, 266, 44, WipeAction);
    AddTextButton("Mark ", 8, 4, 100, 100, MarkAction);
    MouseShow();
    PollButtonsUntil(quit);
    MouseHide();
    DumpScreen("end.raw");
    SetTextMode();
    for (const std::string& note : notes) ConsoleWriteLine(note);
    ConsoleWriteLine(quit ? "quit" : "closed");
}
