// game/world/world.h -- behaviours, weapons, power-ups, destruction, movement, collisions
// and level population: everything that acts on the object table.
#pragma once
#include <cstdint>
#include "formats/leveldata.h"
#include "game/world/objects.h"

//-----------------------------------------------------------------------------
// Behaviours
//-----------------------------------------------------------------------------
constexpr int8_t PlayerControl = -1;
constexpr int8_t Idle = 0;
constexpr int8_t Turret = 1;
constexpr int8_t OrbitOrigin = 2;
constexpr int8_t OrbitFirstShip = 3;
constexpr int8_t Spin = 5;
constexpr int8_t Explode = 6;
constexpr int8_t Braking = 100;

void RunBehaviour(GameObject& object);
Angle HeadingToward(const GameObject& from, const GameObject& to);
void StartJump(GameObject& object);
void EngageAutoStop(GameObject& object);

//-----------------------------------------------------------------------------
// Thrust and weapons
//-----------------------------------------------------------------------------
// Explosion frames of the weapons sheet: tile 24 when a ship is destroyed, then tile
// 26 + aux / 4 at every fourth step while aux is at most 56 (tiles 27..40).
constexpr int ExplosionFirstTile = 24;
constexpr int ExplosionFrameBase = 26;
constexpr uint8_t ExplosionLastAux = 56;

constexpr uint8_t WeaponGun = 0;
constexpr uint8_t WeaponMissile = 3;
constexpr uint8_t FireSpread = 1;
constexpr uint8_t FireDouble = 2;

void Thrust(GameObject& ship, int32_t amount);
void FireWeapon(GameObject& ship, uint8_t weapon);
void SpawnShot(GameObject& firer, WorldCoord x, WorldCoord y, Angle angle, uint8_t mode, uint8_t weapon);

//-----------------------------------------------------------------------------
// Power-ups and inventory
//-----------------------------------------------------------------------------
enum PowerUpKind : int16_t { Jump, Laser, DoubleFire, SpreadFire, RapidFire, AutoStop, EngineBoost };
enum PickUpRule : uint8_t { Timed, Stackable, Single };
struct PowerUpRule {
    PickUpRule rule;
    int16_t amount;
};
constexpr int PowerUpKinds = 7;
// How a pick-up of each kind adds to a ship's list, indexed by kind.
inline constexpr PowerUpRule PowerUpTable[] = {
    {Stackable, 0},   // Jump: one jump per item
    {Single, 0},      // Laser: held, shown, tested by nothing
    {Single, 0},      // DoubleFire
    {Single, 0},      // SpreadFire
    {Timed, 300},     // RapidFire: 300 steps, refreshed by another pick-up
    {Single, 0},      // AutoStop: not used up by braking
    {Single, 0},      // EngineBoost
};
static_assert(sizeof PowerUpTable / sizeof PowerUpTable[0] == PowerUpKinds, "one PowerUpTable row per kind");

InventoryItem* FindItem(InventoryItem* head, uint8_t kind);
bool RemoveItem(GameObject& object, uint8_t kind);
void TickInventory(GameObject& object);
void PickUp(GameObject& ship, GameObject& powerUp);
GameObject* SpawnPowerUp(WorldCoord x, WorldCoord y, uint8_t kind);

//-----------------------------------------------------------------------------
// Sprite sheets
//-----------------------------------------------------------------------------
// How many tiles of each sprite sheet the world draws from (tiles 0 .. N - 1): a sheet
// with fewer is refused at start-up, since the world would point past its end.
constexpr uint16_t ShipTilesDrawn = 2;       // tile 0 the player and ships 1, 3, 4; tile 1 ship 2
constexpr uint16_t WeaponTilesDrawn = ExplosionFrameBase + ExplosionLastAux / 4 + 1;   // 41
constexpr uint16_t PowerUpTilesDrawn = PowerUpKinds;   // tile k is power-up kind k
static_assert(WeaponGun < WeaponTilesDrawn && WeaponMissile < WeaponTilesDrawn &&
              ExplosionFirstTile < WeaponTilesDrawn, "every weapons tile the world draws");

//-----------------------------------------------------------------------------
// Destruction
//-----------------------------------------------------------------------------
void DestroyShip(GameObject& ship);

//-----------------------------------------------------------------------------
// Movement
//-----------------------------------------------------------------------------
extern uint8_t stepParity;   // +128 at the start of every step
void SimulationStep();
void UpdateHeight(GameObject& object);

//-----------------------------------------------------------------------------
// Collisions
//-----------------------------------------------------------------------------
void CollisionPass();
void AddToCell(int column, int row, int16_t index);
void TestPair(GameObject& a, GameObject& b);

//-----------------------------------------------------------------------------
// Level population
//-----------------------------------------------------------------------------
// The level's data file, when it has one (LevelHasData): PlacePlayerStart puts the
// player's ship at its start (after InitObjectTable), and PopulateLevel places its objects
// instead of the built-in set. Without one, both do what every level has always done.
extern bool LevelHasData;
extern LevelData LevelPopulation;
void PlacePlayerStart();
void PopulateLevel();

// The computer ships still in the game: live ships in slots 1..200 that can be hit.
int ComputerShipsLeft();
