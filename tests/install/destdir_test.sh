#!/usr/bin/env bash
# Installs the built tree with prefix /usr into a temporary DESTDIR and checks that the program,
# its desktop entry, software-centre metadata, icon, manual page, copyright and changelog land where
# desktops and packagers look for them, and that the validators accept them.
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
files=(usr/share/applications/org.tarveko.Tarveko.desktop usr/share/metainfo/org.tarveko.Tarveko.metainfo.xml
       usr/share/icons/hicolor/scalable/apps/tarveko.svg usr/share/man/man1/tarveko.1.gz
       usr/share/doc/tarveko/copyright usr/share/doc/tarveko/changelog.gz)
for file in "${files[@]}"; do
    [ -f "$root/$file" ] || fail "$file is missing"
done
desktop=$root/${files[0]}
metainfo=$root/${files[1]}
icon=$root/${files[2]}
manual=$root/${files[3]}

if [ -f "$desktop" ]; then
    # The keys a menu needs, exactly as the entry must give them.
    for line in 'Type=Application' 'Name=Тарвеко' 'Exec=tarveko %f' 'Icon=tarveko' \
        'Categories=Education;Math;' 'MimeType=text/plain;'; do
        grep -qxF "$line" "$desktop" || fail "desktop entry lacks the line $line"
    done
    grep -qE '^Comment=.+' "$desktop" || fail "desktop entry has no comment"
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the entry"
fi
[ ! -f "$metainfo" ] || appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
[ ! -f "$icon" ] || grep -q '<svg' "$icon" || fail "the icon is not an SVG file"
[ ! -f "$manual" ] || zcat "$manual" | grep -q '^\.TH TARVEKO 1 ' || fail "the manual page is not tarveko(1)"

# Nothing but the program and the files above: no libraries, headers or test programs.
extra=$(cd "$root" && find . -type f ! -path ./usr/bin/tarveko | sed 's|^\./||' | grep -vxF -f <(printf '%s\n' "${files[@]}") || true)
[ -z "$extra" ] || fail "unexpected files installed: $extra"

[ "$failures" -eq 0 ] || exit 1
echo "installed tree is complete"
