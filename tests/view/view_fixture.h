// tests/view/view_fixture.h -- a drawing target, a clean object table and small sheets for
// the view's tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/shell/level.h"
#include "game/view/sine.h"
#include "game/view/tilesheet.h"
#include "game/view/view.h"
#include "game/world/objects.h"
#include "gfx/screen.h"

namespace viewtest {

constexpr int FrameBytes = 64000;
constexpr int BackBufferBytes = 64400;

// A back buffer filled with one value, made the drawing target while it lives.
struct Frame {
    std::vector<uint8_t> bytes;
    explicit Frame(uint8_t fill = 0) : bytes(BackBufferBytes, fill) {
        drawTarget = bytes.data();
        rowWidth = 320;
    }
    ~Frame() { drawTarget = nullptr; }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    uint8_t At(int x, int y) const { return bytes[size_t(y * 320 + x)]; }
    void Fill(uint8_t value) { std::memset(bytes.data(), value, bytes.size()); }
};

// Display records and list heads owned by the tests, one per slot.
inline SpriteRef Sprites[ObjectSlots];
inline InventoryItem Sentinels[ObjectSlots];

// Every slot zero, with its own sprite record and an empty inventory; the sine table built.
inline void ResetObjects() {
    BuildSineTable();
    std::memset(static_cast<void*>(ObjectTable), 0, sizeof ObjectTable);
    for (int i = 0; i < ObjectSlots; ++i) {
        Sprites[i] = SpriteRef{nullptr, 0, 0};
        Sentinels[i] = InventoryItem{-1, -1, nullptr};
        ObjectTable[i].sprite = &Sprites[i];
        ObjectTable[i].inventory = &Sentinels[i];
    }
}

// A live object in `slot` at a world position and height.
inline GameObject& PlaceObject(int slot, WorldCoord x, WorldCoord y, Angle heading = 0, int32_t height = 0) {
    GameObject& o = ObjectTable[slot];
    o.flags = uint8_t(inUse | collidable);
    o.posX = x;
    o.posY = y;
    o.heading = heading;
    o.height = height;
    return o;
}

// A 1 x 1 map of one empty cell over an all-zero MapTileSheet: RenderMap draws nothing.
inline uint8_t EmptyCell[1] = {255};
inline void UseBlankMap() {
    std::memset(MapTileSheet, 0, sizeof MapTileSheet);
    TileMap.columns = 1;
    TileMap.rows = 1;
    TileMap.cells = EmptyCell;
    TileMap.rowOffset[0] = 0;
}

}  // namespace viewtest
