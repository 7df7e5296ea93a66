# Sourced by the install tests that open the program's window: start_xvfb starts an X server of
# the test's own (Xvfb) and points DISPLAY at it. Needs the test's folder in work and its list of
# processes to end in pids, to which the server is added first; its output goes to
# $work/xvfb.log.
start_xvfb() {
    # -noreset: by default the server resets when its last client leaves, and drops or refuses a
    # client that connects meanwhile: xdotool's polls come and go while the program may still be
    # connecting, and one case's program may end just before the next one's starts.
    Xvfb -noreset -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=:$(cat "$work/display")
}
