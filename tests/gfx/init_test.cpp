// tests/gfx/init_test.cpp -- the library's state before a program does anything, and the
// mouse layer of a program that never resets the mouse (as the game). A binary of its own
// so that no other test has touched the state.
#include <gtest/gtest.h>

#include "gfx/mouse.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "platform/pc/machine.h"
#include "platform/pc/mouse.h"
#include "platform/pc/video.h"

namespace {

// A stand-in for whoever else may have asked the driver for events.
int otherHandlerCalls;     // events it was called for
uint16_t otherHandlerX;    // x of the last one, 640 scale
void OtherHandler(uint16_t, uint16_t, uint16_t x, uint16_t) {
    ++otherHandlerCalls;
    otherHandlerX = x;
}

TEST(Initialisation, StateBeforeTheProgramRuns) {
    EXPECT_EQ(screenBase, VideoMemory());
    EXPECT_NE(screenBase, nullptr);
    EXPECT_EQ(videoMode, 3);
    EXPECT_EQ(drawTarget, nullptr);
    EXPECT_EQ(rowWidth, 0);
    EXPECT_EQ(fontHeight, 0);
    EXPECT_EQ(fontTable, nullptr);
    EXPECT_EQ(textBackground, 0);
    EXPECT_FALSE(mousePresent);
    EXPECT_EQ(mouseButtons, 0);
}

TEST(Initialisation, WithoutMouseResetNeitherTextModeNorTheWindowCallsTheDriver) {
    ASSERT_TRUE(MouseDriverReset());
    MouseDriverSetHandler(0xFF, OtherHandler);
    SetGraphicsMode();
    MouseSetWindow(10, 10, 20, 20);
    MouseInstallHandler();
    SetTextMode();
    InjectMouseEvent(600, 190, 1);
    ServiceInterrupts();
    // The driver still calls the routine it had, with the pointer not confined.
    EXPECT_EQ(otherHandlerCalls, 1);
    EXPECT_EQ(otherHandlerX, 600);
    EXPECT_EQ(mouseX, 0);
    EXPECT_FALSE(mousePresent);
    MouseDriverSetHandler(0, nullptr);
}

}  // namespace
