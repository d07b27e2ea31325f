// game/view/sound.cpp -- the effects table, their placing and the thrust loop.
//
// An effect is placed as the projection places objects, relative to the player's ship
// (slot 0) with its heading up the screen, at the scale of the ground: its x across the
// screen gives the pan (the screen's edges are fully left and right), and beyond the
// screen's edges the volume falls, to half at 128 pixels beyond and to nothing past 2048.
#include "game/view/sound.h"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "formats/number.h"
#include "game/services/ini.h"
#include "game/services/keyboard.h"
#include "game/shell/keymap.h"
#include "game/view/sine.h"
#include "game/world/world.h"
#include "platform/pc/console.h"
#include "platform/pc/dosfile.h"
#include "platform/pc/sound.h"

SoundSettings SoundConfig;

namespace {

// One effect: its file and how loud it plays.
struct EffectFile {
    SoundEffect effect;
    const char* fileName;
    uint8_t volume;   // 0..255
};
constexpr EffectFile EffectFiles[] = {
    {EffectShot, "SHOT.WAV", 200},
    {EffectShotDouble, "SHOTDBL.WAV", 200},
    {EffectShotSpread, "SHOTSPRD.WAV", 200},
    {EffectShotRapid, "SHOTRAPD.WAV", 180},
    {EffectMissile, "MISSILE.WAV", 220},
    {EffectMissileBlast, "BLAST.WAV", 255},
    {EffectEnemyShot, "ENEMYSHT.WAV", 200},
    {EffectPlayerDestroyed, "PLAYERX.WAV", 255},
    {EffectShipDestroyed, "SHIPX.WAV", 240},
    {EffectPickUpJump, "PU_JUMP.WAV", 220},
    {EffectPickUpLaser, "PU_LASER.WAV", 220},
    {EffectPickUpDoubleFire, "PU_DBL.WAV", 220},
    {EffectPickUpSpreadFire, "PU_SPRD.WAV", 220},
    {EffectPickUpRapidFire, "PU_RAPID.WAV", 220},
    {EffectPickUpAutoStop, "PU_STOP.WAV", 220},
    {EffectPickUpEngineBoost, "PU_BOOST.WAV", 220},
    {EffectJumpTakeOff, "JUMPUP.WAV", 220},
    {EffectJumpLanding, "LANDING.WAV", 220},
    {EffectThrust, "THRUST.WAV", 160},
    {EffectAutoStop, "AUTOSTOP.WAV", 220},
    {EffectFastStop, "FASTSTOP.WAV", 220},
};
static_assert(std::size(EffectFiles) == SoundEffectCount, "one file per effect");
constexpr bool InEffectOrder() {
    for (size_t i = 0; i < std::size(EffectFiles); ++i)
        if (EffectFiles[i].effect != SoundEffect(i)) return false;
    return true;
}
static_assert(InEffectOrder(), "EffectFiles is indexed by effect");
static_assert(EffectPickUpEngineBoost - EffectPickUpJump + 1 == PowerUpKinds, "one pick-up effect per kind");

constexpr uint32_t LargestSoundFile = 24u << 20;   // 30 s of 192 kHz 16-bit stereo and more: a file cut here is refused as too long
constexpr int32_t HalfVolumeBeyond = 128;           // pixels beyond the edge: half as loud
constexpr int32_t SilentBeyond = 2048;              // pixels beyond the edge: not heard
constexpr uint8_t DefaultMuteKey = 50;              // M

SoundHandle effectSounds[SoundEffectCount];   // the loaded effects, NoSound where none
LoopHandle thrustLoop = NoLoop;               // the thrust loop while it plays
bool playerAirborne;                          // slot 0 was above the ground after the last step
bool muteKeyWasDown;                          // the mute key was down at the last frame

// "On" or "Off" in any letter case; anything else keeps the default.
bool ValueIsOff(const std::string& value) {
    const std::string v = UpperCaseCopy(value);
    return v.rfind("OFF", 0) == 0 && v.find_first_not_of(" \t", 3) == std::string::npos;
}

// A value without the blanks and tabs around it.
std::string_view Trimmed(const std::string& value) {
    std::string_view text = value;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Volume: a whole number clamped to 0..100, however far beyond the range it lies (one too
// long for 32 bits too); anything else is the default 80.
uint8_t VolumeOf(const std::string& value) {
    const std::string_view text = Trimmed(value);
    int32_t number = 0;
    uint32_t wrapped = 0;
    if (ParseWholeNumber(text, number)) return uint8_t(number < 0 ? 0 : number > 100 ? 100 : number);
    if (ParseWholeNumberWrapped(text, wrapped)) return text.front() == '-' ? 0 : 100;
    return 80;
}

// KeyMute: a scan code 1..127. Anything else given is refused with a line that names
// it, and M mutes.
uint8_t MuteKeyOf(const std::string& value) {
    const std::string_view text = Trimmed(value);
    if (text.empty()) return DefaultMuteKey;
    int32_t code = 0;
    if (ParseWholeNumber(text, code) && code >= 1 && code <= 127) return uint8_t(code);
    ConsoleWriteLine("KeyMute=" + value + " not used: the mute key is a scan code 1..127, so M mutes.");
    return DefaultMuteKey;
}

void ReadSoundSection() {
    IniPair pairs[3];
    pairs[0].name = "Volume";
    pairs[1].name = "Sound";
    pairs[2].name = "KeyMute";
    ReadIniSection("VEKTRO.INI", "Sound", 3, pairs);
    SoundConfig.volume = VolumeOf(pairs[0].value);
    SoundConfig.on = !ValueIsOff(pairs[1].value);
    SoundConfig.muteKey = MuteKeyOf(pairs[2].value);
}

SoundHandle LoadEffectFile(const char* name) {
    DosFile* file = DosOpen(name);
    if (file == nullptr) {
        // No file, no sound: a player may delete one. Something else of the name (a FIFO,
        // a device, a directory, a link that leads nowhere or round in a loop) is named.
        if (DosNameTaken(name)) ConsoleWriteLine(std::string("Sound ") + name + " not used: it is not a file that can be read.");
        return NoSound;
    }
    std::vector<uint8_t> bytes;
    const bool read = DosReadAll(file, bytes, LargestSoundFile);
    DosClose(file);
    std::string problem = "it cannot be read";
    const SoundHandle sound = read ? LoadSound(bytes.data(), uint32_t(bytes.size()), problem) : NoSound;
    if (sound == NoSound)
        ConsoleWriteLine(std::string("Sound ") + name + " not used: " + problem + ".");
    return sound;
}

int32_t Magnitude(int32_t v) { return v < 0 ? -v : v; }

}  // namespace

void PlaceSound(int32_t posX, int32_t posY, uint8_t volume, uint8_t& heard, int8_t& pan) {
    const GameObject& player = ObjectTable[0];
    const Angle a = uint8_t(64 - player.heading);
    const int64_t ns = -int64_t(SineOf(a));
    const int64_t nc = -int64_t(CosineOf(a));
    const int64_t dX = int32_t(uint32_t(posX) - uint32_t(player.posX));
    const int64_t dY = int32_t(uint32_t(posY) - uint32_t(player.posY));
    // Pixels from the centre of the screen, clamped far out of reach of any sum below.
    auto pixels = [](int64_t term) {
        const int64_t p = term / (int64_t(1) << 24);
        return int32_t(p < -100000 ? -100000 : p > 100000 ? 100000 : p);
    };
    const int32_t x = pixels(dX * nc - dY * ns);
    const int32_t y = pixels(dX * ns + dY * nc);
    const int32_t beyondX = Magnitude(x) > 160 ? Magnitude(x) - 160 : 0;
    const int32_t beyondY = Magnitude(y) > 100 ? Magnitude(y) - 100 : 0;
    const int32_t beyond = beyondX > beyondY ? beyondX : beyondY;
    const int32_t p = x * 127 / 160;
    pan = int8_t(p < -127 ? -127 : p > 127 ? 127 : p);
    heard = beyond > SilentBeyond ? 0 : uint8_t(int32_t(volume) * HalfVolumeBeyond / (HalfVolumeBeyond + beyond));
}

void LoadSoundEffects() {
    ReadSoundSection();
    StartSoundDevice(SoundConfig.volume, SoundConfig.on);
    for (SoundHandle& s : effectSounds) s = NoSound;
    if (!SoundConfig.on) return;
    for (const EffectFile& e : EffectFiles) effectSounds[e.effect] = LoadEffectFile(e.fileName);
}

void PlayEffectAt(SoundEffect effect, const GameObject& where) {
    if (effectSounds[effect] == NoSound) return;
    uint8_t heard = 0;
    int8_t pan = 0;
    PlaceSound(where.posX, where.posY, EffectFiles[effect].volume, heard, pan);
    if (heard > 0) PlaySound(effectSounds[effect], heard, pan);
}

void PlayFireEffect(const GameObject& ship, uint8_t weapon, uint8_t mode, bool rapid) {
    SoundEffect effect = EffectEnemyShot;
    if (weapon != WeaponGun) effect = EffectMissile;
    else if (ObjectIndex(ship) != 0) effect = EffectEnemyShot;
    else if (mode & FireSpread) effect = EffectShotSpread;
    else if (mode & FireDouble) effect = EffectShotDouble;
    else if (rapid) effect = EffectShotRapid;
    else effect = EffectShot;
    PlayEffectAt(effect, ship);
}

void SoundAfterStep() {
    const GameObject& player = ObjectTable[0];
    const bool alive = (player.flags & inUse) != 0 && player.behaviour != Explode;
    const bool thrusting = alive && player.behaviour == PlayerControl && KeyState[KeyMap.thrust];
    if (thrusting && thrustLoop == NoLoop && effectSounds[EffectThrust] != NoSound)
        thrustLoop = StartLoop(effectSounds[EffectThrust], EffectFiles[EffectThrust].volume, 0);
    if (!thrusting && thrustLoop != NoLoop) {
        StopLoop(thrustLoop);
        thrustLoop = NoLoop;
    }
    const bool airborne = alive && player.height > 0;
    if (playerAirborne && !airborne && alive) PlayEffectAt(EffectJumpLanding, player);
    playerAirborne = airborne;
}

void SoundAfterFrame() {
    const bool down = KeyState[SoundConfig.muteKey] && SoundConfig.muteKey != 0;
    if (down && !muteKeyWasDown) SetSoundMuted(!SoundMuted());
    muteKeyWasDown = down;
}
