// game/services/ini.cpp -- a small reader for INI-style files.
//
// ReadIniSection reads a text file line by line the DOS way: a line ends at a carriage
// return, a line feed right after it belongs to that line end, and a Ctrl-Z ends the file.
// A line feed on its own ends a line too, so files written with line feeds only (as Linux
// editors write them) read line by line. Lines are strings of at most 255 characters: a
// longer line keeps its first 255 and the rest of it is skipped.
//
// Every line is normalised by StripIniLine before it is looked at. "[" + section + "]"
// opens the wanted section (exact letter case), any other line starting with "[" closes
// it, and inside it a line with a separator assigns value (right of the last "=") to key
// (left of it, compared without regard to case). Values come back as they stand.
#include "game/services/ini.h"

#include <vector>

#include "platform/pc/dosfile.h"

namespace {

constexpr size_t MaxString = 255;   // strings hold at most 255 characters
constexpr int CarriageReturn = 13;
constexpr int LineFeed = 10;
constexpr int CtrlZ = 26;           // ends a text file as read

// A string as the reader keeps it: cut at 255 characters.
std::string Short(const std::string& text) {
    return text.size() > MaxString ? text.substr(0, MaxString) : text;
}

// Reading position in a file's bytes.
struct TextReader {
    std::span<const uint8_t> bytes;   // the whole file
    size_t at;                        // the next byte
};

// The byte under the read position; -1 at the end of the file.
int Peek(const TextReader& reader) {
    return reader.at < reader.bytes.size() ? reader.bytes[reader.at] : -1;
}

// The end of the file as text: no bytes left, or a Ctrl-Z.
bool AtEnd(const TextReader& reader) {
    return Peek(reader) < 0 || Peek(reader) == CtrlZ;
}

// Reads one line and moves past its line end.
std::string ReadLine(TextReader& reader) {
    std::string line;
    while (!AtEnd(reader) && Peek(reader) != CarriageReturn && Peek(reader) != LineFeed) {
        if (line.size() < MaxString) {
            line.push_back(char(Peek(reader)));
        }
        ++reader.at;
    }
    if (Peek(reader) == CarriageReturn) {
        ++reader.at;
        if (Peek(reader) == LineFeed) {
            ++reader.at;
        }
    } else if (Peek(reader) == LineFeed) {
        ++reader.at;
    }
    return line;
}

// An INI file is read whole up to this size; the rest of a longer one is not looked at.
constexpr uint32_t MaxIniFileBytes = 16u << 20;

}  // namespace

void ReadIniText(std::span<const uint8_t> bytes, const std::string& section, int16_t count, IniPair* pairs) {
    // Built piece by piece: GCC 12 warns falsely about "[" + text + "]" (-Wrestrict).
    std::string header = "[";
    header += Short(section);
    header += ']';
    header = Short(header);
    std::vector<std::string> names;   // the pairs' names as keys are compared
    for (int16_t i = 0; i < count; ++i)
        names.push_back(UpperCaseCopy(Short(pairs[i].name)));
    TextReader reader{bytes, 0};
    bool inSection = false;
    while (!AtEnd(reader)) {
        std::string line = ReadLine(reader);
        const int separator = StripIniLine(line);
        if (line == header) {
            inSection = true;
        } else if (!line.empty() && line[0] == '[') {
            inSection = false;
        }
        if (!inSection || separator < 0) {
            continue;
        }
        const std::string key = UpperCaseCopy(line.substr(0, size_t(separator)));
        const std::string value = line.substr(size_t(separator) + 1);
        for (int16_t i = 0; i < count; ++i) {
            if (names[size_t(i)] == key) {
                pairs[i].value = value;
            }
        }
    }
}

uint8_t ReadIniSection(const std::string& fileName, const std::string& section, int16_t count,
                       IniPair* pairs) {
    DosFile* file = DosOpen(Short(fileName).c_str());
    if (file == nullptr) {
        return 1;
    }
    std::vector<uint8_t> bytes;
    DosReadAll(file, bytes, MaxIniFileBytes);   // read errors are not detected: the text ends there
    DosClose(file);
    ReadIniText(bytes, section, count, pairs);
    return 0;
}

int StripIniLine(std::string& line) {
    int separator = -1;
    bool inQuotes = false;
    size_t p = 0;
    while (p < line.size()) {
        const char c = line[p];
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes) {
            if (c == ' ') {
                line.erase(p, 1);
                continue;   // the next character has moved to p
            }
            if (c == ';') {
                line.resize(p);
                break;
            }
            if (c == '=') {
                separator = int(p);
            }
        }
        ++p;
    }
    return separator;
}

std::string UpperCaseCopy(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return upper;
}
