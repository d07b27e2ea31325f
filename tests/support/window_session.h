// tests/support/window_session.h -- driving a program's real window on a virtual display
// with xdotool, waiting for what the program shows rather than for a time: the lines of
// its record (VW_RECORD, written line by line as the run goes) and its window's title.
//
// WindowSession() gives the start of a bash script that defines:
//   move X Y       the pointer to screen pixel (X, Y) of the 320 x 200 frame in the window
//   down B, up B   mouse button B (xdotool's numbers: 1 left, 3 right), each waited for
//                  until the record holds the driver's report of it
//   click X Y B    move, down and up at once: the press and the release go out together
//   key KEYS       xdotool key KEYS, waited for until the record holds its bytes
//   keydown K, keyup K   the same for one key held or let go
//   wheel N        N notches of the wheel away from the user (negative: towards),
//                  waited for until the record holds them
//   waitline RE    until a record line written after the last action matches RE
//   frame          until the program has shown a frame after everything before
//   waitcount RE N until the record holds at least N lines matching RE
//   waittitle T    until the window's title (_NET_WM_NAME) is T; then prints it as xprop does
//   waitgone       until the window has gone (the program ended)
// Every wait gives up after a minute with a message and exit code 1: a guard for a program
// that went wrong, never the time the test takes. The record is looked at every 20 ms; the
// window (an X client each look) every 50 ms, so a slow server is not crowded with them.
#pragma once
#include <string>

inline std::string WindowSession(const std::string& display, const std::string& xdotool, const std::string& xprop,
                                 const std::string& record, const std::string& windowName) {
    return R"(set -e
export DISPLAY=)" + display + R"(
x=)" + xdotool + R"(
xprop=)" + xprop + R"(
record=)" + record + R"(
mark=0
held=0
fail() { echo "window session: $*" >&2; exit 1; }
lines() { if [ -f "$record" ]; then wc -l < "$record"; else echo 0; fi; }
waitline() {
    local tries=0
    until [ -f "$record" ] && tail -n +$((mark + 1)) "$record" | grep -Eq -- "$1"; do
        tries=$((tries + 1)); [ $tries -lt 3000 ] || fail "no record line like '$1'"; sleep 0.02
    done
}
# A search dies of BadWindow when a window goes while it looks at it: looked for again.
w=
for try in $(seq 1 100); do
    w=$($x search --sync --name ')" + windowName + R"(' 2>/dev/null | head -1)
    [ -n "$w" ] && break
    sleep 0.05
done
[ -n "$w" ] || fail "no window"
mark=0; waitline ' frame$'
eval $($x getwindowgeometry --shell $w)
move() { $x mousemove --window $w $(( $1 * WIDTH / 320 + WIDTH / 640 )) $(( $2 * HEIGHT / 200 + HEIGHT / 400 )); }
bit() { case $1 in 1) echo 1 ;; 3) echo 2 ;; 2) echo 4 ;; esac; }
down() { mark=$(lines); held=$((held | $(bit $1))); $x mousedown $1; waitline " mouse [0-9]+ [0-9]+ $held\$"; }
up() { mark=$(lines); held=$((held & ~$(bit $1))); $x mouseup $1; waitline " mouse [0-9]+ [0-9]+ $held\$"; }
click() {
    move $1 $2; mark=$(lines); $x mousedown $3 mouseup $3
    waitline " mouse [0-9]+ [0-9]+ $(bit $3)\$"; waitline " mouse [0-9]+ [0-9]+ 0\$"
}
key() { mark=$(lines); $x key "$@"; waitline ' bytes '; }
frame() { mark=$(lines); waitline ' frame$'; }
waitcount() {
    local tries=0
    local n=0
    until [ -f "$record" ] && n=$(grep -Ec -- "$1" "$record") && [ $n -ge $2 ]; do
        tries=$((tries + 1)); [ $tries -lt 3000 ] || fail "fewer than $2 record lines like '$1'"; sleep 0.02
    done
}
keydown() { mark=$(lines); $x keydown "$1"; waitline ' bytes '; }
keyup() { mark=$(lines); $x keyup "$1"; waitline ' bytes '; }
wheel() {
    local n=$1 b=4; if [ $n -lt 0 ]; then n=$((-n)); b=5; fi
    mark=$(lines); $x click --repeat $n $b; waitline ' wheel '
}
waittitle() {
    local tries=0 now
    while now=$($xprop -id $w _NET_WM_NAME 2>/dev/null); [ "$now" != "_NET_WM_NAME(UTF8_STRING) = \"$1\"" ]; do
        tries=$((tries + 1)); [ $tries -lt 1200 ] || break; sleep 0.05
    done
    echo "$now"
}
waitgone() {
    local tries=0
    while $x getwindowname $w >/dev/null 2>&1; do
        tries=$((tries + 1)); [ $tries -lt 1200 ] || fail "the window stays"; sleep 0.05
    done
}
)";
}
