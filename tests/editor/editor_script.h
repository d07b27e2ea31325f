// tests/editor/editor_script.h -- input scripts for the real worldedit, written as the user
// acts: where the buttons are, and timed mouse events, clicks and captures.
#pragma once
#include <string>

struct Point {
    int x, y;
};
constexpr Point LoadButton = {280, 8};
constexpr Point SaveButton = {280, 22};
constexpr Point QuitButton = {280, 36};
constexpr Point TilesButton = {283, 50};
constexpr Point RightTenButton = {311, 152};
constexpr Point DialogOk = {210, 45};
constexpr Point MessageOk = {160, 135};
constexpr int DialogRowY0 = 58;   // the dialog's first list row; each row 8 pixels lower

// A script of timed mouse events and captures.
struct Script {
    std::string text;
    int tick = 10;

    void Event(const std::string& event) { text += std::to_string(tick) + " " + event + "\n"; }
    void Mouse(int x, int y, int buttons) {
        Event("mouse " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(buttons));
    }
    void Wait(int ticks) { tick += ticks; }
    // Press and release over one point; `after` ticks for what the click sets off.
    void Click(Point p, int buttons = 1, int after = 30) {
        Mouse(p.x, p.y, buttons);
        Wait(10);
        Mouse(p.x, p.y, 0);
        Wait(after);
    }
    void Capture(const std::string& path) {
        Event("capture " + path);
        Wait(5);
    }
    // "Load " or "Save ", the file on the given list row, OK.
    void ThroughDialog(Point button, int row = -1) {
        Click(button);
        if (row >= 0) Click({100, DialogRowY0 + 8 * row});
        Click(DialogOk, 1, 60);
    }
    void Quit() { Click(QuitButton); }

    // A key by its set 1 make code, pressed and released, with Shift and Ctrl held around it
    // as asked; `after` ticks for what it sets off.
    void Key(int code, bool shift = false, bool ctrl = false, int after = 30) {
        if (ctrl) Event("down 29");
        if (shift) Event("down 42");
        Event("down " + std::to_string(code));
        Wait(2);
        Event("up " + std::to_string(code));
        if (shift) Event("up 42");
        if (ctrl) Event("up 29");
        Wait(after);
    }
    // Types a name: upper-case letters, digits and '.', each one key.
    void Type(const std::string& name) {
        for (char c : name) Key(KeyCodeOf(c), false, false, 4);
    }
    void Wheel(int dx, int dy, int after = 40) {
        Event("wheel " + std::to_string(dx) + " " + std::to_string(dy));
        Wait(after);
    }
    // The pointer parked in the bottom black rows, away from everything it could change.
    void Park() {
        Mouse(300, 195, 0);
        Wait(5);
    }

    static int KeyCodeOf(char c) {
        const std::string rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        const int starts[] = {2, 16, 30, 44};
        for (int r = 0; r < 4; ++r) {
            const size_t at = rows[r].find(c);
            if (at != std::string::npos) return starts[r] + int(at);
        }
        return c == '.' ? 52 : c == '-' ? 12 : 57;
    }
};

// Set 1 make codes the tests press.
constexpr int KeyEnterCode = 28, KeyEscapeCode = 1, KeyBackspaceCode = 14;
constexpr int KeyUpCode = 72, KeyDownCode = 80, KeyLeftCode = 75, KeyRightCode = 77;
constexpr int KeyPageUpCode = 73, KeyPageDownCode = 81, KeyHomeCode = 71, KeyEndCode = 79;
constexpr int KeyF5Code = 63, KeyTCode = 20, KeySCode = 31, KeyOCode = 24, KeyYCode = 21, KeyZCode = 44;
