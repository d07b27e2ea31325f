#!/usr/bin/env bash
# scripts/measure-window.sh -- what the window costs, measured the way a user notices it.
#
#   bash scripts/measure-window.sh [BUILD_DIR]
#
# Starts a virtual X display (Xvfb, no window manager, Mesa's software OpenGL as on a
# machine without a graphics card) and runs the real programs in their windows:
#   - VEKTRO at rest on level 0 (landed, no key pressed), once per VW_SCALE mode;
#   - VEKTRO turning without pause (Right held down through xdotool), default scaling;
#   - VEKTRO at rest in the HD view at k = 3 on the processor path (VW_VIEW=hd:3
#     VW_PRESENT=cpu), at rest and turning;
#   - worldedit at rest (pointer still), where BUILD_DIR has it.
# MEASURE_RUNS picks some of them: "rest turn hd editor" (the default) or any part of it.
# Over a fixed time (MEASURE_SECONDS, default 20) it reads from /proc the processor time of
# the whole process (all its threads: the program's own and those of the display stack) and
# of the program's own thread, and the frames shown: the game's average line at exit and
# the on-screen frame-rate figure, read from captures of the screen taken during the run;
# and at the end of that time the process's threads and its resident memory (VmRSS).
# Prints one table. It is a measurement, not a test: the figures depend on the machine.
#
# BUILD_DIR defaults to build-play (built here as Release, like scripts/play.sh). Platform
# settings in the environment reach the programs, so
#   VW_PRESENT=gpu bash scripts/measure-window.sh
# measures a forced presentation path. MEASURE_SHOTS=DIR keeps a screenshot of the virtual
# display from each run; MEASURE_EDITOR=FILE names another worldedit binary to measure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
vw_install_packages "${VW_MEASURE_PACKAGES[@]}"

build=${1:-$root/build-play}
[ -n "${1:-}" ] && build=$(cd "$1" && pwd)
seconds=${MEASURE_SECONDS:-20}
settle=3   # seconds from the window's appearance to the start of a measurement: the ship lands

for tool in Xvfb xdotool convert import; do
    command -v "$tool" >/dev/null 2>&1 || { echo "measure-window: $tool is missing" >&2; exit 1; }
done
if [ -z "${1:-}" ]; then
    vw_install_packages "${VW_BUILD_PACKAGES[@]}"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVW_TESTS=OFF -DVW_BENCHMARKS=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)" >/dev/null
fi
game=$build/bin/VEKTRO
editor=${MEASURE_EDITOR:-$build/bin/worldedit}
rundir=$build/run
[ -x "$game" ] || { echo "measure-window: no $game (build first)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A free display number; 1920 x 1080 leaves room for the window's default three-fold size.
display=
for n in $(seq 150 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if [ -e "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
done
[ -n "$display" ] || { echo "measure-window: Xvfb did not start" >&2; exit 1; }
export DISPLAY=$display
hz=$(getconf CLK_TCK)

# Processor time in clock ticks: of the whole process, and of its main thread.
cpu_all() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
cpu_main() { awk '{ print $14 + $15 }' "/proc/$1/task/$1/stat"; }
percent() { awk -v t="$1" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.1f", t / hz / s * 100 }'; }

# The 8 x 8 glyphs of the characters the frame-rate figure uses, as 64 bits of text each.
declare -A glyph
while read -r code bytes; do
    bits=
    for b in $bytes; do
        v=$((b))
        for i in 7 6 5 4 3 2 1 0; do bits+=$(((v >> i) & 1)); done
    done
    glyph[$code]=$bits
done < <(sed -En 's@^ *(0x.*),  // (20|3[0-9]|46)$@\2 \1@p' "$root/platform/pc/romfont_data.inc" |
         head -12 | tr -d ',')   # the 8 x 8 table comes first
name_of() { case $1 in 20) echo " " ;; 46) echo F ;; *) echo "${1:1}" ;; esac; }

# The figure at the top left of a 320 x 200 capture ("60 FPS"): each character cell is
# matched against the glyphs by bright pixels.
read_figure() {
    local shot=$1 figure= cell
    local pixels
    pixels=$(convert "$shot" -crop 24x8+0+8 +repage -colorspace gray -depth 8 gray:- | od -An -v -tu1 |
             tr -s ' \n' '  ')
    read -r -a p <<< "$pixels"
    for cell in 0 1 2; do
        local seen=
        for y in 0 1 2 3 4 5 6 7; do
            for x in 0 1 2 3 4 5 6 7; do
                if [ "${p[$((y * 24 + cell * 8 + x))]:-0}" -ge 160 ]; then seen+=1; else seen+=0; fi
            done
        done
        local best= bestmiss=65 code
        for code in "${!glyph[@]}"; do
            local g=${glyph[$code]} miss=0 i
            for ((i = 0; i < 64; ++i)); do [ "${g:i:1}" = "${seen:i:1}" ] || miss=$((miss + 1)); done
            if [ "$miss" -lt "$bestmiss" ]; then bestmiss=$miss; best=$code; fi
        done
        [ "$best" = 46 ] && break
        figure+=$(name_of "$best")
    done
    echo "$figure" | tr -d ' '
}

# Runs one program for the measurement. $1 row name, $2 program, $3 "rest", "turn" (Right
# held down) or "still" (the editor: no frame-rate figure), then VW_ settings. Appends a
# row to the table.
rows=()
measure() {
    local row=$1 program=$2 action=$3
    shift 3
    local script=$work/script.txt
    local first=$(( (settle + 1) * 240 )) step=$(( seconds * 240 / 10 ))
    : > "$script"
    local i
    for i in $(seq 0 9); do echo "$((first + i * step)) capture shot$i.png" >> "$script"; done
    echo "$(( (settle + seconds + 3) * 240 )) close" >> "$script"
    rm -f "$work"/shot*.png
    (cd "$rundir" && exec env VW_MACHINE=window VW_SCRIPT="$script" VW_CAPTURE_DIR="$work" "$@" "$program" > "$work/out.txt" 2> "$work/err.txt") &
    program_pid=$!
    local window
    window=$(timeout 20 xdotool search --sync --onlyvisible --name Vektorwhirl 2>/dev/null | head -1) || true
    if [ -z "$window" ]; then
        rows+=("$(printf '%-24s %s' "$row" "no window: $(head -c 200 "$work/err.txt" | tr '\n' ' ')")")
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
        program_pid=
        return
    fi
    if [ "$action" = turn ]; then
        xdotool mousemove --window "$window" 10 10 windowfocus --sync "$window" 2>/dev/null || true
        xdotool keydown Right
    fi
    sleep "$settle"
    local a m
    a=$(cpu_all "$program_pid")
    m=$(cpu_main "$program_pid")
    sleep "$seconds"
    local b n threads rss
    b=$(cpu_all "$program_pid")
    n=$(cpu_main "$program_pid")
    threads=$(ls "/proc/$program_pid/task" | wc -l)
    rss=$(awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$program_pid/status")
    if [ -n "${MEASURE_SHOTS:-}" ]; then
        mkdir -p "$MEASURE_SHOTS"
        import -window root "$MEASURE_SHOTS/$row.png" 2>/dev/null || true
    fi
    [ "$action" = turn ] && xdotool keyup Right
    local waited
    for waited in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
    kill -TERM "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=
    local average figures
    average=$(sed -n 's/^Average Frames Per Second: *//p' "$work/out.txt" | tr -d '\r')
    figures=
    if [ "$action" != still ]; then   # the game's frame-rate figure; the editor shows none
        figures=$(for s in "$work"/shot*.png; do [ -e "$s" ] && read_figure "$s"; done | sort -n | uniq -c |
                  awk '{ printf "%s%sx%s", sep, $2, $1; sep = " " }')
    fi
    rows+=("$(printf '%-24s %8s %8s %8s %8s %10s  %s' "$row" "$(percent $((b - a)))" "$(percent $((n - m)))" \
              "$threads" "${rss:--}" "${average:--}" "${figures:--}")")
}

echo "Measuring ${seconds} s per run on $DISPLAY (VW_PRESENT=${VW_PRESENT:-default})..."
runs=${MEASURE_RUNS:-rest turn hd editor}
if [[ " $runs " == *" rest "* ]]; then
    for scale in aspect integer nearest; do
        measure "game at rest, $scale" "$game" rest VW_SCALE=$scale
    done
fi
[[ " $runs " == *" turn "* ]] && measure "game turning, aspect" "$game" turn VW_SCALE=aspect
if [[ " $runs " == *" hd "* ]]; then
    measure "game at rest, HD k=3 cpu" "$game" rest VW_SCALE=aspect VW_VIEW=hd:3 VW_PRESENT=cpu
    measure "game turning, HD k=3 cpu" "$game" turn VW_SCALE=aspect VW_VIEW=hd:3 VW_PRESENT=cpu
fi
if [[ " $runs " == *" editor "* ]]; then
    if [ -x "$editor" ]; then
        measure "editor at rest" "$editor" still
    else
        rows+=("$(printf '%-24s %s' "editor at rest" "not built ($editor)")")
    fi
fi

echo
printf '%-24s %8s %8s %8s %8s %10s  %s\n' "run (${seconds} s)" "all %" "main %" "threads" "RSS MB" "avg FPS" \
    "on-screen FPS x captures"
for r in "${rows[@]}"; do echo "$r"; done
echo "(% of one core; all = every thread of the process, main = the program's own thread;"
echo " threads and resident memory (VmRSS) as the measurement ends)"
