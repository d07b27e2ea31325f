// platform/browser/browser.h -- what the browser machine's files share. The browser machine
// stands where the window machine stands (VW_MACHINE=window, the default of the programs):
// it gives the Window* operations of host.h by the page's means, emscripten's HTML5
// interface and the page's own script (web/vw.js). VW_MACHINE=headless in a page runs the
// headless machine there, unchanged, with its virtual clock.
#pragma once
#include <cstdint>

// A key of the browser (KeyboardEvent.code) and what the PC keyboard sends for it.
struct BrowserKey {
    const char* code;   // "KeyA", "ArrowUp", ...
    uint8_t prefix;     // 0xE0 for the grey keys, else 0
    uint8_t make;       // set 1 make code
};

// The key of a KeyboardEvent.code, nullptr for a key the PC keyboard does not have.
const BrowserKey* FindBrowserKey(const char* code);

// Looks at the browser's game pads (at most every 16 ms) and turns what changed into keys.
void BrowserGamepadsPoll();
