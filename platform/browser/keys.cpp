// platform/browser/keys.cpp -- the browser's keys as a PC keyboard sends them: the
// KeyboardEvent.code of a key (which names the key's place on the keyboard, whatever the
// layout) as a scan code set 1 make code, with 0xE0 before the grey keys.
#include <cstring>

#include "platform/browser/browser.h"

namespace {
// Each row ties a browser key name to the one or two bytes its press sends, and FindBrowserKey
// searches the rows by name. The make code alone does not identify a key: Numpad8 and ArrowUp both
// carry 0x48, and only the 0xE0 prefix tells them apart, so prefix and make must be used together.
// Every make code stays below 0x80, because set 1 marks a release by setting bit 7: KeyA is 0x1E
// down and 0x9E up.
constexpr BrowserKey BrowserKeys[] = {
    {"Escape", 0, 0x01},        {"Digit1", 0, 0x02},       {"Digit2", 0, 0x03},
    {"Digit3", 0, 0x04},        {"Digit4", 0, 0x05},       {"Digit5", 0, 0x06},
    {"Digit6", 0, 0x07},        {"Digit7", 0, 0x08},       {"Digit8", 0, 0x09},
    {"Digit9", 0, 0x0A},        {"Digit0", 0, 0x0B},       {"Minus", 0, 0x0C},
    {"Equal", 0, 0x0D},         {"Backspace", 0, 0x0E},    {"Tab", 0, 0x0F},
    {"KeyQ", 0, 0x10},          {"KeyW", 0, 0x11},         {"KeyE", 0, 0x12},
    {"KeyR", 0, 0x13},          {"KeyT", 0, 0x14},         {"KeyY", 0, 0x15},
    {"KeyU", 0, 0x16},          {"KeyI", 0, 0x17},         {"KeyO", 0, 0x18},
    {"KeyP", 0, 0x19},          {"BracketLeft", 0, 0x1A},  {"BracketRight", 0, 0x1B},
    {"Enter", 0, 0x1C},         {"ControlLeft", 0, 0x1D},  {"KeyA", 0, 0x1E},
    {"KeyS", 0, 0x1F},          {"KeyD", 0, 0x20},         {"KeyF", 0, 0x21},
    {"KeyG", 0, 0x22},          {"KeyH", 0, 0x23},         {"KeyJ", 0, 0x24},
    {"KeyK", 0, 0x25},          {"KeyL", 0, 0x26},         {"Semicolon", 0, 0x27},
    {"Quote", 0, 0x28},         {"Backquote", 0, 0x29},    {"ShiftLeft", 0, 0x2A},
    {"Backslash", 0, 0x2B},     {"KeyZ", 0, 0x2C},         {"KeyX", 0, 0x2D},
    {"KeyC", 0, 0x2E},          {"KeyV", 0, 0x2F},         {"KeyB", 0, 0x30},
    {"KeyN", 0, 0x31},          {"KeyM", 0, 0x32},         {"Comma", 0, 0x33},
    {"Period", 0, 0x34},        {"Slash", 0, 0x35},        {"ShiftRight", 0, 0x36},
    {"NumpadMultiply", 0, 0x37}, {"AltLeft", 0, 0x38},     {"Space", 0, 0x39},
    {"CapsLock", 0, 0x3A},      {"F1", 0, 0x3B},           {"F2", 0, 0x3C},
    {"F3", 0, 0x3D},            {"F4", 0, 0x3E},           {"F5", 0, 0x3F},
    {"F6", 0, 0x40},            {"F7", 0, 0x41},           {"F8", 0, 0x42},
    {"F9", 0, 0x43},            {"F10", 0, 0x44},          {"NumLock", 0, 0x45},
    {"ScrollLock", 0, 0x46},    {"Numpad7", 0, 0x47},      {"Numpad8", 0, 0x48},
    {"Numpad9", 0, 0x49},       {"NumpadSubtract", 0, 0x4A}, {"Numpad4", 0, 0x4B},
    {"Numpad5", 0, 0x4C},       {"Numpad6", 0, 0x4D},      {"NumpadAdd", 0, 0x4E},
    {"Numpad1", 0, 0x4F},       {"Numpad2", 0, 0x50},      {"Numpad3", 0, 0x51},
    {"Numpad0", 0, 0x52},       {"NumpadDecimal", 0, 0x53}, {"IntlBackslash", 0, 0x56},
    {"F11", 0, 0x57},           {"F12", 0, 0x58},
    {"NumpadEnter", 0xE0, 0x1C}, {"ControlRight", 0xE0, 0x1D}, {"NumpadDivide", 0xE0, 0x35},
    {"AltRight", 0xE0, 0x38},   {"Home", 0xE0, 0x47},      {"ArrowUp", 0xE0, 0x48},
    {"PageUp", 0xE0, 0x49},     {"ArrowLeft", 0xE0, 0x4B}, {"ArrowRight", 0xE0, 0x4D},
    {"End", 0xE0, 0x4F},        {"ArrowDown", 0xE0, 0x50}, {"PageDown", 0xE0, 0x51},
    {"Insert", 0xE0, 0x52},     {"Delete", 0xE0, 0x53},    {"MetaLeft", 0xE0, 0x5B},
    {"MetaRight", 0xE0, 0x5C},  {"ContextMenu", 0xE0, 0x5D},
};
// The array's size comes from its rows, so adding or removing a key means changing 103 too. The
// two keys left out send longer sequences in set 1, which one prefix and one make code cannot
// hold. A repeated name or a wrong code passes this check.
static_assert(sizeof BrowserKeys / sizeof BrowserKeys[0] == 103, "one row per key but Print Screen and Pause");
}  // namespace

// The match is exact and case-sensitive, and code must be a terminated string, since strcmp does
// not accept null. The result points into the constant table, so it stays valid for the whole run
// and is not to be freed.
const BrowserKey* FindBrowserKey(const char* code) {
    // The loop variable has to be a reference: with a copy, &k would point at a local that is gone
    // after the return. Row order does not affect the result while names are unique.
    for (const BrowserKey& k : BrowserKeys)
        if (strcmp(k.code, code) == 0) return &k;
    // "PrintScreen", "Pause" and an empty name all end here, so callers must test the pointer
    // before reading prefix or make.
    return nullptr;
}
