#!/usr/bin/env bash
# Runs a window test program on Qt's Wayland platform, against a headless weston of its own:
# its own runtime folder (0700, as weston demands) and socket name, so that it neither needs a
# session nor meets one; weston is stopped by its process id, under a timeout.
# Usage: wayland_test.sh <test program> [test program options]
set -euo pipefail
program=$1
shift

runtime=$(mktemp -d)
chmod 0700 "$runtime"
socket=tarveko-test-$$
weston_pid=

stop_weston() {
    if [ -n "$weston_pid" ]; then
        kill "$weston_pid" 2>/dev/null || true
        for _ in $(seq 100); do
            kill -0 "$weston_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$weston_pid" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap stop_weston EXIT

# The kiosk shell and no input method: weston starts no helper programs of its own, which would
# outlive it.
printf '%s\n' '[core]' 'shell=kiosk-shell.so' 'idle-time=0' '[input-method]' 'path=' >"$runtime/weston.ini"
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket="$socket" \
    --config="$runtime/weston.ini" >"$runtime/weston.log" 2>&1 </dev/null &
weston_pid=$!
for _ in $(seq 200); do
    [ -S "$runtime/$socket" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
done
[ -S "$runtime/$socket" ] || { echo "FAIL: weston did not start"; cat "$runtime/weston.log"; exit 1; }

# Qt's Wayland plugins and libwayland-client keep allocations until exit, in libraries that are
# unloaded by then; the same tests look for leaks of ours on the offscreen platform.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
# No fallback platform: without Qt's Wayland plugin the program fails instead of running elsewhere.
# Qt 6.4's Wayland plugin can deadlock at exit, after every test has run: the display's
# destructor waits for its event thread, which waits in wl_display_read_events. So the verdict is
# gtest's report; a program still running 10 s after writing it is stopped and the hang named.
report=$runtime/report.xml
XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland \
    "$program" --gtest_output="xml:$report" "$@" &
program_pid=$!
running() { kill -0 "$program_pid" 2>/dev/null; }
for _ in $(seq 1200); do
    running && [ ! -s "$report" ] || break
    sleep 0.1
done
for _ in $(seq 100); do
    running || break
    sleep 0.1
done
if running; then
    kill -9 "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    [ -s "$report" ] || { echo "FAIL: the program did not finish its tests in 120 s"; exit 1; }
    echo "NOTE: the program hung in Qt's Wayland teardown after its tests had run."
    grep -q '<testsuites [^>]*failures="0"[^>]* errors="0"' "$report"
    exit
fi
wait "$program_pid"
