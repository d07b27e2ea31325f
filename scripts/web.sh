#!/usr/bin/env bash
# scripts/web.sh -- the suite as a static web site, built with Debian's emscripten.
#
#   bash scripts/web.sh            builds the site into build-web/site/
#   bash scripts/web.sh --serve    builds it and serves it on http://localhost:8024/
#                                  (VW_WEB_PORT picks another port)
#   bash scripts/web.sh --test [NATIVE_BUILD]
#                                  builds it and runs the browser tests (tests/web) in
#                                  headless Chromium against the native programs of
#                                  NATIVE_BUILD (default build-web/native, built here)
#
# The bundled files come from a native build (tools/assetbuild): build-web/native, made
# here, unless --test names another build. With VW_WEB_OPTIONAL=1 a missing package makes
# the tests skip (exit 0) instead of failing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
mode=build
native=
case ${1:-} in
--serve) mode=serve ;;
--test) mode=test; native=${2:-} ;;
'') ;;
*) echo "usage: bash scripts/web.sh [--serve | --test [NATIVE_BUILD]]" >&2; exit 2 ;;
esac
out=$root/build-web
site=$out/site
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))

skip() {
    if [ "${VW_WEB_OPTIONAL:-0}" = 1 ]; then
        echo "web: skipped: $*"
        exit 0
    fi
    echo "web: $*" >&2
    exit 1
}

vw_install_packages "${VW_WEB_PACKAGES[@]}"
[ "$mode" = test ] && vw_install_packages "${VW_WEB_TEST_PACKAGES[@]}"
command -v emcmake >/dev/null 2>&1 || skip "emscripten is not installed (Debian package emscripten)"
# Debian's emscripten runs on Debian's node and its JavaScript modules.
export NODE_PATH=/usr/share/nodejs
if [ -x /usr/bin/node ]; then export EM_NODE_JS=${EM_NODE_JS:-/usr/bin/node}; fi

# The bundled files, and for the tests the native programs, from a native build.
if [ -z "$native" ]; then
    native=$out/native
    vw_install_packages "${VW_BUILD_PACKAGES[@]}"
    cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVW_TESTS=OFF -DVW_BENCHMARKS=OFF >/dev/null
    cmake --build "$native" -j"$jobs" >/dev/null
else
    native=$(cd "$native" && pwd)
fi
[ -d "$native/run" ] || skip "no bundled files in $native/run"

# The programs (and for the tests the platform's probe, which the site never links to).
probe=OFF
[ "$mode" = test ] && probe=ON
if ! log=$(emcmake cmake -S "$root/web" -B "$out/wasm" -DCMAKE_BUILD_TYPE=Release -DVW_WERROR=ON \
               -DVW_WEB_PROBE=$probe 2>&1); then
    echo "$log" >&2
    exit 1
fi
cmake --build "$out/wasm" -j"$jobs" >/dev/null

# The site: the start page, one page per program, the programs and the bundled files.
rm -rf "$site"
mkdir -p "$site/bundled"
cp "$root/web/index.html" "$root/web/style.css" "$root/web/vw.js" "$root/web/levels.js" "$site/"
page() {   # page FILE PROGRAM TITLE HELP
    sed -e "s|@PROGRAM@|$2|g" -e "s|@TITLE@|$3|g" -e "s|@HELP@|$4|g" "$root/web/program.html.in" >"$site/$1"
}
page game.html VEKTRO "the game" \
    "Click the picture if the keys do not reach the game. The level and the flags come from the start page."
page editor.html worldedit "the level editor" \
    "Right button: pick tiles or cells into the brush; left button: stamp. Save writes into your files here. F5 plays the world as it is in the game; the game's quit key comes back (Ctrl+R reloads the page)."
page levelgen.html levelgen "the level generator" \
    "Type each answer into the input line and press Enter. The new level goes into your files here."
for program in VEKTRO worldedit levelgen; do
    cp "$out/wasm/$program.js" "$out/wasm/$program.wasm" "$site/"
done
if [ "$probe" = ON ]; then
    page probe.html platform_probe "the platform probe" "The platform's probe program, for the browser tests."
    cp "$out/wasm/platform_probe.js" "$out/wasm/platform_probe.wasm" "$site/"
fi
names=()
for file in "$native/run"/*; do
    [ -f "$file" ] || continue
    cp "$file" "$site/bundled/"
    names+=("\"$(basename "$file")\"")
done
(IFS=,; printf '[%s]\n' "${names[*]}") >"$site/bundled/files.json"
bytes=$(du -sb "$site" | cut -f1)
echo "web: the site is in $site ($(( (bytes + 1023) / 1024 )) KiB)"

case $mode in
serve)
    port=${VW_WEB_PORT:-8024}
    echo "web: serving on http://localhost:$port/ (Ctrl+C ends)"
    exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
    ;;
test)
    command -v chromium >/dev/null 2>&1 || skip "chromium is not installed"
    [ -x "$native/bin/VEKTRO" ] && [ -x "$native/bin/worldedit" ] || skip "no native programs in $native/bin"
    node=/usr/bin/node
    [ -x "$node" ] || node=$(command -v node || true)
    [ -n "$node" ] || skip "node is not installed"
    exec "$node" "$root/tests/web/browser_test.mjs" "$site" "$native"
    ;;
esac
