// tests/fuzz/ini_fuzz.cpp -- the INI reader over any bytes against a reference written
// the plain way (split into lines first, then normalise each into a new string), for the
// game's section and keys and a few odd names; and the normalised line's own properties.
#include <string>
#include <vector>

#include "game/services/ini.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

const char* const Names[] = {"KeyQuit", "KeyThrust", "KeyTurnLeft", "KeyTurnRight", "KeyShoot", "KeyMissle",
                             "KeyJump", "KeyLaser", "KeyAutoStop", "keyquit", "", "A=B", "\"X\""};
constexpr int NameCount = sizeof Names / sizeof Names[0];
const std::string Untouched = "\x01untouched";

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return text;
}

// A line normalised: blanks outside quotes dropped, a ";" outside quotes ends it; the
// index of the last "=" outside quotes in the result, or -1.
std::string Normalised(const std::string& line, int& separator) {
    std::string out;
    bool quoted = false;
    separator = -1;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ' ') {
            continue;
        } else if (!quoted && c == ';') {
            break;
        } else if (!quoted && c == '=') {
            separator = int(out.size());
        }
        out += c;
    }
    return out;
}

std::vector<std::string> ReferenceValues(const std::string& file, const std::string& section) {
    std::vector<std::string> values(NameCount, Untouched);
    const std::string text = file.substr(0, file.find('\x1a'));
    bool inSection = false;
    size_t at = 0;
    while (at < text.size()) {
        // A line ends at CR, CR LF or LF alone.
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at).substr(0, 255);
        at = end + 1;
        if (end < text.size() && text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
        int separator = -1;
        line = Normalised(line, separator);
        if (line == "[" + section + "]") inSection = true;
        else if (!line.empty() && line[0] == '[') inSection = false;
        if (!inSection || separator < 0) continue;
        const std::string key = Upper(line.substr(0, size_t(separator)));
        for (int i = 0; i < NameCount; ++i)
            if (Upper(Names[i]) == key) values[size_t(i)] = line.substr(size_t(separator) + 1);
    }
    return values;
}

std::vector<std::string> ReaderValues(std::span<const uint8_t> bytes, const std::string& section) {
    std::vector<IniPair> pairs;
    for (const char* name : Names) pairs.push_back({name, Untouched});
    ReadIniText(bytes, section, int16_t(pairs.size()), pairs.data());
    std::vector<std::string> values;
    for (const IniPair& p : pairs) values.push_back(p.value);
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes = FuzzBytes(data, size);
    const std::string file(reinterpret_cast<const char*>(data), size);
    for (const std::string section : {"KeyboardMapping", "a b"}) {
        const std::vector<std::string> values = ReaderValues(bytes, section);
        FUZZ_CHECK(values == ReferenceValues(file, section));
        for (const std::string& v : values) FUZZ_CHECK(v.size() <= 255);
    }
    // A second call reads the same: the reader keeps nothing between calls.
    FUZZ_CHECK(ReaderValues(bytes, "KeyboardMapping") == ReferenceValues(file, "KeyboardMapping"));

    // StripIniLine on the first line of the input, as the reader sees it.
    std::string line = file.substr(0, file.find_first_of("\r\x1a")).substr(0, 255);
    int expectedSeparator = -1;
    const std::string expected = Normalised(line, expectedSeparator);
    const int separator = StripIniLine(line);
    FUZZ_CHECK(line == expected);
    FUZZ_CHECK(separator == expectedSeparator);
    FUZZ_CHECK(separator == -1 || line[size_t(separator)] == '=');
    return 0;
}
