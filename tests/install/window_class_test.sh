#!/usr/bin/env bash
# The program's window on an X server of its own (Xvfb) carries the window class that the desktop
# entry's StartupWMClass names, so that a dock matches the window to its launcher.
# Usage: window_class_test.sh <program> <desktop entry>
set -euo pipefail
program=$1
desktop=$2

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
. "$(dirname "$0")/xvfb.sh"
start_xvfb
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
pids+=($!)

# The instance and class of the program's top-level window, once it is mapped.
class=
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --pid "${pids[1]}" 2>"$work/xdotool.log" | head -n1 || true)
    [ -n "$window" ] && class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p')
    [ -n "$class" ] && break
    kill -0 "${pids[1]}" 2>/dev/null || break # the program has ended without a window
    sleep 0.1
done
expected=$(sed -n 's/^StartupWMClass=//p' "$desktop")
if [ -z "$class" ] || [ "$class" != "$expected" ]; then
    echo "FAIL: the window's class is '$class', the desktop entry's StartupWMClass '$expected'"
    kill -0 "${pids[1]}" 2>/dev/null || { wait "${pids[1]}" && echo "the program has exited" ||
        echo "the program has exited with status $?"; }
    echo "--- Xvfb on display $DISPLAY:"; cat "$work/xvfb.log"
    echo "--- the program:"; cat "$work/program.log"
    echo "--- xdotool:"; cat "$work/xdotool.log"
    exit 1
fi
echo "the window's class $class is the desktop entry's StartupWMClass"
