// game/view/sound.h -- the game's sound effects: what it plays where something happens,
// placed by where it happens on the screen. The sound device is the platform's
// (platform/pc/sound.h); the effects are WAV files in the game's directory, and
// VEKTRO.INI's [Sound] section sets the volume, turns the sound on or off and names the
// mute key.
//
// Nothing here changes the world: the effects only listen to it.
#pragma once
#include <cstdint>

#include "game/world/objects.h"

enum SoundEffect : uint8_t {
    EffectShot,            // the player's gun
    EffectShotDouble,      // ... with DoubleFire
    EffectShotSpread,      // ... with SpreadFire (and with both)
    EffectShotRapid,       // ... with RapidFire or -R
    EffectMissile,         // a missile launched
    EffectMissileBlast,    // a missile hitting a ship or a shot
    EffectEnemyShot,       // any other ship's gun
    EffectPlayerDestroyed, // the player's ship destroyed
    EffectShipDestroyed,   // any other ship destroyed
    EffectPickUpJump,      // a power-up collected, one effect per kind in kind order
    EffectPickUpLaser,
    EffectPickUpDoubleFire,
    EffectPickUpSpreadFire,
    EffectPickUpRapidFire,
    EffectPickUpAutoStop,
    EffectPickUpEngineBoost,
    EffectJumpTakeOff,
    EffectJumpLanding,     // the player's ship back on the ground
    EffectThrust,          // a loop while the thrust key is held
    EffectAutoStop,        // braking engaged by the AutoStop key
    EffectFastStop,        // the fast stop (Tab) stopping the ship
    SoundEffectCount
};

// Reads the [Sound] section of VEKTRO.INI, starts the sound device and loads the effects
// and the music. A Volume or Music beyond 0..100 counts as the nearer end, however far
// beyond; a KeyMute that is not a scan code 1..127 gets one line naming it, and M mutes.
// A missing effect or music file is silence; a file the device refuses, or a name that is
// no file that can be read (a FIFO, a device, a directory, a broken link), gets one line
// naming it.
void LoadSoundEffects();

// A level starts: its theme plays from its start, looping: the song its data file names
// (LevelPopulation.music), else THEME1.MUS for even levels and THEME2.MUS for odd ones.
void StartLevelMusic(int32_t level);

// Plays an effect where the object is: panned by its place on the screen, quieter the
// farther it lies from the player's ship.
void PlayEffectAt(SoundEffect effect, const GameObject& where);

// The effect of a ship's gun or missile firing with these fire-mode bits.
void PlayFireEffect(const GameObject& ship, uint8_t weapon, uint8_t mode, bool rapid);

// The effect of collecting a power-up of kind 0..PowerUpKinds - 1.
inline SoundEffect PickUpEffect(uint8_t kind) { return SoundEffect(EffectPickUpJump + kind); }

// After every simulation step: the thrust loop follows the thrust key, the landing of
// the player's ship is heard, and its loss plays the sting.
void SoundAfterStep();

// Once a frame: the mute key mutes and unmutes (effects and music), and the level's goal
// reached plays the jingle.
void SoundAfterFrame();

// The [Sound] settings as read.
struct SoundSettings {
    uint8_t volume;    // 0..100
    bool on;
    uint8_t muteKey;   // scan code
    uint8_t music;     // 0..100, the music's volume under the master volume
};
extern SoundSettings SoundConfig;

// Where a point of the world falls for the ear: pan -127..127 by its place across the
// screen, and the volume left of 0..255 by its distance from the player's ship (0 too
// far to hear).
void PlaceSound(int32_t posX, int32_t posY, uint8_t volume, uint8_t& heard, int8_t& pan);

// One instance's variation, from the sound's own random source: the volume changed by
// -1 .. +1 dB, and a pitch of 970 .. 1030 per mille.
void VaryInstance(uint8_t& volume, uint16_t& pitch);
