// game/view/hud.cpp -- one whole frame: map, velocity bar, frame rate, radar, objects,
// the player's ship and the inventory row, then the copy to the screen.
//
// With the HD view on (platform/pc/hdview.h) the map and the turned sprites are drawn a
// second time at k times the resolution into the view's layer, and at 1x into its base;
// the frame itself is drawn exactly as without it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/shell/goal.h"
#include "game/shell/level.h"
#include "game/shell/mainloop.h"
#include "game/shell/options.h"
#include "game/view/sine.h"
#include "game/view/tilesheet.h"
#include "game/view/view.h"
#include "game/world/objects.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "platform/pc/hdview.h"

namespace {

// Radar centre on the screen; one radar pixel is 1024 world units.
constexpr int16_t RadarX = 295;
constexpr int16_t RadarY = 25;
constexpr int32_t RadarUnits = 1024;

// The velocity bar's middle row reaches L + 4; it stops at the right edge.
constexpr uint16_t LongestBar = 315;

// Inventory icons: the first at the right, each next one 16 pixels further left.
constexpr int16_t FirstIconX = 304;
constexpr int16_t IconY = 184;

// Row width of the HD view's layer at factor k.
constexpr int ScreenWidthHd(int k) { return 320 * k; }

// Top-left corner of the player's ship bitmap, drawn as stored at the view's centre.
constexpr int16_t ShipX = 153;
constexpr int16_t ShipY = 93;

void DrawVelocityBar(const GameObject& player) {
    const uint32_t speed = uint32_t(player.speed);
    uint16_t length = uint16_t(speed >> (ZylenBarMode ? 3 : 5));
    if (length > LongestBar)
        length = LongestBar;
    const int16_t l = int16_t(length);
    DrawLine(3, 1, int16_t(l + 3), 1, 2);
    DrawLine(2, 2, int16_t(l + 4), 2, 10);
    DrawLine(3, 3, int16_t(l + 3), 3, 2);
}

void DrawRadarFrame(Angle heading) {
    DrawBox(283, 13, 307, 37, 4);
    DrawBox(291, 21, 299, 29, 4);
    DrawLine(272, 25, 318, 25, 8);
    DrawLine(295, 2, 295, 48, 8);

    // Heading pointer, up to 25 pixels. Only heading 0 reaches x = 320, on a horizontal
    // line, so pulling the end back to 319 drops exactly the pixel beyond the edge.
    int16_t endX = int16_t(RadarX + CosineOf(heading) / 2621);
    const int16_t endY = int16_t(RadarY + SineOf(heading) / 2621);
    if (endX > 319)
        endX = 319;
    DrawLine(RadarX, RadarY, endX, endY, 13);
}

// The HD view's layer for this frame: the map and the turned sprites at k times the
// resolution, and the same at 1x in its base (hdview.h). k = 0 when the view is off.
struct HdLayer {
    int k;
    uint8_t* layer;
    uint8_t* base;
    uint8_t* mask;   // where pixel art goes over the layer
};

// The HD view's map as last drawn, and the view it shows: while the view stays where it
// was (the ship at rest), the map is copied instead of drawn again. The map and its tiles
// do not change while the game runs.
struct HdMapCache {
    bool valid;
    int k;
    int32_t z;
    Angle heading;
    WorldCoord posX, posY;
    const uint8_t* cells;
    std::vector<uint8_t> pixels;
};
HdMapCache hdMapCache;

// The map into the HD layer (320k x 200k bytes), from the cache when the view is the same.
void DrawHdMap(const HdLayer& hd, const GameObject& player) {
    const size_t bytes = size_t(ScreenWidthHd(hd.k)) * size_t(200 * hd.k);
    HdMapCache& cache = hdMapCache;
    if (cache.valid && cache.k == hd.k && cache.z == viewScale && cache.heading == player.heading &&
        cache.posX == player.posX && cache.posY == player.posY && cache.cells == TileMap.cells &&
        cache.pixels.size() == bytes) {
        std::memcpy(hd.layer, cache.pixels.data(), bytes);
        return;
    }
    std::memset(hd.layer, 0, bytes);
    RenderMapAt(BestMapPath(), viewScale, hd.k, hd.layer);
    cache.pixels.assign(hd.layer, hd.layer + bytes);
    cache.valid = true;
    cache.k = hd.k;
    cache.z = viewScale;
    cache.heading = player.heading;
    cache.posX = player.posX;
    cache.posY = player.posY;
    cache.cells = TileMap.cells;
}

// A pixel of pixel art: into the frame, and marked in the HD view's mask.
void PutOverlayPixel(const HdLayer& hd, int16_t x, int16_t y, uint8_t colour) {
    PutPixel(x, y, colour);
    if (hd.k != 0) {
        uint8_t* const frame = drawTarget;
        drawTarget = hd.mask;
        PutPixel(x, y, 1);
        drawTarget = frame;
    }
}

// The sprite also into the HD layer, and at 1x into its base.
void DrawSpriteInLayer(const HdLayer& hd, int16_t x, int16_t y, Angle a, const SpriteRef& sprite) {
    uint8_t* const frame = drawTarget;
    drawTarget = hd.base;
    DrawRotatedSprite(x, y, a, sprite);
    drawTarget = frame;
    DrawRotatedSpriteAt(hd.k, hd.layer, ScreenWidthHd(hd.k), x, y, a, sprite.halfSize, sprite.scale, sprite.bitmap);
}

void DrawObjects(const GameObject& player, const HdLayer& hd) {
    const Angle h = player.heading;
    const uint32_t qx = uint32_t(player.posX);
    const uint32_t qy = uint32_t(player.posY);
    for (int slot = ObjectSlots - 1; slot >= 1; --slot) {
        const GameObject& object = ObjectTable[slot];
        if ((object.flags & (inUse | onScreen)) != (inUse | onScreen))
            continue;
        if (object.flags & particle)
            PutOverlayPixel(hd, object.screenX, object.screenY, object.aux);
        else {
            DrawRotatedSprite(object.screenX, object.screenY, uint8_t(h - object.heading), *object.sprite);
            if (hd.k != 0)
                DrawSpriteInLayer(hd, object.screenX, object.screenY, uint8_t(h - object.heading), *object.sprite);
        }
        if (object.radarColour != 0) {
            const int32_t dX = int32_t(uint32_t(object.posX) - qx) / RadarUnits;
            const int32_t dY = int32_t(uint32_t(object.posY) - qy) / RadarUnits;
            PutOverlayPixel(hd, int16_t(uint16_t(uint32_t(RadarX + dX))), int16_t(uint16_t(uint32_t(RadarY + dY))),
                            object.radarColour);
        }
    }
}

void DrawInventory(const GameObject& player) {
    int16_t x = FirstIconX;
    for (const InventoryItem* item = player.inventory->next; item != nullptr; item = item->next) {
        if (x < 0)
            break;   // icons beyond the 20th would start left of the frame
        PutTileTransparent(x, IconY, TileOf(PowerUpSheet, item->kind));
        x = int16_t(x - 16);
    }
}

// The head-up display drawn before the objects: velocity bar, frame rate, radar frame.
void DrawHeadUp(const GameObject& player) {
    DrawVelocityBar(player);
    DrawText(0, 8, FrameRateText(FrameTicks), 15);
    DrawRadarFrame(player.heading);
}

// "Level complete" over the view, above the ship, with a shadow; in the 8 x 16 font.
constexpr std::string_view LevelCompleteText = "Level complete";
void DrawLevelComplete() {
    const uint8_t font = fontHeight;
    const uint8_t background = textBackground;
    SelectFont(16);
    SetTextBackground(0);
    const int16_t x = int16_t((320 - 8 * int(LevelCompleteText.size())) / 2);
    DrawText(int16_t(x + 1), 61, LevelCompleteText, 8);
    DrawText(x, 60, LevelCompleteText, 15);
    if (font != 0) SelectFont(font);
    SetTextBackground(background);
}

// What is drawn after the objects: the player's ship, the inventory row and, once the
// level's goal is reached, "Level complete".
void DrawShipAndInventory(const GameObject& player) {
    if (player.flags & inUse)
        PutTileTransparent(ShipX, ShipY, player.sprite->bitmap);
    DrawInventory(player);
    if (LevelCompleteShown) DrawLevelComplete();
}

// Marks in the HD view's mask what DrawHeadUp or DrawShipAndInventory draws: the same
// drawing into the mask, whose pixels then hold the (non-zero) colours drawn.
void MarkHeadUp(const HdLayer& hd, const GameObject& player) {
    uint8_t* const frame = drawTarget;
    drawTarget = hd.mask;
    DrawHeadUp(player);
    drawTarget = frame;
}
void MarkShipAndInventory(const HdLayer& hd, const GameObject& player) {
    uint8_t* const frame = drawTarget;
    drawTarget = hd.mask;
    DrawShipAndInventory(player);
    drawTarget = frame;
}

}  // namespace

void ForgetMapPictures() {
    hdMapCache.valid = false;
}

std::string FrameRateText(uint16_t frameTicks) {
    if (int16_t(frameTicks) < 1)
        return "60 FPS";
    const long rate = long(std::floor(240.0 / frameTicks + 0.5));
    char figure[16];
    std::snprintf(figure, sizeof figure, "%2ld", rate);
    return std::string(figure) + " FPS";
}

void DrawFrame() {
    const GameObject& player = ObjectTable[0];

    ClearTarget(0);
    RenderMap(viewScale);
    // The HD view: the map again at k times the resolution; the frame so far is its base.
    HdLayer hd{HdViewFactor(), nullptr, nullptr, nullptr};
    if (hd.k != 0) {
        hd.layer = HdViewLayer();
        hd.base = HdViewBase();
        hd.mask = HdViewMask();
        DrawHdMap(hd, player);
        std::memcpy(hd.base, drawTarget, 320 * 200);
    }
    DrawHeadUp(player);
    if (hd.k != 0)
        MarkHeadUp(hd, player);
    DrawObjects(player, hd);
    DrawShipAndInventory(player);
    if (hd.k != 0) {
        MarkShipAndInventory(hd, player);
        HdViewDrawn();
    }
    CopyToScreen();
}
