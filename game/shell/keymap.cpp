// game/shell/keymap.cpp -- the player's keys from "VEKTRO.INI", section [KeyboardMapping].
//
// Each key's value is a scan code: a whole number, decimal or "$" hexadecimal, of which
// the low 8 bits are kept. There are no default codes; a key the file does not assign, or
// assigns something that is not a number, gets code 0, which belongs to no key.
#include "game/shell/keymap.h"
#include "formats/number.h"

#include <iterator>
#include <string>

#include "game/services/ini.h"
#include "platform/pc/console.h"
#include "platform/pc/hdview.h"
#include "platform/pc/runtime.h"

KeyMapping KeyMap;

namespace {

// One INI key and the field it fills.
struct KeyBinding {
    const char* iniKey;
    uint8_t KeyMapping::*field;
};

// In the order the keys are read.
constexpr KeyBinding KeyBindings[] = {
    {"KeyQuit", &KeyMapping::quit},
    {"KeyThrust", &KeyMapping::thrust},
    {"KeyTurnLeft", &KeyMapping::turnLeft},
    {"KeyTurnRight", &KeyMapping::turnRight},
    {"KeyShoot", &KeyMapping::shoot},
    {"KeyMissle", &KeyMapping::missile},
    {"KeyJump", &KeyMapping::jump},
    {"KeyLaser", &KeyMapping::laser},
    {"KeyAutoStop", &KeyMapping::autoStop},
};
constexpr int KeyCount = 9;
static_assert(std::size(KeyBindings) == KeyCount, "one binding per KeyMapping field");
static_assert(sizeof(KeyMapping) == KeyCount, "KeyMapping holds nine byte-sized codes");

// The value as a whole number: leading blanks, then the number and nothing after it.
// Anything else is 0.
uint32_t ValueAsNumber(const std::string& text) {
    size_t p = 0;
    while (p < text.size() && text[p] == ' ') {
        ++p;
    }
    uint32_t number = 0;
    return ParseWholeNumberWrapped(std::string_view(text).substr(p), number) ? number : 0u;
}

}  // namespace

void LoadKeyMapping() {
    IniPair pairs[KeyCount];
    for (int i = 0; i < KeyCount; ++i) {
        pairs[i].name = KeyBindings[i].iniKey;
    }
    if (ReadIniSection("VEKTRO.INI", "KeyboardMapping", KeyCount, pairs) != 0) {
        ConsoleWriteLine("Could not load VEKTRO.INI");
        Halt(0);
    }
    for (int i = 0; i < KeyCount; ++i) {
        KeyMap.*KeyBindings[i].field = uint8_t(ValueAsNumber(pairs[i].value));
    }
    LoadViewSetting();
}

void LoadViewSetting() {
    IniPair view{"View", ""};
    if (ReadIniSection("VEKTRO.INI", "Display", 1, &view) != 0 || view.value.empty())
        return;
    std::string setting = view.value;
    while (!setting.empty() && setting.back() == ' ')
        setting.pop_back();
    for (char& c : setting)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (!HdViewSetDefault(setting.c_str()))
        ConsoleWriteLine("VEKTRO.INI: View must be off, hd or hd:2 to hd:6; the HD view stays off");
}
