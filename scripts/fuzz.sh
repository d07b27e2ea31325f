#!/usr/bin/env bash
# scripts/fuzz.sh -- builds the fuzz targets (libFuzzer with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer; the build-fuzz directory) and runs them.
#
#   bash scripts/fuzz.sh [SECONDS]   each target in turn for SECONDS (default 60)
#   bash scripts/fuzz.sh --brief     the CTest run of scripts/test.sh: every corpus once, then
#                                    every target for VW_FUZZ_SECONDS (default 5), in parallel
#
# Settings for long runs:
#   VW_FUZZ_RUNS=N      stop each target after N executions instead of after SECONDS
#   VW_FUZZ_WORKERS=N   N worker processes per target (libFuzzer's fork mode; default 1)
#   VW_FUZZ_TARGETS="level ini"   only these targets (number level leveldata tilesheet palette ini script wav padmap)
#
# New inputs found go to build-fuzz/tests/fuzz/work/NAME (kept between runs); a crash, leak
# or time-out stops that target, leaves its input in build-fuzz/fuzz-artifacts/NAME and
# makes the script fail. Where clang with libFuzzer is missing the script says so and
# fails, or with VW_FUZZ_OPTIONAL=1 skips.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
vw_install_packages "${VW_BUILD_PACKAGES[@]}" "${VW_FUZZ_PACKAGES[@]}"
build="$root/build-fuzz"
jobs=$(nproc)

# Can clang build and link a libFuzzer program here?
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > "$probe/p.cpp"
if ! command -v clang++ >/dev/null 2>&1 ||
   ! clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
    echo "fuzzing skipped: clang with libFuzzer is not installed (Debian packages clang, libclang-rt-14-dev)" >&2
    [ "${VW_FUZZ_OPTIONAL:-0}" = 1 ] && exit 0
    exit 1
fi

brief=0
seconds=60
if [ "${1:-}" = "--brief" ]; then
    brief=1
elif [ -n "${1:-}" ]; then
    seconds=$1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVW_FUZZ=ON -DVW_WERROR=ON \
      -DVW_FUZZ_SECONDS="${VW_FUZZ_SECONDS:-5}" >/dev/null
cmake --build "$build" -j"$jobs" --target vw_fuzzers

if [ "$brief" = 1 ]; then
    (cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 300 -L fuzz)
    exit 0
fi

workers=${VW_FUZZ_WORKERS:-1}
failed=0
while read -r name program maxlen corpus; do
    if [ -n "${VW_FUZZ_TARGETS:-}" ] && [[ " $VW_FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
    work="$build/tests/fuzz/work/$name"
    artifacts="$build/fuzz-artifacts/$name"
    log="$build/fuzz-$name.log"
    mkdir -p "$work" "$artifacts"
    stop=(-max_total_time="$seconds")
    [ -n "${VW_FUZZ_RUNS:-}" ] && stop=(-runs="$VW_FUZZ_RUNS")
    mode=()
    [ "$workers" -gt 1 ] && mode=(-fork="$workers")
    start=$(date +%s)
    status=0
    "$program" "${mode[@]}" "${stop[@]}" -max_len="$maxlen" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$corpus" </dev/null >"$log" 2>&1 || status=$?
    elapsed=$(( $(date +%s) - start ))
    # Executions: the final statistics of one process, or the fork mode's total.
    if [ "$workers" -gt 1 ]; then
        runs=$(grep -oE '^#[0-9]+: cov' "$log" | tail -1 | tr -dc '0-9')
    else
        runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' | tail -1)
    fi
    # Fork mode goes on after a time-out or running out of memory: its counts must stay 0.
    counts=$(grep -oE 'oom/timeout/crash: [0-9]+/[0-9]+/[0-9]+' "$log" | tail -1 | awk '{print $2}')
    if [ "$status" = 0 ] && [ "${counts:-0/0/0}" = 0/0/0 ] &&
       ! grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error|property failed' "$log"; then
        echo "fuzz $name: ${runs:-?} executions in ${elapsed} s: no crash, leak or time-out"
    else
        echo "fuzz $name: FAILED after ${runs:-?} executions in ${elapsed} s (exit $status); see $log and $artifacts" >&2
        failed=1
    fi
done < "$build/fuzz_targets.txt"
exit $failed
