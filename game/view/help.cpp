// game/view/help.cpp -- the two help pages shown before play ("-H"): the keys page and
// the power-ups page, each on a wallpaper of one tile of the level's own sheet and left
// with Esc.
#include <string_view>

#include "game/services/keyboard.h"
#include "game/view/tilesheet.h"
#include "game/view/view.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "platform/pc/machine.h"

namespace {

struct HelpLine {
    int16_t x, y;
    std::string_view text;
};

constexpr uint8_t EscScanCode = 1;

// Keys page, 8-pixel font.
constexpr HelpLine KeysPage[] = {
    {3, 8, "Keys: Left/Right = Turn               "},
    {3, 16, "      Up         = Thrust             "},
    {3, 24, "      Space bar  = Shoot              "},
    {3, 32, "      Enter      = Fire Missle        "},
    {3, 40, "     *J          = Jump               "},
    {3, 48, "     *A          = Automagically stop "},
    {3, 56, "      Tab        = FAST stop          "},
    {3, 104, " Keys marked with an \"*\" require a    "},
    {3, 112, " Power-up before use.                 "},
};
static_assert(sizeof KeysPage / sizeof KeysPage[0] == 9, "the keys page has nine lines");

constexpr HelpLine KeysPageBottom = {0, 191, "   <---- Press ESC to continue ---->   "};

// Power-ups page: the title in the 16-pixel font, line i in the 14-pixel font beside
// icon i (tile i of the power-ups sheet, the picture of power-up kind i).
constexpr HelpLine PowerUpsTitle = {0, 0, "               Power Ups              "};

constexpr HelpLine PowerUpsPage[] = {
    {25, 15 + 20 * 0, " Jump - \"J\" - One use only      "},
    {25, 15 + 20 * 1, " Laser - \"L\" - Infinite use     "},
    {25, 15 + 20 * 2, " DoubleFire - Infinite use      "},
    {25, 15 + 20 * 3, " SpreadFire - Infinite use      "},
    {25, 15 + 20 * 4, " RapidFire - Timed use          "},
    {25, 15 + 20 * 5, " AutoStop - \"A\" - Infinite use  "},
    {25, 15 + 20 * 6, " EngineBoost - Infinite use     "},
};
constexpr int PowerUpLines = sizeof PowerUpsPage / sizeof PowerUpsPage[0];
static_assert(PowerUpLines == 7, "one line per power-up kind");

constexpr HelpLine PowerUpsPageBottom = {0, 191, "   <---- Press ESC to continue ----> "};

constexpr int16_t IconX = 5;

constexpr bool AllOfLength(const HelpLine* lines, int count, std::size_t length) {
    for (int i = 0; i < count; ++i)
        if (lines[i].text.size() != length)
            return false;
    return true;
}
static_assert(AllOfLength(KeysPage, 9, 38), "keys page lines are 38 characters");
static_assert(AllOfLength(PowerUpsPage, PowerUpLines, 32), "power-up lines are 32 characters");
static_assert(KeysPageBottom.text.size() == 39 && PowerUpsPageBottom.text.size() == 37 &&
                  PowerUpsTitle.text.size() == 38,
              "bottom lines and title keep their blanks");

void Draw(const HelpLine& line) { DrawShadowText(line.x, line.y, line.text.data()); }

// Waits with the machine halted between interrupts. false when the user asked the program
// to end (window closed, Ctrl+C) before the wait was over.
bool WaitForEsc(bool down) {
    while (KeyState[EscScanCode] != down) {
        if (CloseRequested())
            return false;
        WaitForInterrupt();
    }
    return true;
}

}  // namespace

void DrawShadowText(int16_t x, int16_t y, const char* text) {
    DrawText(int16_t(x + 1), int16_t(y + 1), text, 7);
    DrawText(x, y, text, 15);
}

void TileBackground(uint8_t tile) {
    const uint8_t* bitmap = TileOf(MapTileSheet, tile);
    for (int16_t r = 0; r < 12; ++r)
        for (int16_t c = 0; c < 20; ++c)
            PutTile(int16_t(16 * c), int16_t(16 * r), bitmap);
}

void ShowHelpScreens() {
    // Keys page, in the 8-pixel font that the mode switch selected.
    ClearTarget(0);
    TileBackground(1);
    for (const HelpLine& line : KeysPage)
        Draw(line);
    Draw(KeysPageBottom);
    CopyToScreen();
    if (!WaitForEsc(true) || !WaitForEsc(false))
        return;

    // Power-ups page over what is left of the first: its bottom rows are drawn again.
    TileBackground(3);
    SelectFont(16);
    Draw(PowerUpsTitle);
    SelectFont(14);
    for (int i = 0; i < PowerUpLines; ++i)
        PutTileTransparent(IconX, PowerUpsPage[i].y, TileOf(PowerUpSheet, i));
    for (const HelpLine& line : PowerUpsPage)
        Draw(line);
    SelectFont(8);
    Draw(PowerUpsPageBottom);
    CopyToScreen();
    WaitForEsc(true);
}
