// game/shell/keymap.cpp -- the player's keys from "VEKTRO.INI", section [KeyboardMapping].
//
// Each key's value is a scan code: a whole number, decimal or "$" hexadecimal, of which
// the low 8 bits are kept. There are no default codes; a key the file does not assign, or
// assigns something that is not a number, gets code 0, which belongs to no key.
#include "game/shell/keymap.h"

#include <iterator>
#include <string>

#include "game/services/ini.h"
#include "platform/console.h"
#include "platform/runtime.h"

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

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value as a whole number: leading blanks, an optional sign, then decimal digits or
// "$" and hexadecimal digits, and nothing after them. Anything else is 0. The number is
// kept modulo 2^32, which leaves its low 8 bits exact however long it is.
uint32_t ValueAsNumber(const std::string& text) {
    size_t p = 0;
    while (p < text.size() && text[p] == ' ') {
        ++p;
    }
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    uint32_t base = 10;
    if (p < text.size() && text[p] == '$') {
        base = 16;
        ++p;
    }
    if (p == text.size()) {
        return 0;   // no digits
    }
    uint32_t number = 0;
    for (; p < text.size(); ++p) {
        const int digit = HexDigit(text[p]);
        if (digit < 0 || uint32_t(digit) >= base) {
            return 0;
        }
        number = number * base + uint32_t(digit);
    }
    return negative ? 0u - number : number;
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
}
