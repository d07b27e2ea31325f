// tests/fuzz/script_fuzz.cpp -- the headless machine's input script parser over any text:
// it either names a line that exists and says what is wrong there, or gives events in time
// order whose fields are within their ranges; a second parse gives the same.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/inside.h"
#include "platform/pc/delivery.h"
#include "platform/pc/runtime.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool SameEvents(const std::vector<MachineEvent>& a, const std::vector<MachineEvent>& b) {
    // Sizes are compared first, so the index below is valid in both lists.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const MachineEvent& x = a[i];
        const MachineEvent& y = b[i];
        if (x.due != y.due || x.kind != y.kind || x.byte != y.byte || x.prefix != y.prefix ||
            x.typematic != y.typematic || x.x != y.x || x.y != y.y || x.buttons != y.buttons || x.path != y.path ||
            x.wheelX != y.wheelX || x.wheelY != y.wheelY)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The view takes its length from size, so zero bytes inside the input stay part of the text
    // instead of ending it.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<MachineEvent> events;
    ScriptProblem problem{};
    const bool parsed = ParseScript(text, events, problem);

    // The second parse gets its own list and problem, so nothing the first one left behind can
    // make the results agree.
    std::vector<MachineEvent> again;
    ScriptProblem secondProblem{};
    FUZZ_CHECK(ParseScript(text, again, secondProblem) == parsed);
    if (!parsed) {
        // One more than the newlines: "a\nb" has 2 lines, empty text has 1, and an error after a
        // final newline still has a line to name.
        const int lines = int(std::count(text.begin(), text.end(), '\n')) + 1;
        FUZZ_CHECK(problem.line >= 1 && problem.line <= lines);
        FUZZ_CHECK(!problem.message.empty());
        FUZZ_CHECK(secondProblem.line == problem.line && secondProblem.message == problem.message);
        return 0;
    }
    FUZZ_CHECK(SameEvents(events, again));
    for (size_t i = 0; i < events.size(); ++i) {
        const MachineEvent& e = events[i];
        FUZZ_CHECK(e.due % ClocksPerTick == 0);
        // Equal times are allowed, since several events may fall on one tick; the first event has
        // no predecessor to compare with.
        if (i > 0) FUZZ_CHECK(events[i - 1].due <= e.due);
        switch (e.kind) {
        case EventKind::KeyboardByte:
            // A release is the press code with bit 7 set, so codes 1..127 become 0x81..0xFF: key
            // 16 is released as 0x90.
            if (e.typematic == Typematic::Press) FUZZ_CHECK(e.byte >= 1 && e.byte <= 127);
            if (e.typematic == Typematic::Release) FUZZ_CHECK(e.byte >= 0x81);
            FUZZ_CHECK(e.prefix == 0 || e.prefix == 0xE0);
            FUZZ_CHECK(e.typematic != Typematic::Repeat);   // repeats are made at delivery
            break;
        case EventKind::Mouse:
            // Even x values up to 638 give 320 columns (319 * 2 = 638), and 7 is the low three
            // button bits all set.
            FUZZ_CHECK(e.x % 2 == 0 && e.x <= 638 && e.y <= 199 && e.buttons <= 7);
            break;
        case EventKind::Capture:
            FUZZ_CHECK(!e.path.empty());
            FUZZ_CHECK(e.path.find_first_of(" \t\n") == std::string::npos);
            break;
        case EventKind::Pad:
            FUZZ_CHECK(e.pad >= 1 && e.pad <= ScriptPads);
            // Only an axis has its value checked, against the signed 16-bit range.
            if (e.padAction == PadAction::Axis) FUZZ_CHECK(e.padValue >= -32768 && e.padValue <= 32767);
            break;
        case EventKind::Wheel:
            // The range is symmetric, so -128 is refused.
            FUZZ_CHECK(e.wheelX >= -127 && e.wheelX <= 127 && e.wheelY >= -127 && e.wheelY <= 127);
            break;
        case EventKind::Close:
        case EventKind::Frame:
            break;
        }
    }
    return 0;
}
