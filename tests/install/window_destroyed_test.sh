#!/usr/bin/env bash
# Another X client destroys the program's window (as `xdotool windowclose` does), once while it is
# idle and once during a Fill: the program ends as a close would, after the running command, and
# does not linger without a window. On an X server of its own (Xvfb), without a window manager.
# Usage: window_destroyed_test.sh <program>
set -euo pipefail
program=$1

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
. "$(dirname "$0")/xvfb.sh"
start_xvfb

# Starts the program; sets program_pid and window once the window is mapped.
start() {
    env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" >"$work/output" 2>&1 &
    program_pid=$!
    pids+=("$program_pid")
    window=
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | head -n1 || true)
        [ -n "$window" ] && return
        sleep 0.1
    done
    echo "FAIL: the program's window never showed"
    exit 1
}

# The program has ended by itself, with status 0, within half a minute.
expect_end() {
    for _ in $(seq 300); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$program_pid" 2>/dev/null; then
        echo "FAIL: $1: the program still runs half a minute after its window was destroyed"
        exit 1
    fi
    status=0
    wait "$program_pid" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAIL: $1: the program ended with status $status"
        cat "$work/output"
        exit 1
    fi
    echo "$1: the program ended"
}

start
xdotool windowclose "$window"
expect_end "idle"

# Where the window lays out the count field, «Заполнить» and «Решить».
count_field=(260 18)
fill=(157 20)
solve=(365 20)

# The click and the destruction from one xdotool: the Fill begins with the destruction already
# queued, and its first step of the event loop sees it.
start
xdotool mousemove --window "$window" "${count_field[@]}" click 1 type 100000
xdotool mousemove --window "$window" "${fill[@]}" click 1 windowclose "$window"
expect_end "during a Fill"

# Solve shows its result in a box and ends once the box is closed: until then the program runs
# on without its window, and then it ends.
start
xdotool mousemove --window "$window" "${count_field[@]}" click 1 type 20
xdotool mousemove --window "$window" "${fill[@]}" click 1 sleep 0.5
xdotool mousemove --window "$window" "${solve[@]}" click 1
box=
for _ in $(seq 300); do
    box=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | grep -vx "$window" |
        head -n1 || true)
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || { echo "FAIL: Solve showed no box"; exit 1; }
xdotool windowclose "$window"
sleep 1
if ! kill -0 "$program_pid" 2>/dev/null; then
    echo "FAIL: the program ended while Solve still showed its box"
    exit 1
fi
xdotool windowfocus "$box" key Return
expect_end "after Solve's box"
