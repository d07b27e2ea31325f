// tools/assetbuild/assetbuild_main.cpp -- command line of the data converter.
//
//   vw_assetbuild palette SOURCE OUT.PAL
//   vw_assetbuild tiles SOURCE OUT.TIL
//   vw_assetbuild level SOURCE SHEET.TIL OUT.LEV
//   vw_assetbuild dostext SOURCE OUT
//   vw_assetbuild sound SOURCE OUT.WAV
//   vw_assetbuild music SOURCE OUT.MUS
//   vw_assetbuild musicwav FILE.MUS OUT.WAV SECONDS
//   vw_assetbuild soundcheck SOURCE FILE.WAV
//   vw_assetbuild session MIX.WAV PLAYER_SHOTS.WAV [LABEL=STEM.WAV ...]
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
#include "tools/assetbuild/soundcheck.h"

#include <algorithm>

#include "formats/music.h"
#include "formats/wav.h"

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
    {"music", 2, 2, "music SOURCE OUT.MUS"},
    {"musicwav", 3, 3, "musicwav FILE.MUS OUT.WAV SECONDS"},
    {"soundcheck", 2, 2, "soundcheck SOURCE FILE.WAV"},
    {"session", 2, 20, "session MIX.WAV PLAYER_SHOTS.WAV [LABEL=STEM.WAV ...]"},
    {"sheet", 3, 7, "sheet PALETTE SHEET OUT.png [PER_ROW [SCALE [CYCLE_STEPS [black]]]]"},
    {"map", 4, 7, "map PALETTE LEVEL SHEET OUT.png [SCALE [CYCLE_STEPS [mirrored]]]"},
    {"view", 9, 10, "view PALETTE LEVEL SHEET SHIPS OUT.png HEADING ZOOM MAP_X MAP_Y [CYCLE_STEPS]"},
    {"icon", 5, 11, "icon PALETTE SIZE OUT.png SHEET TILE [SHEET TILE ...]"},
    {"iconpixels", 4, 10, "iconpixels PALETTE OUT.inc SHEET TILE [SHEET TILE ...]"},
};
static_assert(sizeof(Commands) / sizeof(Commands[0]) == 14, "one row per command");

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

// A 16-bit stereo WAV file as the headless machine writes it (its 44-byte header, then the
// samples).
StereoMix ReadMix(const std::string& path) {
    const Bytes bytes = ReadWholeFile(path);
    if (bytes.size() < WavHeaderBytes || bytes[22] != 2 || bytes[34] != 16) Fail(path, "not a 16-bit stereo WAV file");
    StereoMix mix;
    for (size_t i = WavHeaderBytes; i + 1 < bytes.size(); i += 2)
        mix.samples.push_back(double(int16_t(uint16_t(bytes[i] | bytes[i + 1] << 8))) / 32768);
    return mix;
}

// The energy shares of a session's stems, and how the player's shots stand out at their start.
void MeasureSession(char** a, int args) {
    const StereoMix mix = ReadMix(a[0]);
    const StereoMix shots = ReadMix(a[1]);
    std::printf("%-14s %6.1f %%\n", "player shots", 100 * EnergyShare(mix, shots));
    for (int k = 2; k < args; ++k) {
        const std::string arg = a[k];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos) Usage();
        std::printf("%-14s %6.1f %%\n", arg.substr(0, eq).c_str(), 100 * EnergyShare(mix, ReadMix(arg.substr(eq + 1))));
    }
    const std::vector<size_t> onsets = Onsets(shots);
    std::vector<double> margins;
    for (size_t at : onsets) margins.push_back(MarginAt(mix, shots, at));
    std::sort(margins.begin(), margins.end());
    const auto at = [&](size_t k) { return margins.empty() ? 0.0 : std::min(99.9, margins[k]); };
    std::printf("player shots: %zu, over the rest of the mix in their first 50 ms: least %+.1f dB, median %+.1f dB\n",
                margins.size(), at(0), at(margins.size() / 2));
}

// A music file played by the sequencer for `seconds`, as a 16-bit stereo WAV file (the
// sound device's soft clip is left out: the music alone never comes near full scale).
Bytes MusicWav(const std::string& path, double seconds) {
    const Bytes bytes = ReadWholeFile(path);
    MusicSong song;
    std::string problem;
    if (!DecodeMusic(std::span<const uint8_t>(bytes.data(), bytes.size()), song, problem)) Fail(path, problem);
    const uint32_t frames = uint32_t(std::clamp(seconds, 0.0, 600.0) * WavMixRate);
    std::vector<int32_t> sum(size_t(frames) * 2, 0);
    MusicPlayer player;
    MusicStart(player, &song);
    MusicRender(player, sum.data(), frames, 32768);
    Bytes out = WavHeader(frames * 4, 2, WavMixRate);
    for (int32_t v : sum) {
        const int32_t s = std::clamp(v, -32768, 32767);
        out.push_back(uint8_t(s & 0xFF));
        out.push_back(uint8_t((s >> 8) & 0xFF));
    }
    return out;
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
    case 5:
        WriteWholeFile(a[1], BuildMusic(ReadSource(a[0])));
        break;
    case 6:
        WriteWholeFile(a[1], MusicWav(a[0], std::atof(a[2])));
        break;
    case 7:
        CheckSound(ReadSource(a[0]), ReadWholeFile(a[1]));
        break;
    case 8:
        MeasureSession(a, args);
        break;
    case 9: {
        const Bytes palette = CycledPalette(a[0], optional(5));
        const int perRow = optional(3) ? std::atoi(a[3]) : 12;
        const int scale = optional(4) ? std::atoi(a[4]) : 4;
        const bool black = optional(6) && std::string(a[6]) == "black";
        WritePng(a[2], RenderSheet(palette, ReadWholeFile(a[1]), perRow > 0 ? perRow : 12, scale, black));
        break;
    }
    case 10: {
        const Bytes palette = CycledPalette(a[0], optional(5));
        const int scale = optional(4) ? std::atoi(a[4]) : 1;
        const bool mirrored = optional(6) && std::string(a[6]) == "mirrored";
        WritePng(a[3], RenderMap(palette, ReadLevelFile(a[1]), ReadWholeFile(a[2]), scale, mirrored));
        break;
    }
    case 11: {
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
    case 12: {
        const Bytes palette = CycledPalette(a[0], nullptr);
        std::vector<Bytes> sheets;
        const std::vector<IconLayer> layers = IconLayers(a, 3, args, sheets);
        WritePng(a[2], RenderIcon(palette, layers, std::atoi(a[1])));
        break;
    }
    case 13: {
        const Bytes palette = CycledPalette(a[0], nullptr);
        std::vector<Bytes> sheets;
        const std::vector<IconLayer> layers = IconLayers(a, 2, args, sheets);
        WriteWholeFile(a[1], PixelWords(RenderIcon(palette, layers, TileSide)));
        break;
    }
    }
    return 0;
}
