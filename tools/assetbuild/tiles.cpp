// tools/assetbuild/tiles.cpp -- tile sheet text to a .TIL file (256 bytes per tile).
//
//   tiles 41                        the sheet's tile count (first); tiles never drawn stay blank
//   colours                         the legend: one character, one palette index per line
//     .   0   transparent
//     W  15   white
//   end
//   tile 3 missile                  a tile: the 16 lines that follow are its rows, top first
//   block 2x2 48 49 50 51 pad       a block: 32 lines of 32 characters holding tiles 48 and 49
//                                   side by side above 50 and 51
//   tile 14 from 13 rot90           a tile made from an earlier one by turning (rot90 is a
//                                   quarter turn clockwise, rot180, rot270), mirroring (flipx,
//                                   flipy) or swapping colours (R>G: pixels of R become G)
//
// Outside the grids a line starting with "#" is a comment; a grid row may be followed by
// blanks and a comment. Every character of a row must be in the legend.
#include "tools/assetbuild/assetbuild.h"
#include "tools/assetbuild/parse.h"

#include <array>
#include <map>

namespace {

using Tile = std::array<uint8_t, TileBytes>;

// Reads `rows` grid lines of `width` legend characters starting at line `n`.
std::vector<Bytes> ReadGrid(const SourceText& source, size_t n, int width, int rows,
                            const std::map<char, uint8_t>& legend) {
    // Gives the rows as palette indices, top first. Characters are translated here, so the legend
    // must already hold each one that the grid uses. The code after each check relies on Fail not
    // returning, as with the lookup of found below.
    std::vector<Bytes> grid;
    for (int r = 0; r < rows; ++r) {
        const size_t at = n + size_t(r);
        if (at >= source.lines.size()) Fail(Where(source, at), "the grid ends early");
        const std::string& line = source.lines[at];
        if (line.size() < size_t(width)) {
            Fail(Where(source, at), "a grid row needs " + std::to_string(width) + " characters");
        }
        // Only the character just past the grid is examined. If it is a blank or a tab, whatever
        // follows counts as a remark and is ignored.
        if (line.size() > size_t(width) && line[size_t(width)] != ' ' && line[size_t(width)] != '\t') {
            Fail(Where(source, at), "a grid row is longer than " + std::to_string(width) + " characters");
        }
        Bytes row;
        for (int c = 0; c < width; ++c) {
            const auto found = legend.find(line[size_t(c)]);
            if (found == legend.end()) {
                Fail(Where(source, at), std::string("\"") + line[size_t(c)] + "\" is not in the legend");
            }
            row.push_back(found->second);
        }
        grid.push_back(row);
    }
    return grid;
}

Tile Transformed(const Tile& tile, const std::string& op, const std::map<char, uint8_t>& legend,
                 const std::string& where) {
    // Builds a new tile and leaves the source as it was, since a turn done in place would read
    // pixels it had already replaced.
    Tile out{};
    if (op == "rot90" || op == "rot180" || op == "rot270" || op == "flipx" || op == "flipy") {
        for (int r = 0; r < TileSide; ++r) {
            for (int c = 0; c < TileSide; ++c) {
                // sr and sc name the source pixel that lands at r, c. With a side of 16, rot90
                // fills the top left corner (0, 0) from (15, 0), the bottom left, which is a
                // clockwise turn; rot270 fills it from (0, 15), the top right.
                int sr = r, sc = c;
                if (op == "rot90") { sr = TileSide - 1 - c; sc = r; }
                if (op == "rot180") { sr = TileSide - 1 - r; sc = TileSide - 1 - c; }
                if (op == "rot270") { sr = c; sc = TileSide - 1 - r; }
                if (op == "flipx") sc = TileSide - 1 - c;
                if (op == "flipy") sr = TileSide - 1 - r;
                out[size_t(r * TileSide + c)] = tile[size_t(sr * TileSide + sc)];
            }
        }
        return out;
    }
    if (op.size() == 3 && op[1] == '>') {
        const auto from = legend.find(op[0]);
        const auto to = legend.find(op[2]);
        if (from == legend.end() || to == legend.end()) Fail(where, "colour swap \"" + op + "\" names a character not in the legend");
        // The comparison is between palette indices, not characters. If two legend characters
        // share an index, swapping either one changes the pixels drawn with both. The change goes
        // one way: pixels that already had the target colour keep it.
        for (int i = 0; i < TileBytes; ++i) {
            out[size_t(i)] = tile[size_t(i)] == from->second ? to->second : tile[size_t(i)];
        }
        return out;
    }
    Fail(where, "unknown operation \"" + op + "\" (rot90, rot180, rot270, flipx, flipy or X>Y)");
}

}  // namespace

Bytes BuildTileSheet(const SourceText& source) {
    int count = -1;
    std::map<char, uint8_t> legend;
    std::vector<Tile> tiles;
    std::vector<bool> defined;

    // Every tile reaches the sheet through here, whether drawn, derived or cut from a block, so
    // the range and duplicate checks hold for all three. The count is tested first because tiles
    // and defined are empty until it is known. With 41 tiles, numbers 0 to 40 are accepted.
    auto define = [&](long number, const Tile& tile, const std::string& where) {
        if (count < 0) Fail(where, "the sheet needs \"tiles N\" before its first tile");
        if (number < 0 || number >= count) {
            Fail(where, "tile " + std::to_string(number) + " is outside the sheet's " + std::to_string(count) + " tiles");
        }
        if (defined[size_t(number)]) Fail(where, "tile " + std::to_string(number) + " is drawn twice");
        defined[size_t(number)] = true;
        tiles[size_t(number)] = tile;
    };

    size_t n = 0;
    // n is the index of the line being read. Each branch must move it past all the lines it used;
    // otherwise grid rows would be taken for commands, or the loop would not end.
    while (n < source.lines.size()) {
        const std::string& line = source.lines[n];
        const std::string where = Where(source, n);
        const std::vector<std::string> words = Words(line);
        if (words.empty() || words[0][0] == '#') {
            ++n;
            continue;
        }
        if (words[0] == "tiles") {
            long value = 0;
            // A second count would reassign both vectors and wipe the tiles drawn so far.
            if (count >= 0) Fail(where, "the tile count is given twice");
            if (words.size() < 2 || !ParseNumber(words[1], value) || value < 1 || value > MaxSheetTiles) {
                Fail(where, "expected \"tiles N\" with N from 1 to " + std::to_string(MaxSheetTiles));
            }
            count = int(value);
            // Tiles start with all pixels at index 0, which is what an undrawn tile keeps in the
            // output.
            tiles.assign(size_t(count), Tile{});
            defined.assign(size_t(count), false);
            ++n;
        } else if (words[0] == "colours") {
            ++n;
            // A blank line goes on through ++n, while "end" breaks out with n still on its own
            // line, so the ++n after the loop steps past it. The legend is not cleared first: a
            // later "colours" section adds to the earlier ones, and a repeated character fails
            // even across sections.
            for (;; ++n) {
                if (n >= source.lines.size()) Fail(where, "the legend has no \"end\"");
                const std::vector<std::string> entry = Words(source.lines[n]);
                if (entry.empty()) continue;
                if (entry[0] == "end") break;
                long index = 0;
                // Words after the index are not looked at, so a colour's name may follow it.
                if (entry[0].size() != 1 || entry.size() < 2 || !ParseNumber(entry[1], index) || index < 0 || index > 255) {
                    Fail(Where(source, n), "a legend line is one character and a palette index 0..255");
                }
                if (legend.count(entry[0][0])) Fail(Where(source, n), "\"" + entry[0] + "\" is in the legend twice");
                legend[entry[0][0]] = uint8_t(index);
            }
            ++n;
        } else if (words[0] == "tile") {
            long number = 0;
            if (words.size() < 2 || !ParseNumber(words[1], number)) Fail(where, "expected \"tile N\"");
            if (words.size() >= 4 && words[2] == "from") {
                long base = 0;
                // The order of these tests protects the lookup in defined. Before "tiles" is read,
                // count is -1, so any base that is not negative already fails at base >= count. A
                // tile cannot be made from itself either, because it is not yet marked as defined.
                if (!ParseNumber(words[3], base) || base < 0 || base >= count || !defined[size_t(base)]) {
                    Fail(where, "\"from\" must name a tile drawn earlier in the file");
                }
                Tile tile = tiles[size_t(base)];
                // Operations apply from left to right, each to the result of the one before, so
                // their order matters: rot90 then flipx differs from flipx then rot90. With no
                // operation the tile is a plain copy. A word starting with "#" ends the list.
                for (size_t k = 4; k < words.size() && words[k][0] != '#'; ++k) {
                    tile = Transformed(tile, words[k], legend, where);
                }
                define(number, tile, where);
                ++n;
            } else {
                const std::vector<Bytes> grid = ReadGrid(source, n + 1, TileSide, TileSide, legend);
                Tile tile{};
                for (int r = 0; r < TileSide; ++r) {
                    for (int c = 0; c < TileSide; ++c) tile[size_t(r * TileSide + c)] = grid[size_t(r)][size_t(c)];
                }
                define(number, tile, where);
                // The heading line and its grid rows have been used.
                n += 1 + TileSide;
            }
        } else if (words[0] == "block") {
            int across = 0, down = 0;
            // The limits are checked before across * down is used as a count, which keeps a block
            // to 64 tiles at most.
            if (words.size() < 2 || std::sscanf(words[1].c_str(), "%dx%d", &across, &down) != 2 ||
                across < 1 || down < 1 || across > 8 || down > 8) {
                Fail(where, "expected \"block CxR\" and the tile numbers, C and R from 1 to 8");
            }
            // The first two words are the command and the size. A 2x2 block needs at least 6
            // words; further ones, such as a name, are ignored.
            if (words.size() < size_t(2 + across * down)) Fail(where, "a block names one tile for each of its places");
            std::vector<long> numbers;
            for (int k = 0; k < across * down; ++k) {
                long number = 0;
                if (!ParseNumber(words[size_t(2 + k)], number)) Fail(where, "a block's tiles are numbers");
                numbers.push_back(number);
            }
            const std::vector<Bytes> grid = ReadGrid(source, n + 1, across * TileSide, down * TileSide, legend);
            for (int k = 0; k < across * down; ++k) {
                Tile tile{};
                // Places run left to right, then down. In a 2x2 block of 16-pixel tiles, k = 2
                // gives top 16 and left 0, the lower left quarter.
                const int top = (k / across) * TileSide, left = (k % across) * TileSide;
                for (int r = 0; r < TileSide; ++r) {
                    for (int c = 0; c < TileSide; ++c) {
                        tile[size_t(r * TileSide + c)] = grid[size_t(top + r)][size_t(left + c)];
                    }
                }
                // A number listed twice in one block fails here on its second use.
                define(numbers[size_t(k)], tile, where);
            }
            n += 1 + size_t(down * TileSide);
        } else {
            Fail(where, "expected \"tiles\", \"colours\", \"tile\" or \"block\", not \"" + words[0] + "\"");
        }
    }
    // Without this check, a file holding nothing but comments or a legend would give an empty
    // sheet instead of an error.
    if (count < 0) Fail(source.path, "the sheet has no \"tiles N\" line");

    Bytes sheet;
    // Tiles follow one another in number order with no header, so tile k begins at byte k *
    // TileBytes.
    for (const Tile& tile : tiles) sheet.insert(sheet.end(), tile.begin(), tile.end());
    return sheet;
}
