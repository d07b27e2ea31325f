// tests/platform/pc/mouse_test.cpp -- the mouse driver: reset state, the nested cursor
// counter, event bits, masks and ranges.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/machine.h"
#include "platform/pc/mouse.h"

namespace {
struct Call {
    uint16_t events, buttons, x, y;
    bool operator==(const Call&) const = default;
};
std::vector<Call> calls;   // what the event routine was given

void Routine(uint16_t events, uint16_t buttons, uint16_t x, uint16_t y) {
    calls.push_back({events, buttons, x, y});
}

// The program has looked at the buttons: two of its waits have begun since the last report.
void ProgramLooks() {
    for (int i = 0; i < 2; ++i) {
        MouseDriverWaitBegins();
        MouseDriverWaitEnds();
    }
}

class Mouse : public testing::Test {
protected:
    void SetUp() override {
        MachineResetForTests();
        MouseResetForTests();
        calls.clear();
        ASSERT_TRUE(MouseDriverReset());
    }
};
}  // namespace

TEST_F(Mouse, ResetCentresHidesAndCoversTheScreen) {
    EXPECT_EQ(MouseDriverCursorCounter(), -1);
    EXPECT_EQ(MouseDriverX(), 320);
    EXPECT_EQ(MouseDriverY(), 100);
    EXPECT_EQ(MouseDriverButtons(), 0);
    MouseDeliver(639, 199, 0);
    EXPECT_EQ(MouseDriverX(), 639);
    EXPECT_EQ(MouseDriverY(), 199);
    EXPECT_TRUE(calls.empty());   // no routine until function 0Ch
}

TEST_F(Mouse, CursorCounterNestsAndNeverPassesZero) {
    struct Step {
        bool show;
        int counter;
    };
    const Step steps[] = {{true, 0}, {true, 0}, {false, -1}, {false, -2}, {true, -1}, {true, 0}};
    for (const Step& s : steps) {
        if (s.show) {
            MouseDriverShowCursor();
        } else {
            MouseDriverHideCursor();
        }
        EXPECT_EQ(MouseDriverCursorCounter(), s.counter);
    }
    MouseDriverReset();
    EXPECT_EQ(MouseDriverCursorCounter(), -1);
}

TEST_F(Mouse, EventBitsForMovesAndEachButton) {
    MouseDriverSetHandler(0x7F, Routine);
    struct Case {
        uint16_t x, y, buttons;
        uint16_t events;   // 0: the routine is not called
    };
    const Case cases[] = {
        {200, 50, 0, 1},     {200, 50, 1, 2},    {200, 50, 0, 4},     {200, 50, 2, 8},
        {200, 50, 0, 16},    {200, 50, 4, 32},   {200, 50, 0, 64},    {200, 50, 0, 0},
        {210, 60, 3, 1 | 2 | 8},                 {210, 60, 1, 16},    {300, 60, 0, 1 | 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " buttons " << c.buttons);
        calls.clear();
        MouseDeliver(c.x, c.y, c.buttons);
        ProgramLooks();
        if (c.events == 0) {
            EXPECT_TRUE(calls.empty());
        } else {
            EXPECT_EQ(calls, (std::vector<Call>{{c.events, c.buttons, c.x, c.y}}));
        }
    }
}

TEST_F(Mouse, MaskSelectsTheEventsReported) {
    MouseDriverSetHandler(2 | 4, Routine);
    MouseDeliver(10, 10, 0);
    MouseDeliver(20, 20, 1);
    ProgramLooks();
    MouseDeliver(20, 20, 0);
    ProgramLooks();
    EXPECT_EQ(calls, (std::vector<Call>{{2, 1, 20, 20}, {4, 0, 20, 20}}));
    MouseDriverSetHandler(0, Routine);
    MouseDeliver(30, 30, 1);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Mouse, RangesClampThePointer) {
    MouseDriverSetHandler(0x7F, Routine);
    MouseDriverSetHorizontalRange(32, 510);
    MouseDriverSetVerticalRange(191, 32);   // given either way round
    EXPECT_EQ(MouseDriverX(), 320);
    EXPECT_EQ(MouseDriverY(), 100);
    MouseDeliver(639, 199, 0);
    EXPECT_EQ(MouseDriverX(), 510);
    EXPECT_EQ(MouseDriverY(), 191);
    MouseDeliver(0, 0, 0);
    EXPECT_EQ(MouseDriverX(), 32);
    EXPECT_EQ(MouseDriverY(), 32);
    MouseDriverSetHorizontalRange(100, 200);   // a new range moves the pointer inside
    EXPECT_EQ(MouseDriverX(), 100);
    MouseDriverSetHorizontalRange(0, 639);
    MouseDriverSetVerticalRange(0, 199);
    MouseDeliver(639, 199, 0);
    EXPECT_EQ(MouseDriverX(), 639);
    EXPECT_EQ(MouseDriverY(), 199);
}

TEST_F(Mouse, InjectedReportsArriveAtTheNextSafePoint) {
    MouseDriverSetHandler(0x7F, Routine);
    InjectMouseEvent(638, 199, 1);
    EXPECT_TRUE(calls.empty());
    ServiceInterrupts();
    EXPECT_EQ(calls, (std::vector<Call>{{1 | 2, 1, 638, 199}}));
}

//-----------------------------------------------------------------------------
// Every click is one click
//-----------------------------------------------------------------------------

// A press and its release in one delivery outside a wait (a tap, a fast click on a busy
// machine): the press is given at once, the release waits until two of the program's
// waits have begun, and at the second the wait ends at once with it.
TEST_F(Mouse, AReleaseWaitsUntilTheProgramHasLookedAtThePress) {
    MouseDriverSetHandler(0x7F, Routine);
    MouseDeliver(100, 50, 1);
    MouseDeliver(100, 50, 0);
    EXPECT_EQ(MouseDriverButtons(), 1);
    EXPECT_EQ(MouseDriverHeldReports(), 1);
    EXPECT_FALSE(MouseDriverWaitBegins()) << "the first wait may come before any look";
    MouseDriverWaitEnds();
    EXPECT_EQ(MouseDriverButtons(), 1);
    EXPECT_TRUE(MouseDriverWaitBegins());
    MouseDriverWaitEnds();
    EXPECT_EQ(MouseDriverButtons(), 0);
    EXPECT_EQ(MouseDriverHeldReports(), 0);
    EXPECT_EQ(calls, (std::vector<Call>{{1 | 2, 1, 100, 50}, {4, 0, 100, 50}}));
}

// A change delivered inside a wait is looked at before the next wait: the release is given
// when that one begins.
TEST_F(Mouse, AChangeGivenInsideAWaitIsSeenByTheNextWait) {
    MouseDriverSetHandler(0x7F, Routine);
    MouseDriverWaitBegins();
    MouseDeliver(100, 50, 2);
    MouseDriverWaitEnds();
    MouseDeliver(100, 50, 0);
    EXPECT_EQ(MouseDriverButtons(), 2);
    EXPECT_TRUE(MouseDriverWaitBegins());
    MouseDriverWaitEnds();
    EXPECT_EQ(MouseDriverButtons(), 0);
}

// A double tap in one delivery, with moves after it: each change on a look of its own,
// the moves in their order, none lost; a move before any change goes at once.
TEST_F(Mouse, HeldReportsKeepTheirOrderAndEachChangeIsSeen) {
    MouseDriverSetHandler(0x7F, Routine);
    MouseDeliver(10, 10, 0);
    MouseDeliver(10, 10, 1);
    MouseDeliver(10, 10, 0);
    MouseDeliver(10, 10, 1);
    MouseDeliver(10, 10, 0);
    MouseDeliver(40, 20, 0);
    MouseDeliver(50, 30, 0);
    EXPECT_EQ(MouseDriverHeldReports(), 5);
    std::vector<uint16_t> seen;
    for (int wait = 0; wait < 8; ++wait) {
        MouseDriverWaitBegins();
        MouseDriverWaitEnds();
        seen.push_back(MouseDriverButtons());
    }
    EXPECT_EQ(seen, (std::vector<uint16_t>{1, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(calls, (std::vector<Call>{{1, 0, 10, 10}, {2, 1, 10, 10}, {4, 0, 10, 10}, {2, 1, 10, 10},
                                        {4, 0, 10, 10}, {1, 0, 40, 20}, {1, 0, 50, 30}}));
    EXPECT_EQ(MouseDriverHeldReports(), 0);
}

// A program without an event routine (the game) never has a report held for it.
TEST_F(Mouse, WithoutAnEventRoutineNothingIsHeld) {
    MouseDeliver(10, 10, 1);
    MouseDeliver(10, 10, 0);
    EXPECT_EQ(MouseDriverButtons(), 0);
    EXPECT_EQ(MouseDriverHeldReports(), 0);
}

// Through the machine: a press and release injected together are seen, the press at the
// next safe point and the release at the second wait, which then ends without time moving.
TEST_F(Mouse, TheMachinesWaitGivesTheHeldReleaseAndEndsAtOnce) {
    MouseDriverSetHandler(0x7F, Routine);
    InjectMouseEvent(300, 100, 1);
    InjectMouseEvent(300, 100, 0);
    ServiceInterrupts();
    EXPECT_EQ(MouseDriverButtons(), 1);
    WaitForInterrupt();
    EXPECT_EQ(MouseDriverButtons(), 1);
    const uint64_t before = MachineClock();
    WaitForInterrupt();
    EXPECT_EQ(MouseDriverButtons(), 0);
    EXPECT_EQ(MachineClock(), before);
}
