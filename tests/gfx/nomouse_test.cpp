// tests/gfx/nomouse_test.cpp -- the mouse layer on a machine without a mouse driver
// (run with VW_MOUSE=none).
#include <gtest/gtest.h>

#include "gfx/mouse.h"
#include "gfx/screen.h"
#include "platform/pc/machine.h"

namespace {

TEST(NoMouse, ResetFailsAndLeavesThePointerCentred) {
    mouseX = 1;
    mouseY = 2;
    mouseButtons = 3;
    EXPECT_FALSE(MouseReset());
    EXPECT_FALSE(mousePresent);
    EXPECT_EQ(mouseX, 160);
    EXPECT_EQ(mouseY, 100);
    EXPECT_EQ(mouseButtons, 0);
    // No handler is installed: nothing the driver might report reaches the variables.
    InjectMouseEvent(600, 190, 1);
    ServiceInterrupts();
    EXPECT_EQ(mouseX, 160);
    EXPECT_EQ(mouseButtons, 0);
    MouseSetWindow(0, 0, 10, 10);
    SetTextMode();
    EXPECT_FALSE(mousePresent);
}

}  // namespace
