// tools/assetbuild/assetbuild_main.cpp -- command line of the data converter.
//
//   vw_assetbuild palette SOURCE OUT.PAL
//   vw_assetbuild tiles SOURCE OUT.TIL
//   vw_assetbuild level SOURCE SHEET.TIL OUT.LEV
//   vw_assetbuild dostext SOURCE OUT
//   vw_assetbuild sound SOURCE OUT.WAV
//   vw_assetbuild sheet PALETTE SHEET OUT.png [PER_ROW [SCALE [CYCLE_STEPS [black]]]]
//   vw_assetbuild map PALETTE LEVEL SHEET OUT.png [SCALE [CYCLE_STEPS [mirrored]]]
//   vw_assetbuild view PALETTE LEVEL SHEET SHIPS OUT.png HEADING ZOOM MAP_X MAP_Y [CYCLE_STEPS]
//   vw_assetbuild icon PALETTE SIZE OUT.png SHEET TILE [SHEET TILE ...]
//   vw_assetbuild iconpixels PALETTE OUT.inc SHEET TILE [SHEET TILE ...]
//
// The first five build data files; the others draw pictures of them for looking at, and
// the installed programs' icons (tiles of the game's sheets on a transparent ground).
// iconpixels writes the 16 x 16 icon as C++ source, the 256 pixels of an initialiser as
// 0xAARRGGBB words, row by row: the windows carry it (platform/window/window_x11.cpp).
#include "tools/assetbuild/assetbuild.h"
#include "tools/assetbuild/render.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

struct Command {
    const char* name;
    int minArgs;
    int maxArgs;
    const char* usage;
};

constexpr Command Commands[] = {
    {"palette", 2, 2, "palette SOURCE OUT.PAL"},
    {"tiles", 2, 2, "tiles SOURCE OUT.TIL"},
    {"level", 3, 3, "level SOURCE SHEET.TIL OUT.LEV"},
    {"dostext", 2, 2, "dostext SOURCE OUT"},
    {"sound", 2, 2, "sound SOURCE OUT.WAV"},
    {"sheet", 3, 7, "sheet PALETTE SHEET OUT.png [PER_ROW [SCALE [CYCLE_STEPS [black]]]]"},
    {"map", 4, 7, "map PALETTE LEVEL SHEET OUT.png [SCALE [CYCLE_STEPS [mirrored]]]"},
    {"view", 9, 10, "view PALETTE LEVEL SHEET SHIPS OUT.png HEADING ZOOM MAP_X MAP_Y [CYCLE_STEPS]"},
    {"icon", 5, 11, "icon PALETTE SIZE OUT.png SHEET TILE [SHEET TILE ...]"},
    {"iconpixels", 4, 10, "iconpixels PALETTE OUT.inc SHEET TILE [SHEET TILE ...]"},
};
static_assert(sizeof(Commands) / sizeof(Commands[0]) == 10, "one row per command");

[[noreturn]] void Usage() {
    std::cerr << "usage:\n";
    for (const Command& command : Commands) std::cerr << "  vw_assetbuild " << command.usage << "\n";
    std::exit(2);
}

// The layers given as SHEET TILE pairs from a[first] on; the sheets are kept in sheets.
std::vector<IconLayer> IconLayers(char** a, int first, int args, std::vector<Bytes>& sheets) {
    if ((args - first) % 2 != 0) Usage();
    sheets.reserve(size_t(args - first) / 2);
    std::vector<IconLayer> layers;
    for (int k = first; k + 1 < args; k += 2) {
        sheets.push_back(ReadWholeFile(a[k]));
        layers.push_back({&sheets.back(), std::atoi(a[k + 1])});
    }
    return layers;
}

// A picture as the lines of a C++ initialiser of 0xAARRGGBB words, one row a line.
Bytes PixelWords(const Picture& picture) {
    std::string text = "// Drawn by vw_assetbuild iconpixels: " + std::to_string(picture.width) + " x " +
                       std::to_string(picture.height) + " pixels, 0xAARRGGBB, row by row.\n";
    char word[16];
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const size_t at = size_t(y * picture.width + x);
            snprintf(word, sizeof word, "0x%02X%02X%02X%02Xu,", picture.alpha[at], picture.rgb[at * 3],
                     picture.rgb[at * 3 + 1], picture.rgb[at * 3 + 2]);
            text += word;
        }
        text += "\n";
    }
    return Bytes(text.begin(), text.end());
}

Bytes CycledPalette(const std::string& path, const char* steps) {
    Bytes palette = ReadWholeFile(path);
    if (palette.size() != size_t(PaletteBytes)) Fail(path, "a palette file has 768 bytes");
    if (steps) CyclePalette(palette, std::atoi(steps));
    return palette;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) Usage();
    const std::string name = argv[1];
    int which = -1;
    for (int k = 0; k < int(sizeof(Commands) / sizeof(Commands[0])); ++k) {
        if (name == Commands[k].name) which = k;
    }
    if (which < 0) Usage();
    const int args = argc - 2;
    if (args < Commands[which].minArgs || args > Commands[which].maxArgs) Usage();
    char** a = argv + 2;
    auto optional = [&](int k) -> const char* { return k < args ? a[k] : nullptr; };

    switch (which) {
    case 0:
        WriteWholeFile(a[1], BuildPalette(ReadSource(a[0])));
        break;
    case 1:
        WriteWholeFile(a[1], BuildTileSheet(ReadSource(a[0])));
        break;
    case 2:
        WriteWholeFile(a[2], BuildLevel(ReadSource(a[0]), ReadWholeFile(a[1])));
        break;
    case 3:
        WriteWholeFile(a[1], BuildDosText(ReadSource(a[0])));
        break;
    case 4:
        WriteWholeFile(a[1], BuildSound(ReadSource(a[0])));
        break;
    case 5: {
        const Bytes palette = CycledPalette(a[0], optional(5));
        const int perRow = optional(3) ? std::atoi(a[3]) : 12;
        const int scale = optional(4) ? std::atoi(a[4]) : 4;
        const bool black = optional(6) && std::string(a[6]) == "black";
        WritePng(a[2], RenderSheet(palette, ReadWholeFile(a[1]), perRow > 0 ? perRow : 12, scale, black));
        break;
    }
    case 6: {
        const Bytes palette = CycledPalette(a[0], optional(5));
        const int scale = optional(4) ? std::atoi(a[4]) : 1;
        const bool mirrored = optional(6) && std::string(a[6]) == "mirrored";
        WritePng(a[3], RenderMap(palette, ReadLevelFile(a[1]), ReadWholeFile(a[2]), scale, mirrored));
        break;
    }
    case 7: {
        const Bytes palette = CycledPalette(a[0], optional(9));
        ViewSettings view;
        view.heading = std::atoi(a[5]) & 255;
        view.zoom = std::atof(a[6]);
        view.mapX = std::atof(a[7]);
        view.mapY = std::atof(a[8]);
        if (view.zoom < 0.25 || view.zoom > 4) Fail("view", "the zoom lies between 0.25 and 4");
        WritePng(a[4], RenderView(palette, ReadLevelFile(a[1]), ReadWholeFile(a[2]), view, ReadWholeFile(a[3])));
        break;
    }
    case 8: {
        const Bytes palette = CycledPalette(a[0], nullptr);
        std::vector<Bytes> sheets;
        const std::vector<IconLayer> layers = IconLayers(a, 3, args, sheets);
        WritePng(a[2], RenderIcon(palette, layers, std::atoi(a[1])));
        break;
    }
    case 9: {
        const Bytes palette = CycledPalette(a[0], nullptr);
        std::vector<Bytes> sheets;
        const std::vector<IconLayer> layers = IconLayers(a, 2, args, sheets);
        WriteWholeFile(a[1], PixelWords(RenderIcon(palette, layers, TileSide)));
        break;
    }
    }
    return 0;
}
