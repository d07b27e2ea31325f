// tests/fuzz/level_fuzz.cpp -- the level reader over any bytes, with the game's limits and
// the editor's. A level that loads writes back in the writers' layout, and that text loads
// again to the same names, size and cells and writes back to itself.
#include <string>

#include "formats/levelfile.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr LevelLimits GameLimits = {32767, 1023, 65535};
constexpr LevelLimits EditorLimits = {241, 241, 241 * 241};

std::span<const uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The writers' layout, line by line: three name lines, "W H", one line per row of
// four-character right-aligned fields, CR LF after each.
bool InWritersLayout(const std::string& text, const LevelText& level) {
    size_t at = 0;
    auto line = [&](std::string& out) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return false;
        out = text.substr(at, end - at);
        at = end + 2;
        return true;
    };
    std::string l;
    for (const std::string* name : {&level.paletteName, &level.tileName, &level.dataName})
        if (!line(l) || l != *name) return false;
    if (!line(l) || l != std::to_string(level.maxCol) + " " + std::to_string(level.maxRow)) return false;
    const int rows = level.maxRow < 0 ? 0 : level.maxRow + 1;
    const int columns = level.maxCol < 0 ? 0 : level.maxCol + 1;
    for (int r = 0; r < rows; ++r) {
        if (!line(l) || l.size() != size_t(columns) * 4) return false;
        for (int c = 0; c < columns; ++c) {
            const std::string field = l.substr(size_t(c) * 4, 4);
            const std::string digits = std::to_string(level.cells[size_t(r) * size_t(columns) + size_t(c)]);
            if (field != std::string(4 - digits.size(), ' ') + digits) return false;
        }
    }
    return at == text.size();
}

void CheckWithLimits(std::span<const uint8_t> bytes, const LevelLimits& limits) {
    LevelText level;
    const LevelProblem problem = ReadLevelText(bytes, limits, level);
    for (const std::string* name : {&level.paletteName, &level.tileName, &level.dataName}) {
        FUZZ_CHECK(name->size() <= MaxNameLength);
        FUZZ_CHECK(name->find_first_of("\r\n\x1a") == std::string::npos);
    }
    if (problem != LevelProblem::None) {
        FUZZ_CHECK(level.cells.empty());
        return;
    }
    const int64_t columns = int64_t(level.maxCol) + 1;
    const int64_t rows = int64_t(level.maxRow) + 1;
    FUZZ_CHECK(columns >= 0 && rows >= 0);
    FUZZ_CHECK(columns <= limits.maxColumns && rows <= limits.maxRows);
    FUZZ_CHECK(uint64_t(columns * rows) <= limits.maxCells);
    FUZZ_CHECK(level.cells.size() == size_t(columns * rows));

    const std::string text = LevelTextOf(level);
    FUZZ_CHECK(InWritersLayout(text, level));

    LevelText again;
    FUZZ_CHECK(ReadLevelText(BytesOf(text), limits, again) == LevelProblem::None);
    FUZZ_CHECK(again.paletteName == level.paletteName);
    FUZZ_CHECK(again.tileName == level.tileName);
    FUZZ_CHECK(again.dataName == level.dataName);
    FUZZ_CHECK(again.maxCol == level.maxCol && again.maxRow == level.maxRow);
    FUZZ_CHECK(again.cells == level.cells);
    FUZZ_CHECK(!again.badNumber);
    FUZZ_CHECK(LevelTextOf(again) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes = FuzzBytes(data, size);
    CheckWithLimits(bytes, GameLimits);
    CheckWithLimits(bytes, EditorLimits);
    return 0;
}
