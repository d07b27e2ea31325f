// tools/assetbuild/level.cpp -- level text to a level file.
//
//   palette VEKTRO.PAL             the three name lines of the level file
//   tiles VK_BACK.TIL
//   data VK_DATA.DAT
//   origin 24 20                   the grid cell that becomes map cell (0, 0), where the
//                                  player starts; the grid is turned around cyclically
//   blob hull 12 13 ... 24         an auto-tiled group of plating: centre, edges N E S W,
//                                  outer corners NE SE SW NW, inner corners NE SE SW NW
//   line duct 36 ... 46 joins hull an auto-tiled line: E-W, N-S, corners NE ES SW WN,
//                                  T pieces without N, E, S, W, and the cross; it also
//                                  connects to cells of the groups it joins
//   cells                          the legend: what each grid character puts in its cell
//     .  pick 0 0 2 4              one of the tiles, chosen by the cell's position
//     o  6                         that tile
//     #  hull                      the group's auto tile
//     w  hull 27                   a member of the group drawing tile 27 inside it
//     [  joins hull 67             tile 67, which the group's neighbours connect to (a
//                                  bridge running off the plating)
//     ~  empty                     no tile (255)
//   end
//   map                            the grid, one line per row, row 0 first
//
// Neighbours wrap around the edges, as the map repeats in the game. The file is written
// with W and H the highest column and row index and every row on a line of its own, each
// value right-aligned in four characters, lines ended by CR LF.
#include "formats/levelfile.h"
#include "tools/assetbuild/assetbuild.h"
#include "tools/assetbuild/parse.h"

#include <cstdio>
#include <map>

namespace {

enum class GroupKind { Blob, Line };

struct Group {
    GroupKind kind;
    std::vector<int> tiles;             // 13 for a blob, 11 for a line
    std::vector<std::string> joins;     // other groups a line connects to
};

enum class CellKind { Tile, Pick, Auto, Member, Joins, Empty };

struct CellRule {
    CellKind kind;
    std::vector<int> tiles;     // Tile: one; Pick: the choices; Member, Joins: the tile
    std::string group;          // Auto, Member and Joins
};

// Blob tile slots.
enum BlobSlot { Centre, EdgeN, EdgeE, EdgeS, EdgeW, OuterNE, OuterSE, OuterSW, OuterNW,
                InnerNE, InnerSE, InnerSW, InnerNW, BlobSlots };
// Line tile slots.
enum LineSlot { LineEW, LineNS, CornerNE, CornerES, CornerSW, CornerWN,
                TeeNoN, TeeNoE, TeeNoS, TeeNoW, Cross, LineSlots };

uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

bool ReadTileNumber(const std::string& word, int& tile) {
    long value = 0;
    if (!ParseNumber(word, value) || value < 0 || value > 254) return false;
    tile = int(value);
    return true;
}

}  // namespace

Bytes BuildLevel(const SourceText& source, const Bytes& sheet) {
    std::string names[3];
    bool named[3] = {false, false, false};
    long originCol = 0, originRow = 0;
    std::map<std::string, Group> groups;
    std::map<char, CellRule> legend;
    std::vector<std::string> grid;
    size_t gridLine = 0;

    size_t n = 0;
    while (n < source.lines.size()) {
        const std::string where = Where(source, n);
        const std::vector<std::string> words = Words(WithoutComment(source.lines[n]));
        if (words.empty()) {
            ++n;
            continue;
        }
        const std::string& key = words[0];
        if (key == "palette" || key == "tiles" || key == "data") {
            const int k = key == "palette" ? 0 : key == "tiles" ? 1 : 2;
            if (words.size() != 2) Fail(where, "expected \"" + key + " NAME\"");
            if (words[1].size() > 255) Fail(where, "a file name has at most 255 characters");
            names[k] = words[1];
            named[k] = true;
            ++n;
        } else if (key == "origin") {
            if (words.size() != 3 || !ParseNumber(words[1], originCol) || !ParseNumber(words[2], originRow)) {
                Fail(where, "expected \"origin COLUMN ROW\"");
            }
            ++n;
        } else if (key == "blob" || key == "line") {
            Group group;
            group.kind = key == "blob" ? GroupKind::Blob : GroupKind::Line;
            const size_t need = group.kind == GroupKind::Blob ? size_t(BlobSlots) : size_t(LineSlots);
            if (words.size() < 2 + need) Fail(where, "a " + key + " group names " + std::to_string(need) + " tiles");
            for (size_t k = 0; k < need; ++k) {
                int tile = 0;
                if (!ReadTileNumber(words[2 + k], tile)) Fail(where, "\"" + words[2 + k] + "\" is not a tile number");
                group.tiles.push_back(tile);
            }
            size_t k = 2 + need;
            if (k < words.size()) {
                if (words[k] != "joins" || group.kind != GroupKind::Line || k + 1 == words.size()) {
                    Fail(where, "only a line group may end with \"joins GROUP...\"");
                }
                group.joins.assign(words.begin() + long(k + 1), words.end());
            }
            if (groups.count(words[1])) Fail(where, "group \"" + words[1] + "\" is defined twice");
            groups[words[1]] = group;
            ++n;
        } else if (key == "cells") {
            ++n;
            for (;; ++n) {
                if (n >= source.lines.size()) Fail(where, "the legend has no \"end\"");
                const std::string& entryLine = source.lines[n];
                const std::vector<std::string> entry = Words(entryLine);
                if (entry.empty()) continue;
                if (entry[0] == "end") break;
                // The character may itself be "#", so comments start after it.
                std::vector<std::string> rest = Words(WithoutComment(entryLine.substr(entryLine.find(entry[0]) + 1)));
                const std::string lineWhere = Where(source, n);
                if (entry[0].size() != 1 || rest.empty()) Fail(lineWhere, "a legend line is one character and what the cell holds");
                const char c = entry[0][0];
                if (legend.count(c)) Fail(lineWhere, std::string("\"") + c + "\" is in the legend twice");
                // What the cell holds comes first; words after it name it.
                CellRule rule;
                int tile = 0;
                if (rest[0] == "empty") {
                    rule.kind = CellKind::Empty;
                } else if (rest[0] == "pick") {
                    rule.kind = CellKind::Pick;
                    for (size_t k = 1; k < rest.size() && ReadTileNumber(rest[k], tile); ++k) rule.tiles.push_back(tile);
                    if (rule.tiles.empty()) Fail(lineWhere, "\"pick\" needs at least one tile");
                } else if (ReadTileNumber(rest[0], tile)) {
                    rule.kind = CellKind::Tile;
                    rule.tiles.push_back(tile);
                } else if (rest[0] == "joins" && rest.size() >= 3 && groups.count(rest[1]) && ReadTileNumber(rest[2], tile)) {
                    rule.kind = CellKind::Joins;
                    rule.group = rest[1];
                    rule.tiles.push_back(tile);
                } else if (groups.count(rest[0])) {
                    rule.group = rest[0];
                    if (rest.size() >= 2 && ReadTileNumber(rest[1], tile)) {
                        rule.kind = CellKind::Member;
                        rule.tiles.push_back(tile);
                    } else {
                        rule.kind = CellKind::Auto;
                    }
                } else {
                    Fail(lineWhere, "expected a tile number, \"pick\" and tiles, \"empty\", \"joins\" a group and a tile, or a group defined above (and a tile)");
                }
                legend[c] = rule;
            }
            ++n;
        } else if (key == "map") {
            gridLine = n + 1;
            for (++n; n < source.lines.size(); ++n) {
                std::string row = source.lines[n];
                while (!row.empty() && (row.back() == ' ' || row.back() == '\t')) row.pop_back();
                if (row == "end") {
                    ++n;
                    break;
                }
                grid.push_back(row);
            }
        } else {
            Fail(where, "expected palette, tiles, data, origin, blob, line, cells or map, not \"" + key + "\"");
        }
    }

    for (int k = 0; k < 3; ++k) {
        if (!named[k]) Fail(source.path, std::string("the level needs a \"") + (k == 0 ? "palette" : k == 1 ? "tiles" : "data") + "\" line");
    }
    for (const auto& [name, group] : groups) {
        for (const std::string& joined : group.joins) {
            if (!groups.count(joined)) Fail(source.path, "group \"" + name + "\" joins an unknown group \"" + joined + "\"");
        }
    }
    if (grid.empty()) Fail(source.path, "the level has no map");
    const int rows = int(grid.size());
    const int columns = int(grid[0].size());
    if (columns > MaxLevelSide || rows > MaxLevelSide) {
        Fail(source.path, "the map is " + std::to_string(columns) + " x " + std::to_string(rows) +
                              " cells; the editor holds at most 241 x 241");
    }
    for (int r = 0; r < rows; ++r) {
        if (int(grid[size_t(r)].size()) != columns) Fail(Where(source, gridLine + size_t(r)), "every map row must be as long as the first");
        for (char c : grid[size_t(r)]) {
            if (!legend.count(c)) Fail(Where(source, gridLine + size_t(r)), std::string("\"") + c + "\" is not in the legend");
        }
    }

    // Which group a grid cell belongs to (empty for none); neighbours wrap.
    auto groupAt = [&](int c, int r) -> const std::string& {
        static const std::string none;
        c = ((c % columns) + columns) % columns;
        r = ((r % rows) + rows) % rows;
        const CellRule& rule = legend[grid[size_t(r)][size_t(c)]];
        const bool grouped = rule.kind == CellKind::Auto || rule.kind == CellKind::Member || rule.kind == CellKind::Joins;
        return grouped ? rule.group : none;
    };

    // Resolve every cell in grid coordinates.
    std::vector<int> cells(size_t(columns * rows), EmptyCell);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const CellRule& rule = legend[grid[size_t(r)][size_t(c)]];
            const std::string where = Where(source, gridLine + size_t(r)) + ": column " + std::to_string(c);
            int tile = EmptyCell;
            switch (rule.kind) {
            case CellKind::Empty:
                break;
            case CellKind::Tile:
            case CellKind::Joins:
                tile = rule.tiles[0];
                break;
            case CellKind::Pick:
                tile = rule.tiles[Mix(uint32_t(c) * 0x9E3779B1U ^ Mix(uint32_t(r) + 0x632BE5ABU)) % rule.tiles.size()];
                break;
            case CellKind::Auto:
            case CellKind::Member: {
                const Group& group = groups[rule.group];
                auto joined = [&](int dc, int dr) {
                    const std::string& other = groupAt(c + dc, r + dr);
                    if (other == rule.group) return true;
                    for (const std::string& j : group.joins) {
                        if (other == j) return true;
                    }
                    return false;
                };
                const bool north = joined(0, -1), east = joined(1, 0), south = joined(0, 1), west = joined(-1, 0);
                if (group.kind == GroupKind::Blob) {
                    int slot = -1;
                    if (north && east && south && west) {
                        const bool ne = joined(1, -1), se = joined(1, 1), sw = joined(-1, 1), nw = joined(-1, -1);
                        const int missing = !ne + !se + !sw + !nw;
                        if (missing == 0) slot = Centre;
                        else if (missing == 1) slot = !ne ? InnerNE : !se ? InnerSE : !sw ? InnerSW : InnerNW;
                        else Fail(where, "plating with more than one inside corner; widen the shape");
                    } else if (!north && east && south && west) slot = EdgeN;
                    else if (north && !east && south && west) slot = EdgeE;
                    else if (north && east && !south && west) slot = EdgeS;
                    else if (north && east && south && !west) slot = EdgeW;
                    else if (!north && !east && south && west) slot = OuterNE;
                    else if (north && !east && !south && west) slot = OuterSE;
                    else if (north && east && !south && !west) slot = OuterSW;
                    else if (!north && east && south && !west) slot = OuterNW;
                    else Fail(where, "plating one cell thin; every piece needs at least 2 x 2 cells");
                    if (rule.kind == CellKind::Member) {
                        if (slot != Centre) Fail(where, "a plating detail must lie inside the plating, not on its edge");
                        tile = rule.tiles[0];
                    } else {
                        tile = group.tiles[size_t(slot)];
                    }
                } else {
                    const int links = north + east + south + west;
                    int slot = -1;
                    if (links == 4) slot = Cross;
                    else if (links == 3) slot = !north ? TeeNoN : !east ? TeeNoE : !south ? TeeNoS : TeeNoW;
                    else if (north && east) slot = CornerNE;
                    else if (east && south) slot = CornerES;
                    else if (south && west) slot = CornerSW;
                    else if (west && north) slot = CornerWN;
                    else if (east || west) slot = LineEW;
                    else if (north || south) slot = LineNS;
                    else Fail(where, "a line piece with no neighbour to connect to");
                    tile = rule.kind == CellKind::Member ? rule.tiles[0] : group.tiles[size_t(slot)];
                }
                break;
            }
            }
            cells[size_t(r * columns + c)] = tile;
        }
    }

    // Every tile the map uses must be in the sheet and drawn.
    if (sheet.size() % TileBytes != 0) Fail(source.path, "the tile sheet's size is not a whole number of tiles");
    const int tileCount = int(sheet.size() / TileBytes);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int tile = cells[size_t(r * columns + c)];
            if (tile == EmptyCell) continue;
            const std::string where = Where(source, gridLine + size_t(r)) + ": column " + std::to_string(c);
            if (tile >= tileCount) Fail(where, "tile " + std::to_string(tile) + " is not in the sheet of " + std::to_string(tileCount));
            bool blank = true;
            for (int i = 0; i < TileBytes; ++i) blank = blank && sheet[size_t(tile * TileBytes + i)] == 0;
            if (blank) Fail(where, "tile " + std::to_string(tile) + " is blank");
        }
    }

    // Write it out with the origin cell first.
    LevelText level;
    level.paletteName = names[0];
    level.tileName = names[1];
    level.dataName = names[2];
    level.maxCol = int16_t(columns - 1);
    level.maxRow = int16_t(rows - 1);
    for (int r = 0; r < rows; ++r) {
        const int gr = int(((r + originRow) % rows + rows) % rows);
        for (int c = 0; c < columns; ++c) {
            const int gc = int(((c + originCol) % columns + columns) % columns);
            level.cells.push_back(uint8_t(cells[size_t(gr * columns + gc)]));
        }
    }
    const std::string text = LevelTextOf(level);
    return Bytes(text.begin(), text.end());
}
