// tests/platform/pc/record_test.cpp -- records and replays: the frame cost setting, the
// record's header, frame lines in scripts and in delivery, and the probe program recorded
// and replayed (keys, pointer, time of day, frames, a replay that no longer matches).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/inside.h"
#include "platform/pc/delivery.h"
#include "platform/pc/machine.h"
#include "platform/pc/record.h"
#include "platform/pc/settings.h"
#include "tests/platform/runner.h"

//-----------------------------------------------------------------------------
// VW_FRAME_TICKS
//-----------------------------------------------------------------------------
TEST(FrameTicksSetting, NumberListOrRangeWithSeed) {
    // For a range, first repeats the low end, because frameTicks is expected to hold it. The list
    // stays empty unless the text has commas, and low, high and seed count only when range is
    // true.
    struct Case {
        const char* text;
        bool ok;
        uint32_t first;
        std::vector<uint32_t> list;
        bool range;
        uint32_t low, high, seed;
    };
    // The largest cost taken is 1000000, and 1000001 is refused. A range without "@" gets seed 1,
    // so "2-9" and "2-9@1" would mean the same. Equal ends are a valid range, reversed ends are
    // not. The forms don't mix: "2,3-4" fails, and so does "4@2", since a seed belongs to a range
    // only.
    const Case cases[] = {
        {"4", true, 4, {}, false, 0, 0, 0},
        {"0", true, 0, {}, false, 0, 0, 0},
        {"3,5,9", true, 3, {3, 5, 9}, false, 0, 0, 0},
        {"2-9", true, 2, {}, true, 2, 9, 1},
        {"2-9@17", true, 2, {}, true, 2, 9, 17},
        {"5-5", true, 5, {}, true, 5, 5, 1},
        {"1000000", true, 1000000, {}, false, 0, 0, 0},
        {"1000001", false, 0, {}, false, 0, 0, 0},
        {"", false, 0, {}, false, 0, 0, 0},
        {"a", false, 0, {}, false, 0, 0, 0},
        {"3,", false, 0, {}, false, 0, 0, 0},
        {",3", false, 0, {}, false, 0, 0, 0},
        {"9-2", false, 0, {}, false, 0, 0, 0},
        {"2-", false, 0, {}, false, 0, 0, 0},
        {"-2", false, 0, {}, false, 0, 0, 0},
        {"2-9@", false, 0, {}, false, 0, 0, 0},
        {"2-9@x", false, 0, {}, false, 0, 0, 0},
        {"2,3-4", false, 0, {}, false, 0, 0, 0},
        {"4@2", false, 0, {}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlatformSettings s{};
        ASSERT_EQ(ParseFrameTicks(c.text, s), c.ok);
        // A refused text is judged by the return value alone; what the parser leaves in the
        // settings after a failure is not pinned down here.
        if (!c.ok) continue;
        EXPECT_EQ(s.frameTicks, c.first);
        EXPECT_EQ(s.frameTicksList, c.list);
        EXPECT_EQ(s.frameTicksRange, c.range);
        if (c.range) {
            EXPECT_EQ(s.frameTicksMin, c.low);
            EXPECT_EQ(s.frameTicksMax, c.high);
            EXPECT_EQ(s.frameTicksSeed, c.seed);
        }
    }
}

// "frames plain N" ends at the sum of the frames' costs.
TEST(FrameTicksSetting, FramesTakeTheListInTurnAndDrawFromTheRange) {
    // Runs the probe in the headless machine for the given number of frames and returns the tick
    // it ended at. The probe prints a line such as "frames 3 at 11"; the 4 skips the length of "
    // at ", and stoi stops at the newline.
    auto endTick = [](const std::string& setting, int frames) {
        const ProbeResult r = RunProbe({{"frames", "plain", std::to_string(frames)},
                                        {"VW_MACHINE=headless", "VW_FRAME_TICKS=" + setting}});
        // EXPECT and not ASSERT, because a lambda that returns a value can't hold gtest's ASSERT
        // macros, which return nothing.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return std::stoi(r.out.substr(r.out.find(" at ") + 4));
    };
    // Five frames run over the end of a list of three, so the fourth and fifth start again at its
    // head: 1, 2, 3, 1, 2 makes 9.
    EXPECT_EQ(endTick("1,2,3", 5), 1 + 2 + 3 + 1 + 2);
    EXPECT_EQ(endTick("6", 5), 30);
    // A hundred draws from 2 to 5 add up to between 200 and 500, with about 350 for an even
    // spread. The margins of 30 below catch a draw that sticks to one end of the range.
    const int drawn = endTick("2-5@3", 100);
    EXPECT_GT(drawn, 200 + 30);   // uneven, within the range
    EXPECT_LT(drawn, 500 - 30);
    EXPECT_EQ(endTick("2-5@3", 100), drawn);   // the same every run
    EXPECT_NE(endTick("2-5@4", 100), drawn);   // another seed, other costs
    // With both ends 7 the seed has nothing to choose between, so ten frames must cost exactly 70.
    EXPECT_EQ(endTick("7-7@4", 10), 70);
}

//-----------------------------------------------------------------------------
// The header
//-----------------------------------------------------------------------------
TEST(RecordHeader, CommentLinesBeforeTheFirstEvent) {
    // The expected time is in hundredths of a second since midnight and is compared only when
    // timeGiven is true.
    struct Case {
        const char* text;
        bool timeGiven;
        uint32_t hundredths;
        const char* program;
        const char* mouse;
    };
    // 09:30:15.42 is 34215 seconds, so 3421542 hundredths; 23:59:59.99 gives 8639999, one short of
    // a full day, and its line also shows that a carriage return before the newline is tolerated.
    // The hour 25 is refused without ending the header: the program line after it is still read.
    const Case cases[] = {
        {"# Vektorwhirl record\n# program: VEKTRO 1 -R\n# time: 09:30:15.42\n# machine: window\n# mouse: none\n1 frame\n",
         true, ((9 * 60 + 30) * 60 + 15) * 100 + 42, "VEKTRO 1 -R", "none"},
        {"# time: 23:59:59.99\r\n", true, 8639999, "", ""},
        {"\n  # time: 01:02\n", false, 0, "", ""},                 // the key must start the line
        {"1 frame\n# time: 01:02:03.04\n", false, 0, "", ""},      // after the first event: a comment
        {"# time: 25:00\n# program: worldedit\n", false, 0, "worldedit", ""},
        {"", false, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RecordHeader h = ReadRecordHeader(c.text);
        EXPECT_EQ(h.timeGiven, c.timeGiven);
        if (c.timeGiven) {
            EXPECT_EQ(h.startHundredths, c.hundredths);
        }
        // These two are compared in every case, so a key that is absent must come back as an empty
        // string.
        EXPECT_EQ(h.program, c.program);
        EXPECT_EQ(h.mouse, c.mouse);
    }
}

//-----------------------------------------------------------------------------
// Frame lines
//-----------------------------------------------------------------------------
namespace {
// At namespace scope because the interrupt handler takes no arguments and has nowhere else to
// leave its bytes. A test that uses it must clear it first.
std::vector<uint8_t> delivered;   // keyboard bytes the handler got

// Takes one byte per interrupt, so the order in the vector is the order of delivery. The byte is
// read before the interrupt is acknowledged.
void Receive() {
    delivered.push_back(ReadKeyboardData());
    AcknowledgeInterrupt();
}
}  // namespace

// A frame marker in the queue is a barrier: nothing queued behind it is delivered, however late
// the clock, until the marker is removed. Order in the script decides, not the tick alone: bytes
// 01 and 02 are both due at tick 5, but 02 stands after the frame line and has to wait.
TEST(RecordFrames, DeliveryStopsInFrontOfAFrameLine) {
    MachineResetForTests();
    delivered.clear();
    SetInterruptVector(KeyboardInterrupt, Receive);
    std::vector<MachineEvent> events;
    ScriptProblem problem{};
    ASSERT_TRUE(ParseScript("5 bytes 01\n5 frame\n5 bytes 02\n9 frame\n9 bytes 03\n", events, problem)) << problem.message;
    // The size is asserted because the next lines index into the vector.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[1].kind, EventKind::Frame);
    // Scripts count in ticks and events in machine clocks, so the parser has to multiply by
    // ClocksPerTick.
    EXPECT_EQ(events[1].due, 5u * ClocksPerTick);
    for (const MachineEvent& e : events) QueueEvent(e);

    HeadlessAdvanceTo(20 * ClocksPerTick);   // long past both frames
    EXPECT_EQ(delivered, (std::vector<uint8_t>{0x01}));
    // Starts at 0 so that the 5 ticks found below can only have come from FirstFrameMarker.
    uint64_t due = 0;
    ASSERT_TRUE(FirstFrameMarker(due));
    EXPECT_EQ(due, 5u * ClocksPerTick);
    // With the first marker gone, another delivery lets 02 out and stops again at the marker of
    // tick 9. Byte 03, due at that same tick, needs the second removal.
    RemoveFirstFrameMarker();
    DeliverDue(HeadlessClock());
    EXPECT_EQ(delivered, (std::vector<uint8_t>{0x01, 0x02}));
    RemoveFirstFrameMarker();
    DeliverDue(HeadlessClock());
    EXPECT_EQ(delivered, (std::vector<uint8_t>{0x01, 0x02, 0x03}));
    EXPECT_FALSE(FirstFrameMarker(due));

    // A separate problem object, so the message checked can't be left over from the first parse.
    // Lines are counted from 1.
    ScriptProblem bad{};
    EXPECT_FALSE(ParseScript("3 frame 4\n", events, bad));
    EXPECT_EQ(bad.line, 1);
    EXPECT_EQ(bad.message, "frame takes no arguments");
    MachineResetForTests();
}

//-----------------------------------------------------------------------------
// The probe recorded and replayed
//-----------------------------------------------------------------------------
namespace {
// Splits at newlines and leaves them out. A final newline adds no empty last line: "a\nb\n" gives
// two entries. A blank line in the middle is kept as an empty string, and empty text gives no
// lines, so the counts asserted below are exact.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text; start then becomes size + 1,
        // which ends the loop.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
}  // namespace

// The run is driven by a script and recorded, then the record itself serves as the script of a
// second run, whose output must be identical.
TEST(RecordProbe, KeysPointerAndCloseReplayAlike) {
    ScratchDir dir;
    // Every button bit of the mouse driver (left 1, right 2, middle 4) is kept.
    WriteFile(dir.File("script.txt"), "10 down 30\n10 mouse 100 50 1\n160 up 30\n170 mouse 319 199 0\n200 bytes e0 48 e0 c8\n"
                                      "210 mouse 5 6 4\n220 mouse 5 6 7\n230 mouse 5 6 0\n240 close\n");
    const ProbeResult original = RunProbe({{"wait"}, {"VW_MACHINE=headless", "VW_SCRIPT=script.txt", "VW_RECORD=run.rec"}, "", "",
                                           dir.path});
    ASSERT_EQ(original.exitCode, 0) << original.err;
    const std::vector<std::string> lines = Lines(ReadFile(dir.File("run.rec")));
    // Five header lines, then eleven events. The script has only nine: the other two are repeats
    // of the key held from tick 10 to 160.
    ASSERT_EQ(lines.size(), 5u + 11u);
    EXPECT_EQ(lines[1], "# program: platform_probe wait");
    // Keys are recorded as the bytes delivered, not as "down" and "up". Key 30 is 1e in hex, and
    // its release is 9e, the same with the top bit set. The repeats at 130 and 154 stand as lines
    // of their own, so a replay needs no held key to produce them.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()),
              (std::vector<std::string>{"10 bytes 1e", "10 mouse 100 50 1", "130 bytes 1e", "154 bytes 1e", "160 bytes 9e",
                                        "170 mouse 319 199 0", "200 bytes e0 48 e0 c8", "210 mouse 5 6 4",
                                        "220 mouse 5 6 7", "230 mouse 5 6 0", "240 close"}));
    // The columns after "mouse" are event bits, buttons, x and y. At 210 the pointer moves (1) and
    // the middle button goes down (32), which gives 33; at 220 left (2) and right (8) give 10; at
    // 230 the three releases 4, 16 and 64 give 84. The script's x of 5 arrives as 10, while y
    // stays 6.
    EXPECT_NE(original.out.find("210 mouse 33 4 10 6\n220 mouse 10 7 10 6\n230 mouse 84 0 10 6\n"), std::string::npos) << original.out;

    const ProbeResult replay = RunProbe({{"wait"}, {"VW_MACHINE=headless", "VW_SCRIPT=run.rec"}, "", "", dir.path});
    EXPECT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_EQ(replay.out, original.out);
    EXPECT_EQ(replay.err, "");
}

// Two deliveries in one tick are two lines, each written as its delivery ends: a run
// killed right after them keeps both, and its record replays them at their tick.
TEST(RecordProbe, EachDeliveryIsWrittenAsItEnds) {
    ScratchDir dir;
    // An empty script adds no events of its own, so the record can hold only what the probe
    // delivers to itself.
    WriteFile(dir.File("none.txt"), "");
    const ProbeResult original = RunProbe({{"two-deliveries"}, {"VW_MACHINE=headless", "VW_SCRIPT=none.txt",
                                                                "VW_RECORD=run.rec"}, "", "", dir.path});
    // This probe ends with code 7, so 7 and not 0 is the expected outcome here.
    ASSERT_EQ(original.exitCode, 7) << original.err;
    EXPECT_EQ(original.out, "10 key 1e\n10 key 30\n");
    const std::vector<std::string> lines = Lines(ReadFile(dir.File("run.rec")));
    ASSERT_EQ(lines.size(), 5u + 2u);
    // One line may carry several bytes, but these two deliveries must not be merged into "10 bytes
    // 1e 30".
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()),
              (std::vector<std::string>{"10 bytes 1e", "10 bytes 30"}));

    // The record breaks off without a close, so one is added at tick 20 to let the replay end. The
    // replay runs "wait" and not the recorded "two-deliveries": the program line in the header
    // doesn't prevent that.
    WriteFile(dir.File("run.rec"), ReadFile(dir.File("run.rec")) + "20 close\n");
    const ProbeResult replay = RunProbe({{"wait"}, {"VW_MACHINE=headless", "VW_SCRIPT=run.rec"}, "", "", dir.path});
    EXPECT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_EQ(replay.out, "10 key 1e\n10 key 30\nticks 20 at 20\n");
}

// A record goes to a new name or over a regular file; anything else of that name is
// refused before the run starts and left as it is.
TEST(RecordProbe, TheTargetIsCheckedBeforeTheRun) {
    struct Case {
        const char* what;
        int exitCode;
        std::string err;   // after "VW_RECORD <path>: "
    };
    // The cases that may run end with code 0; a refused target gives 2. The name in the first
    // column selects both what is put in place below and which file type must still be there
    // afterwards.
    const Case cases[] = {
        {"missing", 0, ""},
        {"regular", 0, ""},
        {"directory", 2, "is a directory, not a regular file: a record goes to a new name or over a regular file\n"},
        {"fifo", 2, "is a pipe, not a regular file: a record goes to a new name or over a regular file\n"},
        {"device", 2, "is a character device, not a regular file: a record goes to a new name or over a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        WriteFile(dir.File("script.txt"), "10 down 30\n20 close\n");
        const std::string target = dir.File("run.rec");
        const std::string what = c.what;
        if (what == "regular") WriteFile(target, "an old record\n");
        if (what == "directory") {
            ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
        }
        if (what == "fifo") {
            ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
        }
        // mknod is called only for the device case. If the node can't be made, the case is passed
        // over and not counted as a failure.
        if (what == "device" && mknod(target.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) continue;   // needs root
        const ProbeResult r = RunProbe({{"wait"}, {"VW_MACHINE=headless", "VW_SCRIPT=script.txt", "VW_RECORD=run.rec"},
                                        "", "", dir.path});
        EXPECT_EQ(r.exitCode, c.exitCode);
        struct stat st {};
        // lstat looks at the name itself, so a link standing in for the record would not pass as a
        // regular file.
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        if (c.exitCode == 0) {
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(S_ISREG(st.st_mode));
            // The newline in front makes this match a whole line; it is there because the header
            // comes before the first event.
            EXPECT_NE(ReadFile(target).find("\n10 bytes 1e\n"), std::string::npos);
            // The mask drops the file type and keeps all permission bits, so the mode must be
            // exactly read and write for the owner and read for the rest.
            EXPECT_EQ(st.st_mode & 07777, 0644u) << "a new record, or the one that replaced the old, reads as any file";
        } else {
            EXPECT_EQ(r.err, "VW_RECORD run.rec: " + c.err);
            EXPECT_EQ(r.out, "") << "the run never started";
            // Each comparison works both ways: the type must match in its own case and must not in
            // the other two.
            EXPECT_EQ(what == "directory", S_ISDIR(st.st_mode));
            EXPECT_EQ(what == "fifo", S_ISFIFO(st.st_mode));
            EXPECT_EQ(what == "device", S_ISCHR(st.st_mode));
        }
        EXPECT_EQ(ListDir(dir.path), (std::vector<std::string>{"run.rec", "script.txt"})) << "nothing left beside it";
    }
}

// What takes the record's name during the run is not replaced at its end: a directory
// or a FIFO put there stays, and the new record stays beside it under its own name,
// which the message gives; a regular file or a link put there is replaced (the link
// itself, not what it points to).
TEST(RecordProbe, TheTargetIsCheckedAgainAtTheEnd) {
    for (const std::string what : {"directory", "fifo", "link", "regular"}) {
        SCOPED_TRACE(what);
        ScratchDir dir;
        const std::string target = dir.File("run.rec");
        WriteFile(target, "an old record\n");
        WriteFile(dir.File("elsewhere"), "not a record\n");
        // Filled in by the callback during the run and read after it. It is declared before the
        // run because the callback captures it by reference.
        std::string writing;   // the new record's own name beside the old
        ProbeRun run{{"read"}, {"VW_MACHINE=headless", "VW_RECORD=run.rec"}, "", "", dir.path};
        run.whileRunning = [&] {
            // The run has started once its record is being written beside the old one.
            for (int i = 0; i < 2000 && writing.empty(); ++i) {
                for (const std::string& name : ListDir(dir.path))
                    if (name.rfind("run.rec.", 0) == 0) writing = name;
                if (writing.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // The old record has to go first, as mkdir, mkfifo and symlink all fail on a name that
            // exists. In the regular case made keeps the result of unlink; in the others it is
            // overwritten by the call that follows.
            int made = unlink(target.c_str());
            if (what == "directory") made = mkdir(target.c_str(), 0700);
            if (what == "fifo") made = mkfifo(target.c_str(), 0600);
            // The link's text is relative, so it resolves from the scratch directory that holds
            // the link, not from the test's own working directory.
            if (what == "link") made = symlink("elsewhere", target.c_str());
            if (what == "regular") WriteFile(target, "another file\n");
            EXPECT_EQ(made, 0);
        };
        const ProbeResult r = RunProbe(run);
        // Checked here and not in the callback, where an ASSERT would leave only the callback. It
        // also guards the substr(7) below, which would throw on an empty string.
        ASSERT_FALSE(writing.empty()) << "the new record was written beside the old";
        // The run ends with 0 even when the record can't take its name; only the message tells.
        // The check before the start, by contrast, ends with 2.
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "end\n");
        struct stat st {};
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        if (what == "regular" || what == "link") {
            // A regular file, or a link to one, is replaced by the new record (the link
            // itself, never what it points to).
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(S_ISREG(st.st_mode));
            // rfind with position 0 looks only at the start of the text, so this is a prefix test.
            EXPECT_EQ(ReadFile(target).rfind("# Vektorwhirl record", 0), 0u);
            EXPECT_EQ(ReadFile(dir.File("elsewhere")), "not a record\n") << "nothing written through the link";
            EXPECT_EQ(ListDir(dir.path), (std::vector<std::string>{"elsewhere", "run.rec"}));
            continue;
        }
        const std::string kind = what == "directory" ? "a directory" : "a pipe";
        // The first 7 characters of the name are "run.rec", already in the literal, so only the
        // suffix is appended.
        EXPECT_EQ(r.err, "VW_RECORD run.rec: is " + kind +
                             ", not a regular file: a record goes to a new name or over a regular file; the new record "
                             "is run.rec" + writing.substr(7) + "\n");
        EXPECT_EQ(what == "directory", S_ISDIR(st.st_mode));
        EXPECT_EQ(what == "fifo", S_ISFIFO(st.st_mode));
        EXPECT_EQ(ReadFile(dir.File(writing)).rfind("# Vektorwhirl record", 0), 0u) << "the new record kept";
    }
}

// The start time is taken from VW_TIME if that is set, otherwise from the record's header. The
// last run sets both, and its 10:00 must win over the recorded 09:30:15.42.
TEST(RecordProbe, TimeOfDayFromTheRecordUnlessSet) {
    ScratchDir dir;
    WriteFile(dir.File("none.txt"), "");
    const ProbeResult original = RunProbe({{"time"}, {"VW_MACHINE=headless", "VW_TIME=09:30:15.42", "VW_SCRIPT=none.txt",
                                                      "VW_RECORD=run.rec"}, "", "", dir.path});
    ASSERT_EQ(original.out, "09:30:15.42\n");
    EXPECT_NE(ReadFile(dir.File("run.rec")).find("\n# time: 09:30:15.42\n"), std::string::npos);
    const ProbeResult replay = RunProbe({{"time"}, {"VW_MACHINE=headless", "VW_SCRIPT=run.rec"}, "", "", dir.path});
    EXPECT_EQ(replay.out, "09:30:15.42\n");
    const ProbeResult set = RunProbe({{"time"}, {"VW_MACHINE=headless", "VW_SCRIPT=run.rec", "VW_TIME=10:00"}, "", "", dir.path});
    EXPECT_EQ(set.out, "10:00:00.00\n");
}

TEST(RecordProbe, FramesEndAtTheirRecordedTicks) {
    struct Case {
        const char* what;
        const char* script;
        int exitCode;
        std::string out, err;
    };
    // VW_FRAME_TICKS is set to 100 for all of these. Three frames at that cost would end at 300,
    // so the 11 and 40 expected here show that the recorded ticks replace it. The last case has
    // two frames and no close, so the program goes on to a third and the run ends with code 4.
    const Case cases[] = {
        {"three frames, then close", "3 frame\n10 frame\n11 frame\n11 close\n", 0, "frames 3 at 11\n", ""},
        {"frame costs from the record only", "1 frame\n2 frame\n40 frame\n40 close\n", 0, "frames 3 at 40\n", ""},
        {"more frames than recorded", "3 frame\n10 frame\n", 4, "",
         "VW_SCRIPT run.rec: the record does not match this run: the program shows frame 3 after the last one recorded\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        WriteFile(dir.File("run.rec"), c.script);
        const ProbeResult r = RunProbe({{"frames", "plain"}, {"VW_MACHINE=headless", "VW_SCRIPT=run.rec", "VW_FRAME_TICKS=100"},
                                        "", "", dir.path});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    // A program that waits where its record shows a frame.
    ScratchDir dir;
    // Delivery stops in front of a frame line, so a program that only waits could never get past
    // tick 10. The run must report the mismatch and end with 4, not hang.
    WriteFile(dir.File("run.rec"), "10 frame\n");
    const ProbeResult r = RunProbe({{"wait"}, {"VW_MACHINE=headless", "VW_SCRIPT=run.rec"}, "", "", dir.path});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.err, "VW_SCRIPT run.rec: the record does not match this run: the program waits at tick 10 where the "
                     "record shows frame 1\n");
}

// What takes the sound file's name (VW_AUDIO) during the run is checked again before the
// file is renamed over it: a directory, a FIFO or a link put there stays as it is, the
// file is not written and a line says why; a regular file is replaced.
TEST(SoundFileProbe, TheTargetIsCheckedAgainBeforeTheRename) {
    for (const std::string what : {"directory", "fifo", "link", "regular"}) {
        SCOPED_TRACE(what);
        ScratchDir dir;
        const std::string target = dir.File("a.wav");
        WriteFile(dir.File("elsewhere"), "not a sound\n");
        // A flag is enough here, since the partial file's name isn't needed later: unlike a
        // record, it is not kept when the target is refused.
        bool started = false;
        ProbeRun run{{"sound-read"}, {"VW_MACHINE=headless", "VW_AUDIO=a.wav"}, "", "", dir.path};
        run.whileRunning = [&] {
            // The run has started once its sound file is being written under its own name.
            for (int i = 0; i < 2000 && !started; ++i) {
                for (const std::string& name : ListDir(dir.path))
                    if (name.rfind("a.wav.part", 0) == 0) started = true;
                if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // No file of the target's name was created beforehand, so nothing is unlinked, and 0
            // stands as success for the regular case, which makes no system call here.
            int made = 0;
            if (what == "directory") made = mkdir(target.c_str(), 0700);
            if (what == "fifo") made = mkfifo(target.c_str(), 0600);
            if (what == "link") made = symlink("elsewhere", target.c_str());
            if (what == "regular") WriteFile(target, "another file\n");
            EXPECT_EQ(made, 0);
        };
        const ProbeResult r = RunProbe(run);
        ASSERT_TRUE(started) << "the sound file was being written";
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "end\n");
        struct stat st {};
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        if (what == "regular") {
            EXPECT_EQ(r.err, "");
            // A WAV file begins with "RIFF", so these four bytes show that "another file" was
            // replaced by the sound.
            EXPECT_EQ(ReadFile(target).substr(0, 4), "RIFF");
        } else {
            // Only the start and the outcome of the message are matched, so the words for the kind
            // of file are left open.
            EXPECT_NE(r.err.find("VW_AUDIO a.wav: is "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("no sound file written"), std::string::npos) << r.err;
            // The link case relies on the lstat above: stat would follow the link and report the
            // regular file behind it.
            const bool asPut = what == "directory" ? S_ISDIR(st.st_mode)
                               : what == "fifo"    ? S_ISFIFO(st.st_mode)
                                                   : S_ISLNK(st.st_mode);
            EXPECT_TRUE(asPut) << "what was put there stays";
            EXPECT_EQ(ReadFile(dir.File("elsewhere")), "not a sound\n");
        }
        // Holds for all four cases: the partial file is either renamed to the target or removed.
        for (const std::string& name : ListDir(dir.path)) EXPECT_EQ(name.rfind("a.wav.part", 0), std::string::npos) << name;
    }
}
