#!/usr/bin/env bash
# Installs the built tree with prefix /usr into a temporary DESTDIR and checks that the program,
# its desktop entry and its icon land where desktops look for them.
# Usage: destdir_test.sh <cmake> <build dir>
set -euo pipefail
cmake=$1
build=$2

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$root.log" 2>&1 || {
    cat "$root.log"; rm -f "$root.log"; exit 1
}
rm -f "$root.log"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -f "$root/usr/bin/tarveko" ] && [ -x "$root/usr/bin/tarveko" ] || fail "usr/bin/tarveko is not an executable file"
desktop=$root/usr/share/applications/tarveko.desktop
icon=$root/usr/share/icons/hicolor/scalable/apps/tarveko.svg
[ -f "$desktop" ] || fail "usr/share/applications/tarveko.desktop is missing"
[ -f "$icon" ] || fail "usr/share/icons/hicolor/scalable/apps/tarveko.svg is missing"

if [ -f "$desktop" ]; then
    # The keys a menu needs, exactly as the entry must give them.
    for line in 'Type=Application' 'Name=Тарвеко' 'Exec=tarveko' 'Icon=tarveko' 'Categories=Education;Math;'; do
        grep -qxF "$line" "$desktop" || fail "desktop entry lacks the line $line"
    done
    grep -qE '^Comment=.+' "$desktop" || fail "desktop entry has no comment"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the entry"
    else
        echo "note: desktop-file-validate not found (package desktop-file-utils); entry not validated"
    fi
fi
[ ! -f "$icon" ] || grep -q '<svg' "$icon" || fail "the icon is not an SVG file"

# Nothing but the three files: no libraries, headers or test programs.
extra=$(cd "$root" && find . -type f ! -path ./usr/bin/tarveko ! -path ./usr/share/applications/tarveko.desktop \
    ! -path ./usr/share/icons/hicolor/scalable/apps/tarveko.svg)
[ -z "$extra" ] || fail "unexpected files installed: $extra"

[ "$failures" -eq 0 ] || exit 1
echo "installed tree is complete"
