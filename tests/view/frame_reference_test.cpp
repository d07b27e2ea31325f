// tests/view/frame_reference_test.cpp -- whole frames of DrawFrame compared with reference
// pictures checked by eye: a small map and sheets, the player at a few headings, heights
// and positions with ships, a power-up, a particle and inventory around it.
//
// VW_UPDATE_REFERENCES=1 writes the pictures anew into tests/view/reference/ instead of
// comparing; look at every one before committing it.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/shell/mainloop.h"
#include "game/shell/options.h"
#include "gfx/text.h"
#include "tests/support/run_program.h"
#include "tests/view/view_fixture.h"

using viewtest::Frame;
using viewtest::PlaceObject;
using viewtest::Sprites;

namespace {

//-----------------------------------------------------------------------------
// Fixture pictures
//-----------------------------------------------------------------------------
// 8-bit colours for the pictures: 0..15 the PC's text colours, 16..31 greys, then a
// spectrum.
std::vector<unsigned char> FixturePalette() {
    static constexpr unsigned char Base[16][3] = {
        {0, 0, 0},       {0, 0, 170},    {0, 170, 0},    {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
        {170, 85, 0},    {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
        {255, 85, 85},   {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
    };
    std::vector<unsigned char> p;
    for (const auto& c : Base)
        p.insert(p.end(), c, c + 3);
    // Equal components in steps of 17 make the greys span the full range: entry 16 is 0 and entry
    // 31 is 15 * 17 = 255.
    for (int i = 16; i < 32; ++i)
        p.insert(p.end(), 3, (unsigned char)((i - 16) * 17));
    for (int i = 32; i < 256; ++i) {
        // The last entry stays inside the table of sectors below: i = 255 gives 223 * 1536 / 224 =
        // 1529, which is sector 5 with f = 249, so rgb is never indexed at 6.
        const int h = (i - 32) * 6 * 256 / 224;   // six sectors of 256
        const int f = h % 256, sector = h / 256;
        const int rise = f, fall = 255 - f;
        // In each sector one component is 255, one is 0 and one moves. Neighbouring sectors meet
        // at the same colour: sector 0 ends at (255, 255, 0), where sector 1 starts.
        const int rgb[6][3] = {{255, rise, 0}, {fall, 255, 0}, {0, 255, rise},
                               {0, fall, 255}, {rise, 0, 255}, {255, 0, fall}};
        for (int k = 0; k < 3; ++k)
            p.push_back((unsigned char)(rgb[sector][k]));
    }
    return p;
}

// These arrays are at namespace scope because the view's globals and the sprites keep pointers
// into them after BuildFixture and SetUpScene have returned.
std::array<uint8_t, 2 * 256> shipSheet;
std::array<uint8_t, 7 * 256> powerUpSheet;
std::array<uint8_t, 7 * 5> mapCells;

// An arrow pointing up the bitmap (row 0), body colour `body`, outline `edge`.
void DrawArrow(uint8_t* tile, uint8_t body, uint8_t edge) {
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            // Row 0 has half = 0 and fills columns 7 and 8; rows 12 and 13 have half = 6 and fill
            // columns 1 to 14. Row 13 is all edge and closes the arrow, and rows 14 and 15 stay 0.
            const int half = r / 2;   // width grows down the bitmap
            // Distance from the centre line between columns 7 and 8, so the two halves mirror each
            // other: columns 7 and 8 give 0, columns 0 and 15 give 7.
            const int d = c < 8 ? 7 - c : c - 8;
            uint8_t v = 0;
            if (r < 14 && d <= half)
                v = (d == half || r == 13) ? edge : body;
            tile[r * 16 + c] = v;
        }
}

void BuildFixture() {
    std::memset(MapTileSheet, 0, sizeof MapTileSheet);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            // Tiles lie one after another, 256 bytes each, row by row: row 3, column 5 of tile 2
            // is byte 512 + 53 = 565.
            const int n = r * 16 + c;
            // Tile 0: blue with a light edge and an "F" that shows the tile's orientation.
            const bool f = (c == 4 && r >= 3 && r <= 12) || (r == 3 && c >= 4 && c <= 11) ||
                           (r == 7 && c >= 4 && c <= 9);
            MapTileSheet[n] = (r == 0 || c == 0) ? 9 : f ? 14 : 1;
            // Tile 1: green with a diagonal.
            MapTileSheet[256 + n] = (r == c) ? 10 : 2;
            // Tile 2: a 4 x 4 checker.
            MapTileSheet[512 + n] = ((r / 4 + c / 4) % 2) ? 4 : 12;
            // Tile 3: holes (colour 0) between stripes.
            MapTileSheet[768 + n] = (c % 4 == 0) ? 6 : 0;
        }
    const uint8_t cells[5][7] = {
        {0, 1, 2, 0, 255, 3, 1},
        {1, 0, 0, 2, 255, 0, 0},
        {255, 255, 3, 0, 1, 2, 0},
        {2, 0, 1, 255, 0, 0, 3},
        {0, 3, 0, 1, 2, 255, 0},
    };
    std::memcpy(mapCells.data(), cells, sizeof cells);
    TileMap.columns = 7;
    TileMap.rows = 5;
    TileMap.cells = mapCells.data();
    // The factor must stay equal to TileMap.columns, since mapCells is packed without gaps: row 3
    // starts at cell 21.
    for (int r = 0; r < 5; ++r)
        TileMap.rowOffset[r] = uint16_t(r * 7);

    DrawArrow(shipSheet.data(), 15, 7);
    DrawArrow(shipSheet.data() + 256, 11, 3);
    for (int k = 0; k < 7; ++k)
        for (int n = 0; n < 256; ++n) {
            const int r = n / 16, c = n % 16;
            const bool inside = r >= 1 && r <= 14 && c >= 1 && c <= 14;
            const bool ring = inside && (r <= 2 || r >= 13 || c <= 2 || c >= 13);   // two pixels wide
            const bool mark = r >= 4 && r < 4 + k + 1 && c >= 6 && c <= 9;   // k + 1 rows tall
            // The ring colour tells the seven pictures apart and still fits a byte: 40 for k = 0,
            // 220 for k = 6. The ring is tested first, but the longest mark (rows 4 to 10) never
            // reaches it.
            powerUpSheet[size_t(256 * k + n)] = ring ? uint8_t(40 + 30 * k) : mark ? 15 : 0;
        }
    ShipSheet = shipSheet.data();
    PowerUpSheet = powerUpSheet.data();
}

//-----------------------------------------------------------------------------
// Scenes
//-----------------------------------------------------------------------------
struct Scene {
    // Names both the failure trace and the picture file, so renaming a scene needs its reference
    // renamed too.
    const char* name;
    Angle heading;
    int32_t height;
    WorldCoord x, y;
    int32_t speed;
    uint16_t frameTicks;
    bool zylen;
    bool withInventory;
    bool playerInUse;
};

const Scene Scenes[] = {
    {"frame_heading0", 0, 0, 0, 0, 0, 4, false, false, true},
    {"frame_heading40_moving", 40, 0, 3000, -2000, 2000, 7, false, true, true},
    {"frame_heading160_high", 160, 32768, 40000, 25000, 1000, 26, true, false, true},
    {"frame_heading220_released", 220, 12000, -50000, 81920, 9000, 1, false, true, false},
};

// The nodes are linked as jump, then rapidFire, then the end. Scenes share them and the player's
// list points at them, so they must outlive SetUpScene.
InventoryItem rapidFire{4, 300, nullptr};
InventoryItem jump{0, 1, &rapidFire};

// Starts by resetting the object table, so that nothing placed for the previous scene shows up in
// this one. Each position is an offset from the scene's own x and y, which keeps the group around
// the player wherever the scene puts it.
void SetUpScene(const Scene& s) {
    viewtest::ResetObjects();
    BuildFixture();
    SelectFont(8);
    FrameTicks = s.frameTicks;
    ZylenBarMode = s.zylen;

    GameObject& player = PlaceObject(0, s.x, s.y, s.heading, s.height);
    player.speed = s.speed;
    Sprites[0].bitmap = shipSheet.data();
    // The items hang behind the node the player already has, so inventory must not be null by this
    // point.
    if (s.withInventory)
        player.inventory->next = &jump;

    // Around the player, in world units (256 a pixel).
    GameObject& enemy = PlaceObject(1, s.x + 30 * 256, s.y - 40 * 256, 100);
    Sprites[1].bitmap = shipSheet.data() + 256;
    enemy.radarColour = 12;
    GameObject& high = PlaceObject(4, s.x - 45 * 256, s.y + 20 * 256, 10, s.height + 24000);
    Sprites[4].bitmap = shipSheet.data() + 256;
    high.radarColour = 13;
    GameObject& powerUp = PlaceObject(2, s.x - 20 * 256, s.y - 35 * 256, 0);
    Sprites[2].bitmap = powerUpSheet.data() + 3 * 256;
    powerUp.radarColour = 10;
    for (int i = 0; i < 6; ++i) {
        // The row starts 9 pixels right of the player and goes on in steps of 3 up to 24, all of
        // it 9 pixels below; aux cycles through 14, 13, 12.
        GameObject& p = PlaceObject(10 + i, s.x + (3 + i) * 256 * 3, s.y + 9 * 256, 0, s.height);
        // A plain assignment replaces the flags PlaceObject left, so inUse has to be named again.
        p.flags = uint8_t(inUse | particle);
        p.aux = uint8_t(14 - (i % 3));
        Sprites[10 + i].halfSize = 1;
    }
    GameObject& far = PlaceObject(20, s.x + 5000 * 256, s.y, 0);
    Sprites[20].bitmap = shipSheet.data() + 256;
    far.radarColour = 11;   // off the screen: no sprite, no dot
    // Only the flags are cleared: slot 0 keeps the position, heading, height and speed set above.
    if (!s.playerInUse)
        player.flags = 0;
}

std::string ReferencePath(const char* name) { return std::string(VW_VIEW_REFERENCE_DIR) + "/" + name + ".png"; }

}  // namespace

TEST(DrawFrame, MatchesReferencePictures) {
    // The null test comes first because a std::string must not be built from a null pointer. Any
    // value other than exactly "1" means compare.
    const bool update = std::getenv("VW_UPDATE_REFERENCES") && std::string(std::getenv("VW_UPDATE_REFERENCES")) == "1";
    for (const Scene& s : Scenes) {
        SCOPED_TRACE(s.name);
        SetUpScene(s);
        Frame frame(0x5A);
        ProjectObjects();
        DrawFrame();

        IndexedImage actual;
        actual.width = 320;
        actual.height = 200;
        actual.pixels.assign(frame.bytes.begin(), frame.bytes.begin() + viewtest::FrameBytes);
        // The palette only makes the written picture readable. The comparison below is on indices,
        // so a changed colour here does not fail the test.
        actual.palette = FixturePalette();
        if (update) {
            std::filesystem::create_directories(VW_VIEW_REFERENCE_DIR);
            ASSERT_TRUE(WriteIndexedPng(ReferencePath(s.name), actual));
            continue;
        }
        IndexedImage expected;
        // A reference that cannot be read ends the whole test here, while differing pixels are
        // only recorded and the remaining scenes still run.
        ASSERT_TRUE(ReadIndexedPng(ReferencePath(s.name), expected)) << ReferencePath(s.name);
        // Must hold before the loop, which indexes both pictures with the same n.
        ASSERT_EQ(expected.pixels.size(), actual.pixels.size());
        int differ = 0, first = -1;
        for (size_t n = 0; n < actual.pixels.size(); ++n)
            if (actual.pixels[n] != expected.pixels[n]) {
                differ += 1;
                if (first < 0)
                    first = int(n);
            }
        if (differ != 0) {
            const std::string written =
                (std::filesystem::temp_directory_path() / (std::string(s.name) + "_actual.png")).string();
            WriteIndexedPng(written, actual);
            // The offset is turned back into column and row of the 320-wide frame: first = 32170
            // is reported as (170, 100).
            ADD_FAILURE() << differ << " pixels differ, the first at (" << first % 320 << ", " << first / 320
                          << "); this frame is in " << written;
        }
    }
}
