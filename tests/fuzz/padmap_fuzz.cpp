// tests/fuzz/padmap_fuzz.cpp -- the game pad mapping file over any bytes, against a
// reference written the plain way (lines split first, each cut at its comment and
// trimmed, the code taken with std::from_chars): both accept the same files with the same
// codes, or both refuse at the same line; a refused file changes nothing, and an
// accepted mapping written back as "Name=Code" lines reads back the same.
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/padkeys.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string Trim(std::string s) {
    // Blanks and tabs go at the front; blanks, tabs and carriage returns at the end.
    const size_t first = s.find_first_not_of(" \t");
    const size_t last = s.find_last_not_of(" \t\r");
    if (first == std::string::npos || last == std::string::npos || last < first) return {};
    return s.substr(first, last - first + 1);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The line a file is refused at (0 when accepted) and the codes of an accepted file.
int ReferenceRefusedAt(std::string text, PadMapping& mapping) {
    mapping = PadMapping{};
    bool named[PadControlCount] = {};
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const int line = int(i) + 1;
        std::string row = lines[i].substr(0, lines[i].find_first_of("#;"));
        row = Trim(row);
        if (row.empty()) continue;
        const size_t equals = row.find('=');
        if (equals == std::string::npos) return line;
        const std::string name = Trim(row.substr(0, equals));
        const std::string value = Trim(row.substr(equals + 1));
        int control = -1;
        for (int c = 0; c < PadControlCount; ++c)
            if (Lower(std::string(PadControlName(c))) == Lower(name)) control = c;
        if (control < 0) return line;
        int code = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), code);
        if (value.empty() || value.size() > 3 || value[0] < '0' || value[0] > '9' ||
            error != std::errc() || end != value.data() + value.size() || code < 1 || code > 127)
            return line;
        if (named[control]) return line;
        named[control] = true;
        mapping.code[control] = uint8_t(code);
    }
    return 0;
}

bool SameMapping(const PadMapping& a, const PadMapping& b) {
    for (int c = 0; c < PadControlCount; ++c)
        if (a.code[c] != b.code[c]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const PadMapping before = DefaultPadMapping();
    PadMapping mapping = before;
    int line = 0;
    std::string message;
    const bool accepted = ParsePadMapping(text, mapping, line, message);

    PadMapping expected{};
    const int refusedAt = ReferenceRefusedAt(text, expected);
    FUZZ_CHECK(accepted == (refusedAt == 0));
    if (!accepted) {
        FUZZ_CHECK(line == refusedAt);
        FUZZ_CHECK(!message.empty());
        FUZZ_CHECK(SameMapping(mapping, before));
        return 0;
    }
    FUZZ_CHECK(SameMapping(mapping, expected));
    std::string written;
    for (int c = 0; c < PadControlCount; ++c) {
        FUZZ_CHECK(mapping.code[c] <= 127);
        if (mapping.code[c] != 0) written += std::string(PadControlName(c)) + "=" + std::to_string(mapping.code[c]) + "\n";
    }
    PadMapping again{};
    FUZZ_CHECK(ParsePadMapping(written, again, line, message));
    FUZZ_CHECK(SameMapping(again, mapping));
    return 0;
}
