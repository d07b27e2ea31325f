#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal build (with the
# benchmarks in their short mode) and once with AddressSanitizer and
# UndefinedBehaviorSanitizer; then the fuzz targets briefly.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
vw_install_packages "${VW_BUILD_PACKAGES[@]}" "${VW_TEST_PACKAGES[@]}" "${VW_FUZZ_PACKAGES[@]}"
jobs=$(nproc)

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVW_WERROR=ON >/dev/null
cmake --build "$root/build" -j"$jobs"
(cd "$root/build" && ctest --output-on-failure -j"$jobs" --timeout 300 -LE benchmark)
# The benchmarks, one at a time in their short mode, with their figures printed.
(cd "$root/build" && ctest --output-on-failure --timeout 300 -L benchmark -V)
# The web site in headless Chromium, against the programs just built (skipped with a
# message where emscripten or Chromium cannot be installed).
VW_WEB_OPTIONAL=1 bash "$root/scripts/web.sh" --test "$root/build"

cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVW_SANITIZE=ON \
      -DVW_WERROR=ON -DVW_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs" --timeout 300)
# The fuzz targets: each corpus once, then each target for a few seconds (clang, libFuzzer).
VW_FUZZ_OPTIONAL=1 bash "$root/scripts/fuzz.sh" --brief
echo "All tests passed."
