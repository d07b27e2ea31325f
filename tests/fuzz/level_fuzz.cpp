// tests/fuzz/level_fuzz.cpp -- the level reader over any bytes, with the game's limits and
// small ones. A level that loads is within its limits, writes back in the
// writers' layout, and that text loads again to the same names, size and cells and writes
// back to itself.
#include <string>
#include <string_view>

#include "formats/levelfile.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr LevelLimits GameLimits = {32767, 1023, 65535};
constexpr LevelLimits SmallLimits = {64, 64, 1024};   // every size check, on small maps

// A level is written back and read again when its cells are at most this many, which
// keeps a run quick: a few bytes can ask for 65535 cells.
constexpr size_t RoundTripCells = 2048;

std::span<const uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The writers' layout, line by line: three name lines, "W H", one line per row of
// four-character right-aligned fields, CR LF after each.
bool InWritersLayout(std::string_view text, const LevelText& level) {
    auto line = [&text](std::string_view& out) {
        const size_t end = text.find("\r\n");
        if (end == std::string_view::npos) return false;
        out = text.substr(0, end);
        text.remove_prefix(end + 2);
        return true;
    };
    std::string_view l;
    for (const std::string* name : {&level.paletteName, &level.tileName, &level.dataName})
        if (!line(l) || l != *name) return false;
    if (!line(l) || l != std::to_string(level.maxCol) + " " + std::to_string(level.maxRow)) return false;
    const int rows = level.maxRow < 0 ? 0 : level.maxRow + 1;
    const int columns = level.maxCol < 0 ? 0 : level.maxCol + 1;
    const uint8_t* cell = level.cells.data();
    for (int r = 0; r < rows; ++r) {
        if (!line(l) || l.size() != size_t(columns) * 4) return false;
        for (int c = 0; c < columns; ++c, ++cell) {
            const char field[4] = {' ', *cell >= 100 ? char('0' + *cell / 100) : ' ',
                                   *cell >= 10 ? char('0' + *cell / 10 % 10) : ' ', char('0' + *cell % 10)};
            if (l.substr(size_t(c) * 4, 4) != std::string_view(field, 4)) return false;
        }
    }
    return text.empty();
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
    if (level.cells.size() > RoundTripCells) return;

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
    CheckWithLimits(bytes, SmallLimits);
    return 0;
}
