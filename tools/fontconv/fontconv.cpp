// tools/fontconv/fontconv.cpp -- turns the outline copies of the IBM PC ROM fonts into the
// glyph tables that platform/pc/romfont.cpp serves for INT 10h, AX = 1130h.
//
// The fonts-pc faces are pixel outlines: every edge lies on a whole pixel at the face's
// native size (100 font units a pixel), so a monochrome rasterisation at that size gives
// the ROM bitmaps back exactly. For each code page 437 code the converter looks up the
// Unicode character the code shows, rasterises it without antialiasing or hinting, and
// places it in the 8 x H cell by the face's ascender (the full block, code 219, fills the
// whole cell). Anything that does not fit that model -- a missing glyph, a cell that is
// not 8 x H pixels, a glyph reaching out of its cell -- stops the conversion with a
// message; nothing is guessed.
//
//   fontconv generate OUT.inc [FONT8 FONT14 FONT16]   write the three tables
//   fontconv show FONT HEIGHT CODE...                 print glyphs as text (codes in hex)
//
// Without font arguments the faces are taken from the fonts-pc package.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/cp437.h"

namespace {



constexpr uint16_t FullBlock = 0x2588;   // code 219: must fill the whole cell
constexpr int CellWidth = 8;

// The faces of the fonts-pc package that carry the three ROM fonts.
struct FontSource {
    int height;            // cell height in pixels
    const char* name;      // array name in the generated file
    const char* path;      // default face
};
constexpr FontSource Sources[] = {
    {8, "RomFont8x8", "/usr/share/fonts/pc/Px_IBM_CGA.ttf"},
    {14, "RomFont8x14", "/usr/share/fonts/pc/Px_IBM_EGA8.ttf"},
    {16, "RomFont8x16", "/usr/share/fonts/pc/Px_IBM_VGA8.ttf"},
};
static_assert(sizeof(Sources) / sizeof(Sources[0]) == 3, "three ROM fonts");

FT_Library library;   // the FreeType instance, made once in main

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "fontconv: %s\n", message.c_str());
    std::exit(1);
}

std::string Hex(unsigned value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
    return buffer;
}

//-----------------------------------------------------------------------------
// Rasterising one face
//-----------------------------------------------------------------------------
// Renders all 256 codes of the face at path into an 8 x height cell each; returns
// 256 * height bytes in the ROM layout.
std::vector<uint8_t> RasteriseFace(const char* path, int height) {
    FT_Face face;
    if (FT_New_Face(library, path, 0, &face) != 0) Fail(std::string("cannot open font ") + path);
    const std::string where = std::string(path) + ": ";

    // The full block, measured in font units, gives the size of one pixel and the top
    // of the cell.
    FT_UInt block = FT_Get_Char_Index(face, FullBlock);
    if (block == 0) Fail(where + "no full block glyph");
    if (FT_Load_Glyph(face, block, FT_LOAD_NO_SCALE) != 0) Fail(where + "cannot load the full block");
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    if (m.height % height != 0) Fail(where + "full block is not " + std::to_string(height) + " pixels high");
    const long unitsPerPixel = m.height / height;
    if (m.width != CellWidth * unitsPerPixel || m.horiBearingX != 0)
        Fail(where + "full block is not 8 pixels wide");
    if (face->units_per_EM % unitsPerPixel != 0 || m.horiBearingY % unitsPerPixel != 0)
        Fail(where + "face is not on a whole-pixel grid");
    const int ppem = int(face->units_per_EM / unitsPerPixel);
    const int cellTop = int(m.horiBearingY / unitsPerPixel);   // rows above the baseline
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)) != 0) Fail(where + "cannot set the native size");

    std::vector<uint8_t> table(size_t(256) * size_t(height), 0);
    for (int code = 0; code < 256; ++code) {
        // Code 0 and code 255 (the no-break space) are blank cells in the ROM.
        const uint16_t unicode = code == 255 ? 0 : Cp437Table[code];
        if (unicode == 0) continue;
        const std::string what = where + "code " + Hex(unsigned(code), 2) + " (U+" + Hex(unicode, 4) + ")";
        FT_UInt glyph = FT_Get_Char_Index(face, unicode);
        if (glyph == 0) Fail(what + ": no glyph");
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0)
            Fail(what + ": cannot render");
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.rows == 0 || bitmap.width == 0) continue;   // nothing drawn (space)
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) Fail(what + ": not rendered as a 1-bit bitmap");
        for (unsigned r = 0; r < bitmap.rows; ++r) {
            const unsigned char* row = bitmap.buffer + long(r) * bitmap.pitch;
            for (unsigned c = 0; c < bitmap.width; ++c) {
                if ((row[c >> 3] & (0x80 >> (c & 7))) == 0) continue;
                const int y = cellTop - slot->bitmap_top + int(r);
                const int x = slot->bitmap_left + int(c);
                if (x < 0 || x >= CellWidth || y < 0 || y >= height)
                    Fail(what + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the cell");
                table[size_t(code) * size_t(height) + size_t(y)] |= uint8_t(0x80 >> x);
            }
        }
    }

    // The cell model holds only if the full block came out solid.
    for (int y = 0; y < height; ++y)
        if (table[size_t(0xDB) * size_t(height) + size_t(y)] != 0xFF) Fail(where + "full block does not fill its cell");
    FT_Done_Face(face);
    return table;
}

//-----------------------------------------------------------------------------
// Commands
//-----------------------------------------------------------------------------
void Generate(const char* outPath, const char* const paths[3]) {
    std::string text;
    text += "// platform/pc/romfont_data.inc -- generated by tools/fontconv; do not edit by hand.\n";
    text += "// Code page 437 glyph tables of the IBM PC ROM fonts, rasterised from the fonts-pc\n";
    text += "// package (source and licence: platform/pc/FONTS.md):\n";
    for (int i = 0; i < 3; ++i) {
        const char* base = std::strrchr(paths[i], '/');
        text += "//   8 x " + std::to_string(Sources[i].height) + (Sources[i].height < 10 ? "  " : " ") + "from " +
                (base ? base + 1 : paths[i]) + "\n";
    }
    text += "// Glyph c is `height` bytes from offset c * height, one byte per row from the top,\n";
    text += "// most significant bit leftmost. One line per code.\n";
    for (int i = 0; i < 3; ++i) {
        const int height = Sources[i].height;
        const std::vector<uint8_t> table = RasteriseFace(paths[i], height);
        text += "\nconstexpr uint8_t " + std::string(Sources[i].name) + "[" + std::to_string(table.size()) + "] = {\n";
        for (int code = 0; code < 256; ++code) {
            text += "   ";
            for (int y = 0; y < height; ++y) text += " 0x" + Hex(table[size_t(code) * size_t(height) + size_t(y)], 2) + ",";
            text += "  // " + Hex(unsigned(code), 2) + "\n";
        }
        text += "};\n";
    }

    // Write beside the target and rename, so a failed run leaves the old tables alone.
    const std::string temp = std::string(outPath) + ".tmp";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (out == nullptr) Fail("cannot create " + temp);
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) {
        std::remove(temp.c_str());
        Fail("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), outPath) != 0) {
        std::remove(temp.c_str());
        Fail(std::string("cannot replace ") + outPath);
    }
}

void Show(const char* path, int height, int count, char** codes) {
    const std::vector<uint8_t> table = RasteriseFace(path, height);
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const long code = std::strtol(codes[i], &end, 16);
        if (end == codes[i] || *end != '\0' || code < 0 || code > 255) Fail(std::string("bad code ") + codes[i]);
        std::printf("code %02lX\n", code);
        for (int y = 0; y < height; ++y) {
            const uint8_t bits = table[size_t(code) * size_t(height) + size_t(y)];
            std::printf("  |");
            for (int x = 0; x < CellWidth; ++x) std::putchar((bits & (0x80 >> x)) ? '#' : '.');
            std::printf("|\n");
        }
    }
}

void Usage() {
    std::fprintf(stderr,
                 "usage: fontconv generate OUT.inc [FONT8 FONT14 FONT16]\n"
                 "       fontconv show FONT HEIGHT CODE...   (codes in hex)\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) Usage();
    if (FT_Init_FreeType(&library) != 0) Fail("cannot start FreeType");
    const std::string command = argv[1];
    if (command == "generate" && (argc == 3 || argc == 6)) {
        const char* paths[3] = {Sources[0].path, Sources[1].path, Sources[2].path};
        if (argc == 6)
            for (int i = 0; i < 3; ++i) paths[i] = argv[3 + i];
        Generate(argv[2], paths);
    } else if (command == "show" && argc >= 5) {
        const int height = std::atoi(argv[3]);
        if (height != 8 && height != 14 && height != 16) Fail("height must be 8, 14 or 16");
        Show(argv[2], height, argc - 4, argv + 4);
    } else {
        Usage();
    }
    FT_Done_FreeType(library);
    return 0;
}
