// tests/services/timer_test.cpp -- the fast timer: rates, the BIOS pace, hooks, re-entry.
#include <gtest/gtest.h>

#include <vector>

#include "game/services/timer.h"
#include "platform/pc/machine.h"

namespace {

int biosHandlerCalls;   // calls of the stand-in for the BIOS timer handler
int hookCalls;          // calls of the test hooks
int nestedHookCalls;    // hook calls that began while another was running
bool inHook;            // a test hook is running

// Stands in for the BIOS handler found in vector 8: it acknowledges the controller itself.
void FakeBiosTimer() {
    ++biosHandlerCalls;
    AcknowledgeInterrupt();
}

void CountingHook() {
    if (inHook) ++nestedHookCalls;
    inHook = true;
    ++hookCalls;
    inHook = false;
}

// A hook that lets the next tick in while it runs, as one that enabled interrupts would.
void ReenteringHook() {
    if (inHook) ++nestedHookCalls;
    inHook = true;
    ++hookCalls;
    GetInterruptVector(TimerInterrupt)();
    inHook = false;
}

// A hook that reaches a safe point of the machine, where ticks that are due get delivered.
void WaitingHook() {
    if (inHook) ++nestedHookCalls;
    inHook = true;
    ++hookCalls;
    ServiceInterrupts();
    inHook = false;
}

void Tick() {
    GetInterruptVector(TimerInterrupt)();
}

class TimerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(TimerInstalled());
        original = GetInterruptVector(TimerInterrupt);
        SetInterruptVector(TimerInterrupt, FakeBiosTimer);
        biosHandlerCalls = hookCalls = nestedHookCalls = 0;
        inHook = false;
    }
    void TearDown() override {
        StopTimer();
        SetInterruptVector(TimerInterrupt, original);
    }
    InterruptHandler original = nullptr;
};

struct RateCase {
    uint16_t rate;
    uint16_t divisor;
};
// 1193180 div 19 is 62798 (remainder 18); div, not rounding, as 240 -> 4971 also shows.
const RateCase RateCases[] = {
    {0, 62798}, {18, 62798}, {19, 62798}, {20, 59659}, {240, 4971}, {1000, 1193}, {65535, 18},
};

TEST_F(TimerTest, DivisorIsClockDivRateWithRatesBelow19Raised) {
    for (const RateCase& c : RateCases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate);
        StartTimer(c.rate);
        EXPECT_EQ(TimerDivisor, c.divisor);
        EXPECT_EQ(TimerDivisorInUse(), c.divisor);
        EXPECT_TRUE(TimerInstalled());
        StopTimer();
    }
}

TEST_F(TimerTest, PreviousHandlerFirstOnTheFourteenthTickThenEvery13thOr14th) {
    BiosTickAccumulator = 0;
    StartTimer(240);
    std::vector<int> callTicks;
    const uint32_t acksBefore = AcknowledgeCount();
    constexpr int Ticks = 2000;
    for (int tick = 1; tick <= Ticks; ++tick) {
        const int before = biosHandlerCalls;
        Tick();
        if (biosHandlerCalls != before) callTicks.push_back(tick);
    }
    ASSERT_FALSE(callTicks.empty());
    EXPECT_EQ(callTicks.front(), 14);
    for (size_t i = 1; i < callTicks.size(); ++i) {
        const int gap = callTicks[i] - callTicks[i - 1];
        EXPECT_TRUE(gap == 13 || gap == 14) << "gap " << gap << " before tick " << callTicks[i];
    }
    // One call per 65536 PIT clocks.
    EXPECT_EQ(biosHandlerCalls, int(uint32_t(Ticks) * 4971u / 65536u));
    // Every tick is acknowledged exactly once, by us or by the previous handler.
    EXPECT_EQ(AcknowledgeCount() - acksBefore, uint32_t(Ticks));
    EXPECT_EQ(BiosTickAccumulator, uint16_t(uint32_t(Ticks) * 4971u));
}

TEST_F(TimerTest, SecondStartInstallsOnceAndKeepsThePreviousHandler) {
    StartTimer(240);
    const InterruptHandler ours = GetInterruptVector(TimerInterrupt);
    EXPECT_NE(ours, FakeBiosTimer);
    const uint32_t programmings = TimerProgrammings();
    SetTickHook(CountingHook);
    StartTimer(100);
    EXPECT_EQ(GetInterruptVector(TimerInterrupt), ours);
    EXPECT_EQ(TimerDivisor, 4971);
    EXPECT_EQ(TimerProgrammings(), programmings);
    Tick();
    EXPECT_EQ(hookCalls, 1) << "the second StartTimer must not reset the hook";
    StopTimer();
    EXPECT_EQ(GetInterruptVector(TimerInterrupt), FakeBiosTimer);
}

TEST_F(TimerTest, StopRestoresVectorAndBiosRateAndKeepsCounters) {
    StartTimer(240);
    for (int i = 0; i < 5; ++i) Tick();
    const uint32_t ticks = TimerTicks;
    const uint16_t accumulator = BiosTickAccumulator;
    StopTimer();
    EXPECT_FALSE(TimerInstalled());
    EXPECT_EQ(GetInterruptVector(TimerInterrupt), FakeBiosTimer);
    EXPECT_EQ(TimerDivisorInUse(), 65536u);
    EXPECT_EQ(TimerTicks, ticks);
    EXPECT_EQ(BiosTickAccumulator, accumulator);
}

TEST_F(TimerTest, StopWithoutStartChangesNothing) {
    const uint32_t programmings = TimerProgrammings();
    StopTimer();
    EXPECT_EQ(GetInterruptVector(TimerInterrupt), FakeBiosTimer);
    EXPECT_EQ(TimerProgrammings(), programmings);
}

TEST_F(TimerTest, CountTicksRunsUntilAnotherHookIsSet) {
    SetTickHook(CountingHook);
    StartTimer(240);   // puts CountTicks back
    const uint32_t start = TimerTicks;
    for (int i = 0; i < 7; ++i) Tick();
    EXPECT_EQ(TimerTicks - start, 7u);
    EXPECT_EQ(hookCalls, 0);
    SetTickHook(CountingHook);
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(TimerTicks - start, 7u);
    EXPECT_EQ(hookCalls, 3);
}

struct ReentryCase {
    const char* what;
    uint16_t accumulator;     // before the outer tick
    int biosCalls;            // expected calls of the previous handler for both ticks
};
const ReentryCase ReentryCases[] = {
    {"no carry on either tick", 0, 0},
    {"carry on the re-entered tick", uint16_t(65536 - 2 * 4971), 1},
    {"carry on the outer tick", uint16_t(65536 - 4971), 1},
};

TEST_F(TimerTest, ReenteredTickSkipsTheHookButKeepsTheBiosPace) {
    for (const ReentryCase& c : ReentryCases) {
        SCOPED_TRACE(c.what);
        StartTimer(240);
        SetTickHook(ReenteringHook);
        BiosTickAccumulator = c.accumulator;
        biosHandlerCalls = hookCalls = nestedHookCalls = 0;
        const uint32_t acksBefore = AcknowledgeCount();
        Tick();
        EXPECT_EQ(hookCalls, 1);
        EXPECT_EQ(nestedHookCalls, 0);
        EXPECT_EQ(BiosTickAccumulator, uint16_t(c.accumulator + 2 * 4971));
        EXPECT_EQ(biosHandlerCalls, c.biosCalls);
        EXPECT_EQ(AcknowledgeCount() - acksBefore, 2u) << "each tick acknowledged once";
        // The service is not left busy: the next tick calls the hook again.
        Tick();
        EXPECT_EQ(hookCalls, 2);
        StopTimer();
    }
}

TEST_F(TimerTest, MachineDeliversOneHookCallPerTickNeverNested) {
    SetInterruptVector(TimerInterrupt, original);   // the machine's own BIOS handler
    StartTimer(240);
    SetTickHook(WaitingHook);
    const uint16_t accumulator = BiosTickAccumulator;
    const uint32_t biosCount = BiosTickCount();
    const uint64_t machineStart = MachineTicks();
    while (hookCalls < 300) WaitForInterrupt();
    EXPECT_EQ(nestedHookCalls, 0);
    // At 240 Hz one of our ticks is one machine tick.
    EXPECT_NEAR(double(MachineTicks() - machineStart), double(hookCalls), 1.0);
    // The BIOS tick count advanced once per 65536 PIT clocks of our ticks.
    EXPECT_EQ(BiosTickCount() - biosCount, (accumulator + uint32_t(hookCalls) * 4971u) / 65536u);
}

}  // namespace
