#!/usr/bin/env bash
# The built program's own command line, with no display at all: --help and --version print and
# exit 0, a line it does not understand exits 2 with one line on standard error; none of them
# gets as far as Qt, which would abort without a display. --help's usage line is the manual page's
# synopsis.
# Usage: command_line_test.sh <program> <project version> <manual page>
set -uo pipefail
program=$1
version=$2
manual=$3

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs the program without any display; sets status, and leaves its output in $out.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$program" "$@" \
        >"$out/stdout" 2>"$out/stderr" </dev/null
    status=$?
}

run --version
[ "$status" -eq 0 ] || fail "--version exits $status"
[ "$(cat "$out/stdout")" = "tarveko $version" ] || fail "--version prints '$(cat "$out/stdout")'"
[ ! -s "$out/stderr" ] || fail "--version writes to stderr: $(cat "$out/stderr")"

run --help
[ "$status" -eq 0 ] || fail "--help exits $status"
# The usage line is the manual page's synopsis, with FILE in Russian.
synopsis=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$manual" 2>&1 | sed -n '/^SYNOPSIS$/{n;s/^ *//;p;q}')
[ -n "$synopsis" ] && [ "$(head -n1 "$out/stdout")" = "Использование: ${synopsis//FILE/ФАЙЛ}" ] \
    || fail "--help's usage line is not the manual's synopsis '$synopsis': $(head -n1 "$out/stdout")"

for line in "--bogus" "-platform" "a.txt b.txt" "a.txt --no-such-option"; do
    # shellcheck disable=SC2086 # the cases are lists of arguments
    run $line
    [ "$status" -eq 2 ] || fail "'$line' exits $status, expected 2"
    [ ! -s "$out/stdout" ] || fail "'$line' writes to stdout: $(cat "$out/stdout")"
    [ "$(wc -l <"$out/stderr")" -eq 1 ] && grep -q '^tarveko: ' "$out/stderr" \
        || fail "'$line' does not write one line to stderr: $(cat "$out/stderr")"
done

[ "$failures" -eq 0 ] || exit 1
echo "the command line is answered without a display"
