// tests/game/fixture.h -- a small complete set of game files in a temporary directory.
#pragma once
#include <string>

#include "tests/support/run_program.h"

inline std::string Tiles(int count, char fill) {
    return std::string(size_t(count) * 256, fill);
}

// Level file text with CR LF line ends.
inline std::string LevelText(const std::string& sizeLine, const std::string& cells,
                             const std::string& palette = "VEKTRO.PAL",
                             const std::string& sheet = "VK_BACK.TIL") {
    return palette + "\r\n" + sheet + "\r\nVK_DATA.DAT\r\n" + sizeLine + "\r\n" + cells;
}

// Quit key Q (16); the rest as the help page has them.
inline const char* const FixtureIni =
    "[KeyboardMapping]\r\nKeyQuit=16\r\nKeyThrust=72\r\nKeyTurnLeft=75\r\nKeyTurnRight=77\r\n"
    "KeyShoot=57\r\nKeyMissle=28\r\nKeyJump=36\r\nKeyLaser=38\r\nKeyAutoStop=30\r\n";

inline void WriteFixture(const std::string& dir) {
    WriteFile(dir + "/VEKTRO.INI", FixtureIni);
    WriteFile(dir + "/VK_SHIP.TIL", Tiles(2, 15));
    WriteFile(dir + "/VK_WEAP.TIL", Tiles(41, 12));
    WriteFile(dir + "/VK_PUps.TIL", Tiles(7, 14));
    WriteFile(dir + "/VK_BACK.TIL", Tiles(4, 1));
    std::string palette;
    for (int i = 0; i < 256; ++i)
        palette += std::string{char(i % 64), char((i / 4) % 64), char(63 - i % 64)};
    WriteFile(dir + "/VEKTRO.PAL", palette);
    WriteFile(dir + "/VEKTRO00.LEV", LevelText("1 1", "   0   1\r\n   2 255\r\n"));
}
