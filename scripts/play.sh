#!/usr/bin/env bash
# Installs what is missing, builds, and starts VEKTRO in a window on the bundled level, in
# the player's own directory as the installed vektorwhirl command does (the same launcher,
# pointed at this build), so keys and levels survive every rebuild.
# Arguments go to the game: scripts/play.sh 1   (level 1), scripts/play.sh -H   (help pages)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
vw_install_packages "${VW_BUILD_PACKAGES[@]}"
cmake -S "$root" -B "$root/build-play" -DCMAKE_BUILD_TYPE=Release -DVW_TESTS=OFF -DVW_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-play" -j"$(nproc)"
exec "$root/build-play/launch/vektorwhirl" "$@"
