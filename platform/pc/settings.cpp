// platform/pc/settings.cpp -- the platform's settings: the VW_* environment variables,
// parsed once on first use, with the program's defaults once RuntimeStart has run.
#include "platform/pc/settings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/runtime.h"

namespace {
bool settingsRead;              // the settings below have been read
PlatformSettings settings;      // the VW_* settings in force
bool programDefaultsWanted;     // RuntimeStart ran: default to the window machine

// Takes decimal digits only: a sign, a blank or an empty string fails, and value is written only
// on success, so a caller's default survives a bad text. maximum must be at least 9, or maximum -
// digit below wraps round.
bool ParseUnsigned(const char* text, uint64_t maximum, uint64_t& value) {
    if (text == nullptr || *text == 0) return false;
    uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        uint64_t digit = uint64_t(*p - '0');
        // Tests v * 10 + digit > maximum without computing it, since the product itself could
        // overflow. With maximum 255 and v 25, digit 5 gives 250 / 10 = 25 and passes, while digit
        // 6 gives 249 / 10 = 24 and is refused.
        if (v > (maximum - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}
}  // namespace

// One pass over the text, with part as the index of the field being filled. hundredths is written
// only when the whole text is valid.
bool ParseTimeOfDay(std::string_view text, uint32_t& hundredths) {
    // HH:MM[:SS[.CC]]
    uint32_t parts[4] = {0, 0, 0, 0};
    int part = 0;
    int digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // Two digits at most keep each field under 100; one is enough, so "9:5" is five past
            // nine.
            if (++digits > 2) return false;
            // part stays within the four entries: a colon is accepted only before the seconds and
            // a dot only right after them.
            parts[part] = parts[part] * 10 + uint32_t(c - '0');
        } else if ((c == ':' && part < 2) || (c == '.' && part == 2)) {
            if (digits == 0) return false;
            ++part;
            digits = 0;
        } else {
            return false;
        }
    }
    // Refuses an empty text, hours alone and a text that ends in a separator, such as "12:30:".
    if (digits == 0 || part < 1) return false;
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
    // 12:34:56.78 gives 754 minutes, then 45296 seconds, then 4529678 hundredths. The largest
    // result, 23:59:59.99, is 8639999.
    hundredths = ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 100 + parts[3];
    return true;
}

// A dash selects the range form; otherwise the text is a comma list, of which a single number is
// the shortest case. frameTicks is filled in all forms. On failure s may already have lost its
// earlier list and range.
bool ParseFrameTicks(std::string_view text, PlatformSettings& s) {
    constexpr uint64_t MostTicks = 1000000;
    auto number = [](std::string_view t, uint64_t maximum, uint64_t& v) {
        // A string_view piece has no terminating zero of its own, so it is copied into a string
        // for ParseUnsigned.
        return !t.empty() && ParseUnsigned(std::string(t).c_str(), maximum, v);
    };
    uint64_t a = 0, b = 0, seed = 1;
    s.frameTicksList.clear();
    s.frameTicksRange = false;
    if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
        std::string_view high = text.substr(dash + 1);
        // The seed is cut off before the upper bound is parsed: "3-6@42" gives seed 42, minimum 3,
        // maximum 6 and frameTicks 3. Without "@" the seed stays 1.
        if (const size_t at = high.find('@'); at != std::string_view::npos) {
            if (!number(high.substr(at + 1), UINT32_MAX, seed)) return false;
            high = high.substr(0, at);
        }
        if (!number(text.substr(0, dash), MostTicks, a) || !number(high, MostTicks, b) || a > b) return false;
        s.frameTicksRange = true;
        s.frameTicksMin = uint32_t(a);
        s.frameTicksMax = uint32_t(b);
        s.frameTicksSeed = uint32_t(seed);
        s.frameTicks = uint32_t(a);
        return true;
    }
    std::vector<uint32_t> list;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string_view item = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        // An empty item fails here, which refuses an empty text, "4," and "4,,5".
        if (!number(item, MostTicks, a)) return false;
        list.push_back(uint32_t(a));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    s.frameTicks = list.front();
    // A single number leaves the list empty, so a non-empty list has at least two entries.
    // frameTicks must be read before this move empties the local list.
    if (list.size() > 1) s.frameTicksList = std::move(list);
    return true;
}

// Starts from the defaults and lets each variable override its own. The first bad value stops the
// parse with error set and s only partly filled. For nearly all variables an empty value counts as
// unset.
bool ParseSettings(bool programDefaults, PlatformSettings& s, std::string& error) {
    s = PlatformSettings{};
    s.machine = programDefaults ? MachineKind::Window : MachineKind::Headless;
    s.frameTicks = 4;
    s.tickLimit = 72000;
    s.scale = ScaleMode::Aspect;
    s.present = PresentPath::Auto;
    // Parsed values are never negative, so -1 stays distinct from a given limit of 0.
    s.failWritesAfter = -1;
    s.startHundredths = 12 * 60 * 60 * 100;

    if (const char* v = getenv("VW_MACHINE"); v && *v) {
        if (strcmp(v, "headless") == 0) {
            s.machine = MachineKind::Headless;
        } else if (strcmp(v, "window") == 0) {
            s.machine = MachineKind::Window;
        } else {
            error = std::string("VW_MACHINE must be \"window\" or \"headless\", not \"") + v + "\"";
            return false;
        }
    }
    if (const char* v = getenv("VW_SCRIPT"); v && *v) s.scriptPath = v;
    uint64_t n = 0;
    if (const char* v = getenv("VW_FRAME_TICKS"); v && *v) {
        if (!ParseFrameTicks(v, s)) {
            error = std::string("VW_FRAME_TICKS must be a number of ticks, a list A,B,... or a range "
                                "MIN-MAX[@SEED], not \"") + v + "\"";
            return false;
        }
    }
    if (const char* v = getenv("VW_RECORD"); v && *v) s.recordPath = v;
    if (const char* v = getenv("VW_TIME"); v && *v) {
        if (!ParseTimeOfDay(v, s.startHundredths)) {
            error = std::string("VW_TIME must be a time of day HH:MM:SS.CC, not \"") + v + "\"";
            return false;
        }
        // Tells an explicit 12:00 from the noon default, which leave the same startHundredths.
        s.timeSet = true;
    }
    if (const char* v = getenv("VW_TICK_LIMIT"); v && *v) {
        // Bounds the limit so that, converted to clocks, it stays within half the 64-bit range and
        // leaves room for sums.
        if (!ParseUnsigned(v, UINT64_MAX / 2 / ClocksPerTick, n)) {
            error = std::string("VW_TICK_LIMIT must be a number of ticks, not \"") + v + "\"";
            return false;
        }
        s.tickLimit = n;
    }
    if (const char* v = getenv("VW_SCALE"); v && *v) {
        if (strcmp(v, "aspect") == 0) {
            s.scale = ScaleMode::Aspect;
        } else if (strcmp(v, "integer") == 0) {
            s.scale = ScaleMode::Integer;
        } else if (strcmp(v, "nearest") == 0) {
            s.scale = ScaleMode::Nearest;
        } else {
            error = std::string("VW_SCALE must be aspect, integer or nearest, not \"") + v + "\"";
            return false;
        }
    }
    if (const char* v = getenv("VW_VIEW"); v && *v) {
        if (!ParseHdView(v, s.view, s.viewFactor)) {
            error = std::string("VW_VIEW must be off, hd or hd:K with K from 2 to 6, not \"") + v + "\"";
            return false;
        }
        s.viewSet = true;
    }
    if (const char* v = getenv("VW_PRESENT"); v && *v) {
        if (strcmp(v, "auto") == 0) {
            s.present = PresentPath::Auto;
        } else if (strcmp(v, "gpu") == 0) {
            s.present = PresentPath::Gpu;
        } else if (strcmp(v, "cpu") == 0) {
            s.present = PresentPath::Cpu;
        } else {
            error = std::string("VW_PRESENT must be auto, gpu or cpu, not \"") + v + "\"";
            return false;
        }
    }
    if (const char* v = getenv("VW_MOUSE"); v && *v) {
        if (strcmp(v, "none") == 0) {
            s.mouseAbsent = true;
        } else if (strcmp(v, "present") != 0) {
            error = std::string("VW_MOUSE must be none or present, not \"") + v + "\"";
            return false;
        }
    }
    if (const char* v = getenv("VW_MEMORY_LIMIT"); v && *v) {
        if (!ParseUnsigned(v, UINT64_MAX, n)) {
            error = std::string("VW_MEMORY_LIMIT must be a number of bytes, not \"") + v + "\"";
            return false;
        }
        s.memoryLimit = n;
    }
    // Presence alone counts here: even an empty value or "0" sets the flag.
    if (const char* v = getenv("VW_NO_FAULT_HANDLER"); v != nullptr) s.noFaultHandler = true;
    if (const char* v = getenv("VW_FAIL_WRITES_AFTER"); v && *v) {
        // The INT64_MAX bound keeps the cast below from turning a large number negative.
        if (!ParseUnsigned(v, INT64_MAX, n)) {
            error = std::string("VW_FAIL_WRITES_AFTER must be a number of bytes, not \"") + v + "\"";
            return false;
        }
        s.failWritesAfter = int64_t(n);
    }
    if (const char* v = getenv("VW_FAIL_CLOSE"); v && *v) {
        struct CloseFaultName {
            const char* name;
            CloseFault step;
        };
        constexpr CloseFaultName steps[] = {
            {"flush", CloseFault::Flush}, {"sync", CloseFault::Sync}, {"rename", CloseFault::Rename}};
        const std::string_view text = v;
        const size_t colon = text.find(':');
        // Without a colon the count is npos and step is the whole text.
        const std::string_view step = text.substr(0, colon);
        s.failClose = CloseFault::None;
        for (const CloseFaultName& row : steps)
            if (step == row.name) s.failClose = row.step;
        // n still holds whatever an earlier variable left, so it is cleared. "sync" ends with
        // failCloseNth 0 and "sync:3" with 3; ":0" is refused because 0 already stands for no
        // number given.
        n = 0;
        const bool nthGiven = colon != std::string_view::npos;
        if (s.failClose == CloseFault::None ||
            (nthGiven && (!ParseUnsigned(std::string(text.substr(colon + 1)).c_str(), UINT32_MAX, n) || n == 0))) {
            error = std::string("VW_FAIL_CLOSE must be flush, sync or rename, with :N for the Nth close only, "
                                "not \"") + v + "\"";
            return false;
        }
        s.failCloseNth = uint32_t(n);
    }
    if (const char* v = getenv("VW_PAD_MAPPING"); v && *v) s.padMapping = v;
    if (const char* v = getenv("VW_AUDIO"); v && *v) s.audioPath = v;
    if (const char* v = getenv("VW_CAPTURE_DIR"); v && *v) s.captureDir = v;
    if (const char* v = getenv("VW_CHILD_SCRIPT"); v && *v) s.childScriptPath = v;
    if (const char* v = getenv("VW_CHILD_TICK_LIMIT"); v && *v) {
        if (!ParseUnsigned(v, UINT64_MAX / 2 / ClocksPerTick, n)) {
            error = std::string("VW_CHILD_TICK_LIMIT must be a number of ticks, not \"") + v + "\"";
            return false;
        }
        // Keeps a given limit of 0 apart from no limit given.
        s.childTickLimitSet = true;
        s.childTickLimit = n;
    }
    return true;
}

// The reference is to the one static object, so a read repeated after UseProgramDefaults changes
// what earlier holders see.
const PlatformSettings& Settings() {
    if (!settingsRead) {
        // Set before parsing because Halt runs the exit handlers: a call to Settings from there
        // gets the partly filled values instead of failing and halting again.
        settingsRead = true;
        std::string error;
        if (!ParseSettings(programDefaultsWanted, settings, error)) {
            PlatformMessage(error);
            Halt(2);
        }
    }
    return settings;
}

// Drops settings read earlier, so the next Settings call parses the environment afresh with the
// window machine as default. RuntimeStart therefore calls this before it reads them.
void UseProgramDefaults() {
    programDefaultsWanted = true;
    settingsRead = false;
}
