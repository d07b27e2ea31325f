#!/bin/bash
# scripts/measure-sound.sh [BUILD_DIR] -- how a 35-second game on level 0 sounds: the mix
# of a scripted session (scripts/sound-session.txt) written by the headless machine, and
# one stem per group of effects (the same run with every other effect file replaced by
# silence of its length). Prints each group's share of the session's energy and how far
# the player's shots stand above the rest of the mix at their start, with the music off
# (Music=0), then the same with the music at MUSIC (default 60) and its own share. Needs
# sox. It is a measurement, not a test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/deps.sh"
vw_install_packages "${VW_SOUND_MEASURE_PACKAGES[@]}"
build=$(cd "${1:-$here/../build}" && pwd)
script="$here/sound-session.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run OUT.WAV MUSIC [FILE ...]: the session at Music=MUSIC with only these effect files
# sounding (all if none).
run() {
    local out=$1 music=$2
    shift 2
    local dir="$work/run"
    rm -rf "$dir"
    mkdir "$dir"
    cp -r "$build/run/." "$dir/"
    sed -i "s/^Music=[0-9]*/Music=$music/" "$dir/VEKTRO.INI"
    if [ $# -gt 0 ]; then
        for f in "$dir"/*.WAV; do
            local keep=0
            for k in "$@"; do [ "$(basename "$f")" = "$k" ] && keep=1; done
            if [ $keep = 0 ]; then
                sox "$f" -r 48000 -c 1 -b 16 "$dir/silent.wav" vol 0
                mv "$dir/silent.wav" "$f"
            fi
        done
    fi
    (cd "$dir" && VW_MACHINE=headless VW_SCRIPT="$script" VW_AUDIO="$out" "$build/bin/VEKTRO" >/dev/null)
}

# measure MUSIC: the mix at Music=MUSIC, every group's stem (effects alone) and the shares.
measure() {
    local music=$1
    run "$work/mix.wav" "$music"
    run "$work/shots.wav" 0 SHOT.WAV SHOTDBL.WAV SHOTSPRD.WAV SHOTRAPD.WAV
    run "$work/enemy.wav" 0 ENEMYSHT.WAV
    run "$work/explosions.wav" 0 BLAST.WAV SHIPX.WAV PLAYERX.WAV
    run "$work/thrust.wav" 0 THRUST.WAV
    run "$work/missile.wav" 0 MISSILE.WAV
    run "$work/pickups.wav" 0 PU_JUMP.WAV PU_LASER.WAV PU_DBL.WAV PU_SPRD.WAV PU_RAPID.WAV PU_STOP.WAV PU_BOOST.WAV
    run "$work/machines.wav" 0 AUTOSTOP.WAV FASTSTOP.WAV JUMPUP.WAV LANDING.WAV
    local extra=()
    if [ "$music" != 0 ]; then
        run "$work/music.wav" "$music" NONE
        extra=("music=$work/music.wav")
    fi
    "$build/tools/vw_assetbuild" session "$work/mix.wav" "$work/shots.wav" "enemy shots=$work/enemy.wav" \
        "explosions=$work/explosions.wav" "thrust=$work/thrust.wav" "missiles=$work/missile.wav" \
        "pick-ups=$work/pickups.wav" "machinery=$work/machines.wav" "${extra[@]}"
}

echo "Music=0:"
measure 0
sox "$work/mix.wav" -n stats 2>&1 | grep -E "Pk lev|RMS lev" | head -2
if [ -n "${VW_KEEP_MIX:-}" ]; then cp "$work/mix.wav" "$VW_KEEP_MIX"; fi
if grep -q "^Music=" "$build/run/VEKTRO.INI"; then
    echo "Music=${MUSIC:-60}:"
    measure "${MUSIC:-60}"
    sox "$work/mix.wav" -n stats 2>&1 | grep -E "Pk lev|RMS lev" | head -2
fi
