// tools/assetbuild/render.h -- contact sheets and map pictures for looking at the art.
#pragma once
#include "tools/assetbuild/assetbuild.h"

// A level file as the game reads it (names, size and cells).
struct LevelFile {
    std::string names[3];
    int columns = 0;
    int rows = 0;
    Bytes cells;
};
LevelFile ReadLevelFile(const std::string& path);

// The sheet's tiles in rows of perRow, 2 pixels apart; colour 0 as a dark checker unless
// zeroIsBlack.
Picture RenderSheet(const Bytes& palette, const Bytes& sheet, int perRow, int scale, bool zeroIsBlack);

// The whole map straight as the editor lays it out, or mirrored in x as the game shows it.
Picture RenderMap(const Bytes& palette, const LevelFile& level, const Bytes& sheet, int scale, bool mirrored);

struct ViewSettings {
    int heading = 192;      // the player's heading, 0..255
    double zoom = 1.0;      // 0.5 (high above the map) .. 1.0 (landed)
    double mapX = 0.0;      // map pixel under the ship
    double mapY = 0.0;
    int scale = 2;
};

// The game's 320 x 200 turned view of the map, with the player's ship (tile 0 of the
// ship sheet, when given) at the centre.
Picture RenderView(const Bytes& palette, const LevelFile& level, const Bytes& sheet, const ViewSettings& view,
                   const Bytes& shipSheet);

// One tile of a sheet drawn into an icon.
struct IconLayer {
    const Bytes* sheet;
    int tile;
};

// A square icon of size pixels (a whole multiple of 16): the layers' tiles one over the
// other, each enlarged to the whole icon with sharp pixels; colour 0 stays transparent.
Picture RenderIcon(const Bytes& palette, const std::vector<IconLayer>& layers, int size);
