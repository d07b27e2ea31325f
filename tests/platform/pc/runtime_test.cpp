// tests/platform/pc/runtime_test.cpp -- allocator, exit-handler chain, run-time errors,
// faults, settings and the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>

#include "platform/pc/inside.h"
#include "platform/pc/runtime.h"
#include "platform/pc/settings.h"
#include "tests/platform/runner.h"

//-----------------------------------------------------------------------------
// Allocator
//-----------------------------------------------------------------------------
TEST(Allocate, ZeroBytesIsNoBlockAndNoError) {
    // Counts are compared with the value on entry, since other code in the process may already
    // hold blocks.
    const uint64_t before = AllocatedBytes();
    EXPECT_EQ(Allocate(0), nullptr);
    EXPECT_EQ(AllocatedBytes(), before);
    // A null block of size zero has to be accepted, so that callers can pair every Allocate with a
    // Release even when they asked for nothing.
    Release(nullptr, 0);
}

TEST(Allocate, GivesZeroFilledBlocksAndCountsThem) {
    const uint64_t before = AllocatedBytes();
    auto* block = static_cast<uint8_t*>(Allocate(64400));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64400; ++i) ASSERT_EQ(block[i], 0) << "byte " << i;
    EXPECT_EQ(AllocatedBytes(), before + 64400);
    // Release is told the size again, and the count falls by that amount, so it must equal the
    // size allocated.
    Release(block, 64400);
    EXPECT_EQ(AllocatedBytes(), before);
}

TEST(AllocateDeathTest, OverTheLimitEndsWithError203) {
    // The block runs in a child process, so the lowered limit never reaches the other tests. The
    // first 60 bytes fit under the 100 left; the second would make 120 and ends the child with
    // 203. The empty pattern accepts whatever is on standard error.
    EXPECT_EXIT(
        {
            SetMemoryLimit(AllocatedBytes() + 100);
            Allocate(60);
            Allocate(60);
        },
        testing::ExitedWithCode(203), "");
}

TEST(Allocate, LimitCountsWhatIsGivenBack) {
    // Without credit for released bytes the second request would count as 120 of 100 and end the
    // whole test program with error 203.
    SetMemoryLimit(AllocatedBytes() + 100);
    void* a = Allocate(60);
    Release(a, 60);
    void* b = Allocate(60);   // fits again
    EXPECT_NE(b, nullptr);
    Release(b, 60);
    // The limit belongs to the process and outlasts this test, so it is not left at the tight
    // value for the tests that follow.
    SetMemoryLimit(0);
}

TEST(AllocateEndToEnd, MemoryLimitSettingReportsError203) {
    // Two blocks of 100 bytes are asked for under a limit of 150: the first prints its line, the
    // second would reach 200 and ends the probe before its own line. Hence exactly one "block" in
    // the output.
    const ProbeResult r = RunProbe({{"allocate", "2", "100"}, {"VW_MEMORY_LIMIT=150", "VW_MACHINE=headless"}});
    EXPECT_EQ(r.exitCode, 203);
    EXPECT_TRUE(std::regex_match(r.out, std::regex("block\nRuntime error 203 at 0000:[0-9A-F]{4,}\\.\n"))) << r.out;
}

//-----------------------------------------------------------------------------
// Exit handlers and run-time errors
//-----------------------------------------------------------------------------
namespace {
// These are only compared by address. They do not call the handler they replace, so neither may
// still be installed when the test program ends.
void HandlerA() {}
void HandlerB() {}
}  // namespace

TEST(ExitHandler, SetReturnsThePreviousOne) {
    const ExitHandler platform = SetExitHandler(HandlerA);
    EXPECT_NE(platform, nullptr);
    EXPECT_EQ(SetExitHandler(HandlerB), HandlerA);
    // Putting the platform's handler back both checks the last return value and restores the chain
    // for the rest of the process.
    EXPECT_EQ(SetExitHandler(platform), HandlerB);
}

TEST(ExitHandlerEndToEnd, ChainRunsNewestFirstWithTheExitCode) {
    // The probe installs FirstHandler, then SecondHandler, and each calls the one it replaced.
    // Halt(7) therefore enters the second, which sees ExitCode already set to 7, then the first,
    // then the platform's handler.
    const ProbeResult r = RunProbe({{"halt", "7"}, {"VW_MACHINE=headless"}});
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_EQ(r.out, "second handler, exit code 7\nfirst handler\n");
    EXPECT_EQ(r.err, "");
}

TEST(ExitHandlerEndToEnd, ReturningFromProgramMainIsHaltZero) {
    const ProbeResult r = RunProbe({{"return"}, {"VW_MACHINE=headless"}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "returning\n");
}

TEST(ExitHandlerEndToEnd, HaltInsideTheChainGoesStraightToTheEnd) {
    // The probe calls Halt(4), and its handler calls Halt(9). The later code wins, and the single
    // output line shows that the handler is not entered a second time.
    const ProbeResult r = RunProbe({{"halt-in-handler"}, {"VW_MACHINE=headless"}});
    EXPECT_EQ(r.exitCode, 9);
    EXPECT_EQ(r.out, "handler halts again\n");
}

TEST(RunErrorEndToEnd, ReportsNumberAndAddressAndExitsWithTheNumber) {
    // The program's handler runs before the report is written, so its line comes first. The
    // address differs between builds, so only its form is matched.
    const ProbeResult r = RunProbe({{"runerror", "106"}, {"VW_MACHINE=headless"}});
    EXPECT_EQ(r.exitCode, 106);
    EXPECT_TRUE(std::regex_match(r.out, std::regex("first handler\nRuntime error 106 at 0000:[0-9A-F]{4,}\\.\n")))
        << r.out;
}

// Pairs a probe command that causes a fault with the run-time error expected, which is also the
// exit code.
struct FaultCase {
    const char* command;
    int number;
};
const FaultCase FaultCases[] = {
    {"segv", 216},
    {"divide", 200},
};

TEST(FaultEndToEnd, HostFaultsBecomeRunTimeErrors) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reports faults itself";
#endif
    for (const FaultCase& c : FaultCases) {
        SCOPED_TRACE(c.command);
        const ProbeResult r = RunProbe({{c.command}, {"VW_MACHINE=headless"}});
        EXPECT_EQ(r.exitCode, c.number);
        const std::string expected = "first handler\nRuntime error " + std::to_string(c.number) +
                                     " at 0000:[0-9A-F]{4,}\\.\n";
        EXPECT_TRUE(std::regex_match(r.out, std::regex(expected))) << r.out;
    }
}

TEST(FaultEndToEnd, NoFaultHandlerSettingLeavesTheHostsDefault) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reports faults itself";
#endif
    const ProbeResult r = RunProbe({{"segv"}, {"VW_MACHINE=headless", "VW_NO_FAULT_HANDLER=1"}});
    // With the handler off the probe is killed by the signal itself, so the result carries a
    // signal number and no exit code.
    EXPECT_EQ(r.signal, SIGSEGV);
}

struct ReportCase {
    int number;
    CodeAddress address;
    const char* expected;
};
// Addresses in the main program print segment 0000 whatever the segment field holds, as the 0x1234
// case shows. Offsets are padded to four digits but never cut: 0x5 gives 0005, 0x123456 stays
// whole. Outside the main program the segment is printed as given.
const ReportCase ReportCases[] = {
    {106, {true, 0, 0x1A2B}, "Runtime error 106 at 0000:1A2B."},
    {203, {true, 0x1234, 0x5}, "Runtime error 203 at 0000:0005."},
    {216, {true, 0, 0x123456}, "Runtime error 216 at 0000:123456."},
    {200, {false, 0x7F123, 0xBEEF}, "Runtime error 200 at 7F123:BEEF."},
};

TEST(RunTimeErrorReport, FormsLikeDos) {
    for (const ReportCase& c : ReportCases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(RunTimeErrorReport(c.number, c.address), c.expected);
    }
}

TEST(CodeAddress, MainProgramAndSharedObjects) {
    const CodeAddress own = CodeAddressOf(reinterpret_cast<const void*>(&RunTimeErrorReport));
    EXPECT_TRUE(own.inMainProgram);
    EXPECT_GT(own.offset, 0u);
    // strlen stands for code outside the main program, which holds as long as the C library is
    // linked as a shared object.
    const CodeAddress libc = CodeAddressOf(reinterpret_cast<const void*>(&strlen));
    EXPECT_FALSE(libc.inMainProgram);
    EXPECT_NE(libc.segment, 0u);
}

//-----------------------------------------------------------------------------
// Settings and command line
//-----------------------------------------------------------------------------
struct TimeCase {
    const char* text;
    bool ok;
    uint32_t hundredths;
};
// Values count hundredths of a second from midnight: 12 * 3600 * 100 = 4320000, and 8639999 is the
// last one of the day. Seconds and hundredths may be left out, minutes may not; a point must be
// followed by digits, and three of them are too many.
const TimeCase TimeCases[] = {
    {"12:00:00.00", true, 4320000},
    {"23:59:59.99", true, 8639999},
    {"00:00", true, 0},
    {"7:05:09", true, (7 * 3600 + 5 * 60 + 9) * 100},
    {"24:00:00", false, 0},
    {"12:60:00", false, 0},
    {"12", false, 0},
    {"12:00:00.", false, 0},
    {"12:00:00.123", false, 0},
    {"noon", false, 0},
};

TEST(Settings, TimeOfDayForms) {
    for (const TimeCase& c : TimeCases) {
        SCOPED_TRACE(c.text);
        uint32_t h = 0;
        EXPECT_EQ(ParseTimeOfDay(c.text, h), c.ok);
        // After a failed parse the content of h is left open, so it is compared only on success.
        if (c.ok) {
            EXPECT_EQ(h, c.hundredths);
        }
    }
}

struct BadSettingCase {
    const char* setting;
    const char* named;
};
// The VW_FAIL_CLOSE entries cover a word with no number, a zero and a non-number after the colon.
const BadSettingCase BadSettingCases[] = {
    {"VW_MACHINE=tv", "VW_MACHINE"},
    {"VW_FRAME_TICKS=four", "VW_FRAME_TICKS"},
    {"VW_TIME=25:00", "VW_TIME"},
    {"VW_TICK_LIMIT=-1", "VW_TICK_LIMIT"},
    {"VW_SCALE=huge", "VW_SCALE"},
    {"VW_PRESENT=opengl", "VW_PRESENT"},
    {"VW_MOUSE=maybe", "VW_MOUSE"},
    {"VW_MEMORY_LIMIT=1k", "VW_MEMORY_LIMIT"},
    {"VW_FAIL_CLOSE=write", "VW_FAIL_CLOSE"},
    {"VW_FAIL_CLOSE=sync:0", "VW_FAIL_CLOSE"},
    {"VW_FAIL_CLOSE=rename:x", "VW_FAIL_CLOSE"},
};

TEST(SettingsEndToEnd, BadValuesAreNamedAndEndWithCode2) {
    for (const BadSettingCase& c : BadSettingCases) {
        SCOPED_TRACE(c.setting);
        // The "return" command would print "returning", so an empty output proves that a bad value
        // stops the probe before ProgramMain gets to write.
        const ProbeResult r = RunProbe({{"return"}, {"VW_MACHINE=headless", c.setting}});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(CommandLineEndToEnd, ArgumentsAsCodePage437) {
    // The literal is split after \x9f because the following e is a hexadecimal digit and would be
    // taken into the escape. The probe also prints one index past the last argument, which gives
    // the closing "[]".
    const ProbeResult r = RunProbe({{"args", "-R", "stra\xc3\x9f" "e", "007"}, {"VW_MACHINE=headless"}});
    EXPECT_EQ(r.exitCode, 0);
    // ParamStr(0) is the program, beyond ParamCount() is empty; ß went in as 0xE1 and
    // came out again as UTF-8.
    EXPECT_EQ(r.out, std::string("[") + VW_PROBE + "]\n[args]\n[-R]\n[stra\xc3\x9f" "e]\n[007]\n[]\n");
}
