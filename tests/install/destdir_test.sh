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
       usr/share/icons/hicolor/scalable/apps/org.tarveko.Tarveko.svg usr/share/man/man1/tarveko.1.gz
       usr/share/doc/tarveko/copyright usr/share/doc/tarveko/changelog.gz
       usr/share/icons/hicolor/{48x48,64x64,128x128}/apps/org.tarveko.Tarveko.png)
for file in "${files[@]}"; do
    [ -f "$root/$file" ] || fail "$file is missing"
done
desktop=$root/${files[0]}
metainfo=$root/${files[1]}
icon=$root/${files[2]}
manual=$root/${files[3]}

if [ -f "$desktop" ]; then
    # The keys a menu needs, exactly as the entry must give them; the window class Qt gives the
    # window on X11 (the program's name), so that a dock matches the window to its launcher.
    for line in 'Type=Application' 'Name=Тарвеко' 'Exec=tarveko %f' 'Icon=org.tarveko.Tarveko' \
        'Categories=Education;Math;' 'MimeType=text/plain;' 'StartupWMClass=tarveko'; do
        grep -qxF "$line" "$desktop" || fail "desktop entry lacks the line $line"
    done
    for key in Comment 'Comment\[ru\]' Keywords 'Keywords\[ru\]'; do
        grep -qE "^$key=.+" "$desktop" || fail "desktop entry has no $key"
    done
    report=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$report" ] \
        || fail "desktop-file-validate finds fault with the entry: $report"
fi
# Nothing but the notes accepted here by name, whatever the verdict they lead to: the id's capital
# letter (the id is the desktop entry's name, the Wayland application id and the icon's name alike,
# and stays as it is); the developer element, which AppStream 0.16 (Debian 12) predates; and the
# homepage, which AppStream 1.0 (Debian 13) asks for and the project does not have. The verdict is
# read in English, whatever the locale and LANGUAGE (which gettext honours over LC_ALL).
if [ -f "$metainfo" ]; then
    report=$(env -u LANGUAGE LC_ALL=C.UTF-8 appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || true
    grep -q 'Validation' <<<"$report" || fail "appstreamcli gives no verdict: $report"
    notes=$(grep -E '^[EWIP]: ' <<<"$report" |
        grep -vE ': (cid-contains-uppercase-letter|unknown-tag developer|url-homepage-missing)( |$)' || true)
    [ -z "$notes" ] || fail "appstreamcli notes: $notes"
fi
[ ! -f "$icon" ] || grep -q '<svg' "$icon" || fail "the icon is not an SVG file"
for size in 48 64 128; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/org.tarveko.Tarveko.png
    [ ! -f "$png" ] || file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png is not a $size×$size PNG"
done
if [ -f "$manual" ]; then
    zcat "$manual" | grep -q '^\.TH TARVEKO 1 ' || fail "the manual page is not tarveko(1)"
    # man formats for an ASCII terminal in the C locale, for UTF-8 otherwise: neither may warn.
    for locale in C C.UTF-8; do
        warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man warns under LC_ALL=$locale: $warnings"
    done
fi

# Nothing but the program and the files above: no libraries, headers or test programs.
extra=$(cd "$root" && find . -type f ! -path ./usr/bin/tarveko | sed 's|^\./||' | grep -vxF -f <(printf '%s\n' "${files[@]}") || true)
[ -z "$extra" ] || fail "unexpected files installed: $extra"

[ "$failures" -eq 0 ] || exit 1
echo "installed tree is complete"
