// tests/view/help_test.cpp -- the help pages on the headless machine: what each page
// shows, and how Esc leads through them. A tick hook plays the user: it presses and
// releases keys at given ticks and looks at the screen.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "game/services/keyboard.h"
#include "game/services/timer.h"
#include "game/view/tilesheet.h"
#include "game/view/view.h"
#include "gfx/text.h"
#include "platform/pc/video.h"
#include "tests/view/view_fixture.h"

using viewtest::Frame;

namespace {

constexpr int Esc = 1;

// One thing the user does at a tick after the pages start.
struct KeyEvent {
    int tick;
    int code;
    bool down;
};

// The user's script and what the hook saw.
struct User {
    std::vector<KeyEvent> events;
    std::vector<int> lookAt;                    // ticks at which the screen is copied
    int tick = 0;
    std::vector<std::vector<uint8_t>> screens;  // copies of the shown frame
};
User user;

void UserTick() {
    ++user.tick;
    for (const KeyEvent& e : user.events)
        if (e.tick == user.tick)
            KeyState[e.code] = e.down;
    for (int t : user.lookAt)
        if (t == user.tick)
            user.screens.emplace_back(VideoMemory(), VideoMemory() + viewtest::FrameBytes);
}

std::array<uint8_t, 7 * 256> icons;

// Runs the pages with the script; returns the tick at which they returned.
int ShowPages(std::vector<KeyEvent> events, std::vector<int> lookAt = {}) {
    for (volatile bool& k : KeyState)
        k = false;
    user = User{std::move(events), std::move(lookAt)};
    for (const KeyEvent& e : user.events)
        if (e.tick == 0)
            KeyState[e.code] = e.down;

    // Wallpaper tiles 1 and 3 tell their texel's place; icons have transparent holes.
    for (int n = 0; n < 256; ++n) {
        MapTileSheet[256 * 1 + n] = uint8_t(16 + n % 64);
        MapTileSheet[256 * 3 + n] = uint8_t(128 + n % 64);
    }
    for (int k = 0; k < 7; ++k)
        for (int n = 0; n < 256; ++n)
            icons[size_t(256 * k + n)] = ((n / 16 + n) % 2) ? uint8_t(200 + k) : 0;
    PowerUpSheet = icons.data();
    SelectFont(8);

    StartTimer(240);
    SetTickHook(UserTick);
    ShowHelpScreens();
    const int returned = user.tick;
    StopTimer();
    SetTickHook(CountTicks);
    return returned;
}

uint8_t Pixel(const std::vector<uint8_t>& screen, int x, int y) { return screen[size_t(y * 320 + x)]; }

}  // namespace

TEST(ShowHelpScreens, EscLeadsThroughBothPages) {
    Frame frame;
    const int returned = ShowPages({{10, Esc, true}, {20, Esc, false}, {30, Esc, true}}, {9, 29});
    EXPECT_EQ(returned, 30);
    EXPECT_TRUE(KeyState[Esc]) << "returns while Esc is still down";
    EXPECT_EQ(fontHeight, 8);
    ASSERT_EQ(user.screens.size(), 2u);
    const std::vector<uint8_t>& page1 = user.screens[0];
    const std::vector<uint8_t>& page2 = user.screens[1];

    // Page 1: tile 1 between the text lines, the bottom rows cleared but for the text.
    for (int y = 66; y < 104; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(Pixel(page1, x, y), 16 + ((y % 16) * 16 + x % 16) % 64) << x << "," << y;
    int lit = 0;
    for (int y = 192; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t p = Pixel(page1, x, y);
            ASSERT_TRUE(p == 0 || p == 7 || p == 15) << x << "," << y;
            lit += p == 15;
        }
    EXPECT_GT(lit, 50);
    EXPECT_EQ(Pixel(page1, 0, 191), 16 + (15 * 16) % 64) << "the bottom line's leading blanks leave the wallpaper";

    // Page 2: tile 3 left of the icons, the icons with their holes.
    for (int y = 20; y < 190; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(Pixel(page2, x, y), 128 + ((y % 16) * 16 + x % 16) % 64) << x << "," << y;
    for (int i = 0; i < 7; ++i)
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                const int x = 5 + c, y = 15 + 20 * i + r;
                const uint8_t expected = ((r + c) % 2) ? uint8_t(200 + i) : uint8_t(128 + ((y % 16) * 16 + x % 16) % 64);
                ASSERT_EQ(Pixel(page2, x, y), expected) << "icon " << i << " " << c << "," << r;
            }
    for (int y = 192; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_TRUE(Pixel(page2, x, y) == 0 || Pixel(page2, x, y) == 7 || Pixel(page2, x, y) == 15);
    // The text is white over a grey shadow.
    int white = 0, grey = 0;
    for (uint8_t p : page2) {
        white += p == 15;
        grey += p == 7;
    }
    EXPECT_GT(white, 1000);
    EXPECT_GT(grey, 500);
}

TEST(ShowHelpScreens, EscHeldAtTheStartPassesPageOneOnRelease) {
    Frame frame;
    const int returned = ShowPages({{0, Esc, true}, {12, Esc, false}, {40, Esc, true}}, {11, 39});
    EXPECT_EQ(returned, 40) << "page 2 waits for a new press";
    ASSERT_EQ(user.screens.size(), 2u);
    EXPECT_EQ(Pixel(user.screens[0], 0, 80), 16) << "page 1 shown while held";
    EXPECT_EQ(Pixel(user.screens[1], 0, 80), 128 + 0) << "page 2 after the release";
}

TEST(ShowHelpScreens, OtherKeysDoNothing) {
    Frame frame;
    const int returned = ShowPages({{5, 57, true}, {6, 28, true}, {7, 16, true}, {8, 57, false},
                                    {15, Esc, true}, {16, Esc, false}, {20, 72, true}, {25, 72, false},
                                    {33, Esc, true}},
                                   {14, 32});
    EXPECT_EQ(returned, 33);
    ASSERT_EQ(user.screens.size(), 2u);
    EXPECT_EQ(Pixel(user.screens[0], 0, 80), 16);
    EXPECT_EQ(Pixel(user.screens[1], 0, 80), 128);
}

TEST(DrawShadowText, WhiteOverGreyOnePixelRightAndDown) {
    Frame frame;
    SelectFont(8);
    DrawShadowText(10, 20, "\xdb");   // a full block
    for (int y = 20; y <= 28; ++y)
        for (int x = 10; x <= 18; ++x) {
            const bool text = x <= 17 && y <= 27;
            const bool shadow = x >= 11 && y >= 21;
            EXPECT_EQ(frame.At(x, y), text ? 15 : shadow ? 7 : 0) << x << "," << y;
        }
}

TEST(TileBackground, CoversTheTop192RowsOnly) {
    Frame frame(9);
    for (int n = 0; n < 256; ++n)
        MapTileSheet[256 * 2 + n] = uint8_t(n);
    TileBackground(2);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(frame.At(x, y), y < 192 ? (y % 16) * 16 + x % 16 : 9) << x << "," << y;
}
