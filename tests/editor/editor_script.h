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
};
