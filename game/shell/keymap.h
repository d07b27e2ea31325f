// game/shell/keymap.h -- the player's keys, read from "VEKTRO.INI" [KeyboardMapping].
#pragma once
#include <cstdint>

struct KeyMapping {
    uint8_t quit;
    uint8_t thrust;
    uint8_t turnLeft;
    uint8_t turnRight;
    uint8_t jump;
    uint8_t laser;
    uint8_t shoot;
    uint8_t missile;
    uint8_t autoStop;
};

extern KeyMapping KeyMap;

// Reads the key mapping file; ends the program with "Could not load VEKTRO.INI" when
// the file cannot be opened.
void LoadKeyMapping();
// The HD view's setting from the same file, section [Display], "View=off|hd|hd:K"; used
// where VW_VIEW does not say. Called by LoadKeyMapping.
void LoadViewSetting();
