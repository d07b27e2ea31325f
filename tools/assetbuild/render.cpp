// tools/assetbuild/render.cpp -- PNG pictures of sheets, maps and the game's turned view,
// for looking at the art. Nothing here goes into the data.
#include "formats/levelfile.h"
#include "tools/assetbuild/assetbuild.h"
#include "tools/assetbuild/render.h"

#include <cmath>
#include <cstdio>
#include <png.h>

// Turns palette-indexed tiles and level maps into RGB pictures and writes them as PNG files. A
// level is read into names, size and cells; the renderers look each cell's tile up in a sheet,
// each pixel's index in the palette, and plot the result onto a blank picture, which is enlarged
// last. Sheets hold their tiles one after another, one byte a pixel, row by row. Pictures are
// tightly packed, three bytes a pixel, and the writer relies on that layout.
void WritePng(const std::string& path, const Picture& picture) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) Fail(path, "cannot create the picture");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so a failure in any png call below
    // also ends in this branch, which frees the structs and closes the file before failing. The
    // null tests come first because png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        Fail(path, "cannot write the picture");
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        png_write_row(png, picture.rgb.data() + size_t(y) * size_t(picture.width) * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show up only here.
    if (std::fclose(file) != 0) Fail(path, "cannot write the picture");
}

namespace {

Picture Blank(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgb.resize(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < p.rgb.size(); i += 3) {
        p.rgb[i] = r;
        p.rgb[i + 1] = g;
        p.rgb[i + 2] = b;
    }
    return p;
}

void Plot(Picture& p, int x, int y, const uint8_t* rgb) {
    // Points outside the picture are dropped silently.
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    uint8_t* at = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
    at[0] = rgb[0];
    at[1] = rgb[1];
    at[2] = rgb[2];
}

// A palette colour as 8-bit RGB, as the window shows the 6-bit DAC values.
void ColourOf(const Bytes& palette, uint8_t index, uint8_t* rgb) {
    // Adding 31, about half of 63, rounds to the nearest value: 32 gives 8191 / 63 = 130, and 63
    // gives exactly 255 without overflowing the byte.
    for (int c = 0; c < 3; ++c) rgb[c] = uint8_t((palette[index * 3 + c] * 255 + 31) / 63);
}

// Scales a picture up by a whole factor.
Picture Enlarged(const Picture& in, int scale) {
    if (scale <= 1) return in;
    Picture out = Blank(in.width * scale, in.height * scale, 0, 0, 0);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Integer division repeats each source pixel scale times both ways: at scale 2, output
            // columns 4 and 5 both read column 2.
            Plot(out, x, y, &in.rgb[(size_t(y / scale) * size_t(in.width) + size_t(x / scale)) * 3]);
        }
    }
    return out;
}

}  // namespace

LevelFile ReadLevelFile(const std::string& path) {
    const Bytes data = ReadWholeFile(path);
    constexpr LevelLimits Limits = {MaxLevelSide, MaxLevelSide, uint32_t(MaxLevelSide * MaxLevelSide)};
    LevelText text;
    const LevelProblem problem = ReadLevelText(data, Limits, text);
    // A negative maximum is refused, so a level that gets through has at least one column and one
    // row; RenderView divides by both.
    if (problem != LevelProblem::None || text.maxCol < 0 || text.maxRow < 0) Fail(path, "the map's size is out of range");
    if (text.badNumber) Fail(path, "a number is malformed");
    LevelFile level;
    level.names[0] = text.paletteName;
    level.names[1] = text.tileName;
    level.names[2] = text.dataName;
    // maxCol and maxRow are the highest indices, hence the 1 added to get a count.
    level.columns = int(text.maxCol) + 1;
    level.rows = int(text.maxRow) + 1;
    level.cells = text.cells;
    return level;
}

Picture RenderSheet(const Bytes& palette, const Bytes& sheet, int perRow, int scale, bool zeroIsBlack) {
    const int count = int(sheet.size() / TileBytes);
    // Rounds up so that a part-filled last row gets its space: 10 tiles at 4 per row need (10 + 3)
    // / 4 = 3 rows. perRow must not be zero.
    const int rowsOfTiles = (count + perRow - 1) / perRow;
    const int cell = TileSide + 2;
    Picture p = Blank(perRow * cell + 2, rowsOfTiles * cell + 2, 90, 90, 110);
    for (int t = 0; t < count; ++t) {
        const int left = 2 + (t % perRow) * cell, top = 2 + (t / perRow) * cell;
        for (int y = 0; y < TileSide; ++y) {
            for (int x = 0; x < TileSide; ++x) {
                const uint8_t index = sheet[size_t(t * TileBytes + y * TileSide + x)];
                uint8_t rgb[3];
                if (index == 0 && !zeroIsBlack) {
                    // Transparent: a dark checker.
                    const uint8_t v = ((x / 4 + y / 4) % 2) ? 40 : 56;
                    rgb[0] = rgb[1] = rgb[2] = v;
                } else {
                    ColourOf(palette, index, rgb);
                }
                Plot(p, left + x, top + y, rgb);
            }
        }
    }
    return Enlarged(p, scale);
}

Picture RenderMap(const Bytes& palette, const LevelFile& level, const Bytes& sheet, int scale, bool mirrored) {
    const int count = int(sheet.size() / TileBytes);
    Picture p = Blank(level.columns * TileSide, level.rows * TileSide, 0, 0, 0);
    for (int r = 0; r < level.rows; ++r) {
        for (int c = 0; c < level.columns; ++c) {
            const uint8_t tile = level.cells[size_t(r * level.columns + c)];
            for (int y = 0; y < TileSide; ++y) {
                for (int x = 0; x < TileSide; ++x) {
                    // Magenta stays wherever a cell names a tile beyond the end of the sheet,
                    // which makes the bad cell stand out from an empty, black one.
                    uint8_t rgb[3] = {255, 0, 255};
                    if (tile == EmptyCell) {
                        rgb[0] = rgb[1] = rgb[2] = 0;
                    } else if (tile < count) {
                        ColourOf(palette, sheet[size_t(tile * TileBytes + y * TileSide + x)], rgb);
                    }
                    const int px = c * TileSide + x;
                    // Mirroring flips the pixel column across the whole picture, so the art inside
                    // each tile is reversed along with the order of the tiles.
                    Plot(p, mirrored ? p.width - 1 - px : px, r * TileSide + y, rgb);
                }
            }
        }
    }
    return Enlarged(p, scale);
}

Picture RenderView(const Bytes& palette, const LevelFile& level, const Bytes& sheet, const ViewSettings& view,
                   const Bytes& shipSheet) {
    // The game's inverse mapping: screen pixel (k, i) shows map position
    // X = (i - 100) C + (k - 159) S + Px, Y = (k - 159) C - (i - 100) S + Py.
    const int count = int(sheet.size() / TileBytes);
    // A full turn is 256 heading units. The default 192 is 270 degrees, where the sine is -1 and
    // the cosine 0, so the map appears upright but mirrored in x.
    const double angle = view.heading * 2.0 * M_PI / 256.0;
    // Dividing by the zoom sets the map distance between neighbouring screen pixels: at 0.5 each
    // step covers two map pixels, so more of the map is in view. The zoom must not be zero.
    const double s = std::sin(angle) / view.zoom, c = std::cos(angle) / view.zoom;
    Picture p = Blank(320, 200, 0, 0, 0);
    for (int i = 0; i < 200; ++i) {
        for (int k = 0; k < 320; ++k) {
            const double x = (i - 100) * c + (k - 159) * s + view.mapX;
            const double y = (k - 159) * c - (i - 100) * s + view.mapY;
            // floor, not a plain cast, keeps the steps even across zero: -0.5 becomes -1, whereas
            // truncation would fold it onto pixel 0.
            const long mx = long(std::floor(x)), my = long(std::floor(y));
            // The map repeats in both directions. % keeps the sign of a negative value, so the
            // size is added and % taken again: with 10 columns, map pixel -1 is in column -1,
            // which becomes 9.
            const long col = ((mx >> 4) % level.columns + level.columns) % level.columns;
            const long row = ((my >> 4) % level.rows + level.rows) % level.rows;
            const uint8_t tile = level.cells[size_t(row * level.columns + col)];
            if (tile == EmptyCell || tile >= count) continue;
            const uint8_t index = sheet[size_t(tile * TileBytes + (my & 15) * TileSide + (mx & 15))];
            if (index == 0) continue;
            uint8_t rgb[3];
            ColourOf(palette, index, rgb);
            Plot(p, k, i, rgb);
        }
    }
    // A sheet shorter than one tile, such as an empty one, means that no ship is drawn.
    if (shipSheet.size() >= size_t(TileBytes)) {
        for (int y = 0; y < TileSide; ++y) {
            for (int x = 0; x < TileSide; ++x) {
                const uint8_t index = shipSheet[size_t(y * TileSide + x)];
                if (index == 0) continue;
                uint8_t rgb[3];
                ColourOf(palette, index, rgb);
                // Drawn after the map so that it lies on top, and never turned. The map position
                // in the settings falls on screen pixel (159, 100), which is column 6, row 7 of
                // this tile.
                Plot(p, 153 + x, 93 + y, rgb);
            }
        }
    }
    return Enlarged(p, view.scale);
}
