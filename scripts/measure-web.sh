#!/usr/bin/env bash
# scripts/measure-web.sh -- what the web page costs, measured the way scripts/measure-window.sh
# measures the window: builds the site (scripts/web.sh) and runs it in headless Chromium
# without a graphics card (--disable-gpu: everything drawn and composited on the processor),
# then prints the processor time of the whole browser (all its processes, from /proc, as a
# share of one core) and the frames the page showed, over MEASURE_SECONDS (default 20):
# the game at rest on level 0, the same tab in the background, the floor (a page showing the
# game's picture at its size: still, and put anew every display frame), the editor at rest,
# and an empty tab for the browser's own share. MEASURE_THREADS=1 lists the threads that
# took the time in each run. A measurement, not a test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/web.sh"
. "$root/scripts/deps.sh"
vw_install_packages "${VW_WEB_TEST_PACKAGES[@]}"
node=/usr/bin/node
[ -x "$node" ] || node=$(command -v node)
exec "$node" "$root/tests/web/measure.mjs" "$root/build-web/site" "${MEASURE_SECONDS:-20}"
