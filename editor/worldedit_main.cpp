// editor/worldedit_main.cpp -- worldedit, the mouse-driven level editor: start-up, the
// main screen with its buttons, the main loop and the way out.
//
// Without a mouse driver the editor says so on the console and ends before touching the
// screen. Otherwise it runs in mode 13h, drawing straight to the screen, until "Quit " is
// clicked or the window is closed (or Ctrl+C): then it returns to text mode and ends with
// exit code 0. Unsaved changes are asked about first, or written to a recovery level
// when the host ends the editor (editor/unsaved.h); exit code 1 when no recovery level
// could be written.
//
// The keys and the wheel do what the buttons do, and a little more (EditorKeys below);
// nothing on the screen depends on them until one is pressed or turned.
#include <iterator>
#include <string>

#include "editor/buttons.h"
#include "editor/keys.h"
#include "editor/objects.h"
#include "editor/playtest.h"
#include "editor/pointer.h"
#include "editor/tools.h"
#include "editor/unsaved.h"
#include "editor/world.h"
#include "editor/worldfile.h"
#include "platform/pc/exec.h"
#include "gfx/mouse.h"
#include "gfx/palette.h"
#include "gfx/screen.h"
#include "platform/pc/console.h"
#include "platform/pc/machine.h"
#include "platform/pc/runtime.h"

namespace {

constexpr int16_t PoolButtons = 60;   // the editor's 13 and the file dialog's 8 fit easily
constexpr uint8_t Blue = 1;
constexpr uint8_t Red = 4;

// The editor's buttons, in the order they are created. An empty label is the region of
// the map window.
constexpr ButtonLayout EditorButtons[] = {
    {"Load ", 266, 2, 0, 0, LoadWorld},
    {"Save ", 266, 16, 0, 0, SaveWorld},
    {"Quit ", 266, 30, 0, 0, QuitAction},
    {"Tiles", 266, 45, 0, 0, ToggleTilePicker},
    {"\x1e", 281, 117, 0, 0, ViewUpTen},
    {"\x1e", 281, 130, 0, 0, ViewUpOne},
    {"\x11", 257, 146, 0, 0, ViewLeftTen},
    {"\x11", 271, 146, 0, 0, ViewLeftOne},
    {"\x10", 291, 146, 0, 0, ViewRightOne},
    {"\x10", 305, 146, 0, 0, ViewRightTen},
    {"\x1f", 281, 161, 0, 0, ViewDownOne},
    {"\x1f", 281, 174, 0, 0, ViewDownTen},
    {"", 0, 0, 255, 191, MapWindowAction},
};
static_assert(std::size(EditorButtons) == 13, "four command buttons, eight arrows, the map window");
constexpr int TilesButtonRow = 3;

// The main screen's keys and wheel.
constexpr KeyBinding EditorKeys[] = {
    {KeyUp, 0, ViewUpOne},                  {KeyUp, ShiftHeld, ViewUpTen},
    {KeyDown, 0, ViewDownOne},              {KeyDown, ShiftHeld, ViewDownTen},
    {KeyLeft, 0, ViewLeftOne},              {KeyLeft, ShiftHeld, ViewLeftTen},
    {KeyRight, 0, ViewRightOne},            {KeyRight, ShiftHeld, ViewRightTen},
    {KeyPageUp, 0, ViewPageUp},             {KeyPageDown, 0, ViewPageDown},
    {KeyT, 0, ToggleTilePicker},            {KeyS, CtrlHeld, SaveWorldAgain},
    {KeyO, CtrlHeld, LoadWorld},            {KeyZ, CtrlHeld, UndoAction},
    {KeyY, CtrlHeld, RedoAction},           {KeyZ, CtrlHeld | ShiftHeld, RedoAction},
    {KeyF5, 0, PlayTest},
    {KeyP, 0, ToggleObjectsMode},           {KeyR, 0, TurnObjectForward},
    {KeyR, ShiftHeld, TurnObjectBack},      {KeyG, 0, ToggleGoal},
    {KeyB, 0, CycleBehaviour},
    {KeyF, 0, ArmFillAction},               {KeyEscape, 0, CancelFillAction},
    {KeyE, 0, EraserAction},                {KeyTab, 0, OverviewAction},
    {KeyO, 0, OverviewAction},
    {KeyN, CtrlHeld, NewWorldAction},       {KeyR, CtrlHeld, ResizeWorldAction},
    {KeyF1, 0, KeyHelpAction},
    {WheelAway, 0, WheelUp},                {WheelTowards, 0, WheelDown},
    {WheelAway, ShiftHeld, WheelLeftward},  {WheelTowards, ShiftHeld, WheelRightward},
    {WheelLeft, 0, WheelLeftward},          {WheelRight, 0, WheelRightward},
};
static_assert(std::size(EditorKeys) == 36,
              "arrows, pages, Tiles, save, load, undo, redo, play, objects, the tools, new, resize, help, the wheel");

// The console message when no mouse driver answers: the first line is 80 characters and
// fills a console row by itself.
constexpr std::string_view NoMouseFirst =
    "This program requires a mouse.  Either get one (Where have you been?) or install";
static_assert(NoMouseFirst.size() == 80, "the first line fills one console row");
constexpr std::string_view NoMouseSecond = "your mouse driver.  (Usually type \"MOUSE\") ";

}  // namespace

void ProgramMain() {
    worldLoaded = false;
    pickerMode = false;
    Button* pool = static_cast<Button*>(Allocate(uint32_t(PoolButtons * sizeof(Button))));
    paletteBuffer = static_cast<uint8_t*>(Allocate(PaletteBytes));
    tileSheetBuffer = static_cast<uint8_t*>(Allocate(EditorSheetBytes));
    SetBreakChecking(false);   // Ctrl+C is a close request: the editor ends through its own way out
    RemoveStaleScratchDirectories();   // play-tests of editors that died
    LoadPointerSettings();
    InitButtons(PoolButtons, pool);
    SetButtonCornerColour(Blue);

    if (!MouseReset()) {
        ConsoleWriteLine();
        ConsoleWriteLine();
        ConsoleWrite(NoMouseFirst);
        ConsoleWriteLine(NoMouseSecond);
        Halt(0);
    }

    SetGraphicsMode();
    SetNegativeSync();
    FillBox(0, 0, 319, 191, Blue);
    RedrawWorldView();
    for (int k = 0; k < int(std::size(EditorButtons)); ++k) {
        const int16_t index = AddLayoutButton(EditorButtons[k], Red);
        if (k == TilesButtonRow) tilesButton = index;
    }

    InstallEditorKeyboard();
    MouseShow();
    do {
        quitRequested = false;
        PollButtonsUntil(quitRequested, EditorKeys, FollowPointer);   // also ends on a close request, as Quit does
    } while (!ReadyToQuit());
    bool recoveryFailed = false;
    const std::string recovery = SaveRecoveryLevel(&recoveryFailed);

    MouseHide();
    SetTextMode();
    if (!recovery.empty()) ConsoleWriteLine(recovery);
    Halt(recoveryFailed ? 1 : 0);
}
