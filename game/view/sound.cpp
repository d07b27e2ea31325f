// game/view/sound.cpp -- the effects table, their placing and the thrust loop.
//
// An effect is placed as the projection places objects, relative to the player's ship
// (slot 0) with its heading up the screen, at the scale of the ground: its x across the
// screen gives the pan (the screen's edges are the pan's ends), and its distance from the
// ship the volume: full within 64 pixels, then falling as 64 / distance (6 dB for each
// doubling: 8 dB down at the screen's side edges), nothing past 2048.
//
// The other ships' shots play well below the player's own, each effect on a few voices at
// most, and shots and explosions vary a little from one to the next (pitch about 3 %,
// gain about 1 dB) by a random source of the sound's own, so that the game's random
// numbers, and with them its frames and records, are the same with sound and without.
//
// The music: a theme for each level, the song its data file names ("music NAME.MUS") or
// else by its number (THEME1.MUS for the even levels, THEME2.MUS for the odd ones), looping; LEVELUP.MUS when the level's goal is reached and
// SHIPLOST.MUS when the player's ship is destroyed, each in place of the theme.
#include "game/view/sound.h"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "formats/number.h"
#include "game/services/ini.h"
#include "game/services/keyboard.h"
#include "game/services/random.h"
#include "game/shell/goal.h"
#include "game/shell/keymap.h"
#include "game/view/sine.h"
#include "game/world/world.h"
#include "platform/pc/console.h"
#include "platform/pc/dosfile.h"
#include "platform/pc/sound.h"

SoundSettings SoundConfig;

namespace {

// One effect: its file, how loud it plays, on how many voices at once, and whether each
// instance varies. The bundled files are set to the loudness of their kind (shots,
// pick-ups, explosions, machinery), so the volumes here are the mix between the kinds.
struct EffectFile {
    SoundEffect effect;
    const char* fileName;
    uint8_t volume;   // 0..255
    uint8_t voices;   // the most instances playing at once: a new one takes the oldest's voice
    bool varied;      // each instance with its own small change of pitch and gain
};
constexpr EffectFile EffectFiles[] = {
    {EffectShot, "SHOT.WAV", 220, 3, true},
    {EffectShotDouble, "SHOTDBL.WAV", 220, 3, true},
    {EffectShotSpread, "SHOTSPRD.WAV", 220, 3, true},
    {EffectShotRapid, "SHOTRAPD.WAV", 220, 3, true},
    {EffectMissile, "MISSILE.WAV", 220, 2, true},
    {EffectMissileBlast, "BLAST.WAV", 230, 3, true},
    {EffectEnemyShot, "ENEMYSHT.WAV", 120, 2, true},
    {EffectPlayerDestroyed, "PLAYERX.WAV", 240, 1, true},
    {EffectShipDestroyed, "SHIPX.WAV", 230, 3, true},
    {EffectPickUpJump, "PU_JUMP.WAV", 200, 1, false},
    {EffectPickUpLaser, "PU_LASER.WAV", 200, 1, false},
    {EffectPickUpDoubleFire, "PU_DBL.WAV", 200, 1, false},
    {EffectPickUpSpreadFire, "PU_SPRD.WAV", 200, 1, false},
    {EffectPickUpRapidFire, "PU_RAPID.WAV", 200, 1, false},
    {EffectPickUpAutoStop, "PU_STOP.WAV", 200, 1, false},
    {EffectPickUpEngineBoost, "PU_BOOST.WAV", 200, 1, false},
    {EffectJumpTakeOff, "JUMPUP.WAV", 220, 1, false},
    {EffectJumpLanding, "LANDING.WAV", 220, 1, false},
    {EffectThrust, "THRUST.WAV", 200, 1, false},
    {EffectAutoStop, "AUTOSTOP.WAV", 220, 1, false},
    {EffectFastStop, "FASTSTOP.WAV", 220, 1, false},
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
constexpr int32_t FullVolumeWithin = 64;            // pixels from the ship: heard at full volume
constexpr int32_t SilentBeyond = 2048;              // pixels from the ship: not heard
constexpr uint8_t DefaultMuteKey = 50;              // M
constexpr uint32_t VariationSeed = 0x5EED5EEDu;     // the variation's random source at the start
constexpr uint32_t LargestMusicFile = 8u << 20;     // a music file longer than this is refused as too long

// The songs and their files.
enum Song : uint8_t { SongTheme1, SongTheme2, SongLevelComplete, SongShipLost, SongCount };
constexpr const char* SongFiles[] = {"THEME1.MUS", "THEME2.MUS", "LEVELUP.MUS", "SHIPLOST.MUS"};
static_assert(std::size(SongFiles) == SongCount, "one file per song");

SoundHandle effectSounds[SoundEffectCount];   // the loaded effects, NoSound where none
LoopHandle thrustLoop = NoLoop;               // the thrust loop while it plays
bool playerAirborne;                          // slot 0 was above the ground after the last step
bool muteKeyWasDown;                          // the mute key was down at the last frame
uint32_t variation = VariationSeed;           // the sound's own random source (xorshift)
MusicHandle songs[SongCount];                 // the loaded songs, NoMusic where none
bool playerWasLost;                           // the player's ship was destroyed at the last step
bool levelWasComplete;                        // "Level complete" showed at the last frame

// A song a level's data file named, as loaded (NoMusic when it could not be).
struct NamedSong {
    std::string name;
    MusicHandle music;
};
std::vector<NamedSong> namedSongs;            // the songs levels named, beyond the four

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

// Volume or Music: a whole number clamped to 0..100, however far beyond the range it lies
// (one too long for 32 bits too); anything else is the fallback (80 for Volume, 60 for Music).
uint8_t VolumeOf(const std::string& value, uint8_t fallback) {
    const std::string_view text = Trimmed(value);
    int32_t number = 0;
    uint32_t wrapped = 0;
    if (ParseWholeNumber(text, number)) return uint8_t(number < 0 ? 0 : number > 100 ? 100 : number);
    if (ParseWholeNumberWrapped(text, wrapped)) return text.front() == '-' ? 0 : 100;
    return fallback;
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
    IniPair pairs[4];
    pairs[0].name = "Volume";
    pairs[1].name = "Sound";
    pairs[2].name = "KeyMute";
    pairs[3].name = "Music";
    ReadIniSection("VEKTRO.INI", "Sound", 4, pairs);
    SoundConfig.volume = VolumeOf(pairs[0].value, 80);
    SoundConfig.on = !ValueIsOff(pairs[1].value);
    SoundConfig.muteKey = MuteKeyOf(pairs[2].value);
    SoundConfig.music = VolumeOf(pairs[3].value, 60);
}

MusicHandle LoadMusicFile(const char* name) {
    DosFile* file = DosOpen(name);
    if (file == nullptr) {
        // No file, no song; something else of the name is named, as for the effects.
        if (DosNameTaken(name)) ConsoleWriteLine(std::string("Music ") + name + " not used: it is not a file that can be read.");
        return NoMusic;
    }
    std::vector<uint8_t> bytes;
    const bool read = DosReadAll(file, bytes, LargestMusicFile);
    DosClose(file);
    std::string problem = "it cannot be read";
    const MusicHandle music = read ? LoadMusic(bytes.data(), uint32_t(bytes.size()), problem) : NoMusic;
    if (music == NoMusic) ConsoleWriteLine(std::string("Music ") + name + " not used: " + problem + ".");
    return music;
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

// The next number of the sound's random source, 0 .. range - 1.
uint32_t VariationBelow(uint32_t range) {
    variation ^= variation << 13;
    variation ^= variation >> 17;
    variation ^= variation << 5;
    return variation % range;
}

// Gains of -1 dB .. +1 dB in 16 steps, as parts of 1024.
constexpr uint16_t VariedGains[16] = {913, 927, 942, 956, 971, 986, 1001, 1017,
                                      1032, 1048, 1064, 1081, 1097, 1114, 1131, 1149};

}  // namespace

void VaryInstance(uint8_t& volume, uint16_t& pitch) {
    const uint32_t gain = VariedGains[VariationBelow(16)];
    const uint32_t v = uint32_t(volume) * gain / 1024;
    volume = uint8_t(v > 255 ? 255 : v);
    pitch = uint16_t(970 + VariationBelow(61));
}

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
    const int32_t p = x * 127 / 160;
    pan = int8_t(p < -127 ? -127 : p > 127 ? 127 : p);
    const int32_t ax = Magnitude(x), ay = Magnitude(y);
    if (ax > SilentBeyond || ay > SilentBeyond) {
        heard = 0;
        return;
    }
    const int32_t distance = IntSqrt(uint32_t(ax * ax + ay * ay));
    heard = distance > SilentBeyond ? 0
            : distance <= FullVolumeWithin ? volume
                                           : uint8_t(int32_t(volume) * FullVolumeWithin / distance);
}

void LoadSoundEffects() {
    ReadSoundSection();
    StartSoundDevice(SoundConfig.volume, SoundConfig.on, SoundConfig.music);
    for (SoundHandle& s : effectSounds) s = NoSound;
    for (MusicHandle& m : songs) m = NoMusic;
    variation = VariationSeed;
    if (!SoundConfig.on) return;
    for (const EffectFile& e : EffectFiles) effectSounds[e.effect] = LoadEffectFile(e.fileName);
    if (SoundConfig.music == 0) return;
    for (int k = 0; k < SongCount; ++k) songs[k] = LoadMusicFile(SongFiles[k]);
}

void StartLevelMusic(int32_t level) {
    playerWasLost = false;
    levelWasComplete = false;
    MusicHandle theme = songs[level % 2 == 0 ? SongTheme1 : SongTheme2];
    const std::string& named = LevelPopulation.music;
    if (!named.empty() && SoundConfig.on && SoundConfig.music > 0) {
        // The song the level's data file names, loaded once; one that cannot be used was
        // named in a line, and the theme goes by the level's number.
        MusicHandle found = NoMusic;
        bool known = false;
        for (int k = 0; k < SongCount && !known; ++k) {
            if (named == SongFiles[k]) {
                found = songs[k];
                known = true;
            }
        }
        for (const NamedSong& n : namedSongs) {
            if (!known && n.name == named) {
                found = n.music;
                known = true;
            }
        }
        if (!known) {
            found = LoadMusicFile(named.c_str());
            namedSongs.push_back(NamedSong{named, found});
        }
        if (found != NoMusic) theme = found;
    }
    PlayMusic(theme);
}

void PlayEffectAt(SoundEffect effect, const GameObject& where) {
    if (effectSounds[effect] == NoSound) return;
    uint8_t heard = 0;
    int8_t pan = 0;
    PlaceSound(where.posX, where.posY, EffectFiles[effect].volume, heard, pan);
    if (heard == 0) return;
    uint16_t pitch = PitchAsRecorded;
    if (EffectFiles[effect].varied) VaryInstance(heard, pitch);
    PlaySound(effectSounds[effect], heard, pan, pitch, EffectFiles[effect].voices);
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
    if (thrusting && thrustLoop == NoLoop && effectSounds[EffectThrust] != NoSound) {
        // Each time from another place in the loop, so no two starts sound alike.
        const uint32_t frames = SoundFrames(effectSounds[EffectThrust]);
        thrustLoop = StartLoop(effectSounds[EffectThrust], EffectFiles[EffectThrust].volume, 0,
                               frames > 0 ? VariationBelow(frames) : 0);
    }
    if (!thrusting && thrustLoop != NoLoop) {
        StopLoop(thrustLoop);
        thrustLoop = NoLoop;
    }
    const bool airborne = alive && player.height > 0;
    if (playerAirborne && !airborne && alive) PlayEffectAt(EffectJumpLanding, player);
    playerAirborne = airborne;
    // The ship lost: the sting in place of the theme.
    const bool lost = (player.flags & inUse) == 0 || player.behaviour == Explode;
    if (lost && !playerWasLost && songs[SongShipLost] != NoMusic) PlayMusic(songs[SongShipLost]);
    playerWasLost = lost;
}

void SoundAfterFrame() {
    if (LevelCompleteShown && !levelWasComplete && songs[SongLevelComplete] != NoMusic)
        PlayMusic(songs[SongLevelComplete]);
    levelWasComplete = LevelCompleteShown;
    const bool down = KeyState[SoundConfig.muteKey] && SoundConfig.muteKey != 0;
    if (down && !muteKeyWasDown) SetSoundMuted(!SoundMuted());
    muteKeyWasDown = down;
}
