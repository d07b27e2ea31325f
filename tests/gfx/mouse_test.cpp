// tests/gfx/mouse_test.cpp -- the mouse layer over the driver, with a mouse present.
#include <gtest/gtest.h>

#include "gfx/mouse.h"
#include "gfx/screen.h"
#include "platform/pc/inside.h"
#include "platform/pc/machine.h"
#include "platform/pc/mouse.h"

namespace {

class MouseTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MouseReset()); }
    void TearDown() override { MouseRemoveHandler(); }
    // The driver sees the mouse at (x640, y) with these buttons, and the program looks
    // (two of its waits).
    static void Move(uint16_t x640, uint16_t y, uint16_t buttons) {
        InjectMouseEvent(x640, y, buttons);
        ServiceInterrupts();
        for (int i = 0; i < 2; ++i) {
            MouseDriverWaitBegins();
            MouseDriverWaitEnds();
        }
    }
};

TEST_F(MouseTest, ResetFindsTheDriverAndCentresThePointer) {
    mouseX = 3;
    mouseY = 4;
    mouseButtons = 2;
    EXPECT_TRUE(MouseReset());
    EXPECT_TRUE(mousePresent);
    EXPECT_EQ(mouseX, 160);
    EXPECT_EQ(mouseY, 100);
    EXPECT_EQ(mouseButtons, 0);
}

struct EventCase {
    uint16_t x640, y, buttons;
    uint16_t mouseX, mouseY;
    uint8_t mouseButtons;
};
const EventCase EventCases[] = {
    {639, 199, 0, 319, 199, 0},   // right edge of the screen
    {0, 0, 1, 0, 0, 1},           // left button
    {321, 57, 2, 160, 57, 2},     // odd x is halved down
    {100, 100, 3, 50, 100, 3},    // left and right
    {100, 100, 4, 50, 100, 4},    // middle
};

TEST_F(MouseTest, EventHandlerKeepsButtonsAndScreenPixels) {
    for (const EventCase& c : EventCases) {
        SCOPED_TRACE(testing::Message() << c.x640 << "," << c.y << " buttons " << c.buttons);
        Move(c.x640, c.y, c.buttons);
        EXPECT_EQ(mouseX, c.mouseX);
        EXPECT_EQ(mouseY, c.mouseY);
        EXPECT_EQ(mouseButtons, c.mouseButtons);
    }
}

TEST_F(MouseTest, EventHandlerTakesTheLowByteOfTheButtonsAndHalvesX) {
    MouseEventHandler(0xFFFF, 0x0102, 639, 123);
    EXPECT_EQ(mouseButtons, 2);
    EXPECT_EQ(mouseX, 319);
    EXPECT_EQ(mouseY, 123);
}

// A press and release that both come between two looks of the program: the press stays
// until the program has looked (two of its waits), then the release comes.
TEST_F(MouseTest, PressAndReleaseBetweenTwoReadsAreEachSeen) {
    Move(200, 80, 0);
    InjectMouseEvent(200, 80, 1);
    InjectMouseEvent(200, 80, 0);
    ServiceInterrupts();
    EXPECT_EQ(mouseButtons, 1);
    WaitForInterrupt();
    EXPECT_EQ(mouseButtons, 1);
    WaitForInterrupt();
    EXPECT_EQ(mouseButtons, 0);
}

TEST_F(MouseTest, SetWindowConfinesThePointer) {
    MouseSetWindow(16, 32, 255, 191);
    for (const auto& at : {std::pair<uint16_t, uint16_t>{0, 0}, {639, 199}, {20, 199}, {639, 0}, {300, 100}}) {
        SCOPED_TRACE(testing::Message() << at.first << "," << at.second);
        Move(at.first, at.second, 0);
        EXPECT_GE(mouseX, 16);
        EXPECT_LE(mouseX, 255);
        EXPECT_GE(mouseY, 32);
        EXPECT_LE(mouseY, 191);
    }
    Move(0, 0, 0);
    EXPECT_EQ(mouseX, 16);
    EXPECT_EQ(mouseY, 32);
    MouseSetWindow(0, 0, 319, 199);
    Move(639, 199, 0);
    EXPECT_EQ(mouseX, 319);
    EXPECT_EQ(mouseY, 199);
}

TEST_F(MouseTest, ShowAndHideNestInTheDriver) {
    const int hidden = MouseDriverCursorCounter();
    MouseShow();
    EXPECT_EQ(MouseDriverCursorCounter(), hidden + 1);
    MouseHide();
    MouseHide();
    EXPECT_EQ(MouseDriverCursorCounter(), hidden - 1);
    MouseShow();
    EXPECT_EQ(MouseDriverCursorCounter(), hidden);
}

TEST_F(MouseTest, SetTextModeRemovesTheHandler) {
    SetGraphicsMode();
    Move(400, 150, 1);
    EXPECT_EQ(mouseX, 200);
    SetTextMode();
    EXPECT_TRUE(mousePresent);
    Move(10, 20, 2);
    EXPECT_EQ(mouseX, 200);
    EXPECT_EQ(mouseY, 150);
    EXPECT_EQ(mouseButtons, 1);
}

}  // namespace
