#!/usr/bin/env bash
# Builds the Debian package from the built tree into a temporary folder, checks its metadata and
# contents with dpkg-deb, and has lintian check it against Debian's policy.
# Usage: package_test.sh <cpack> <CPackConfig.cmake> <project version>
set -euo pipefail
cpack=$1
config=$2
version=$3

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cpack" -G DEB --config "$config" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb in $out"; ls -l "$out"; exit 1; }
deb=${debs[0]}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(basename "$deb")" = "tarveko_${version}_amd64.deb" ] || fail "file name $(basename "$deb")"
[ "$(field Package)" = tarveko ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: '$(field Maintainer)'"
# A one-line summary, then an extended description.
description=$(field Description)
[ -n "$(head -n1 <<<"$description")" ] && [ "$(wc -l <<<"$description")" -ge 2 ] \
    || fail "Description: '$description'"
for recommended in qt6-translations-l10n qt6-wayland; do
    [[ "$(field Recommends)" == *"$recommended"* ]] || fail "Recommends lacks $recommended: $(field Recommends)"
done

# Depends as dpkg-shlibdeps found it from the binary (versioned Qt and C library entries), plus the
# plugins Qt loads at run time.
depends=$(field Depends)
for dep in 'libqt6widgets6 (>= ' 'libqt6core6 (>= ' 'libc6 (>= ' 'qt6-qpa-plugins' 'libqt6svg6'; do
    [[ "$depends" == *"$dep"* ]] || fail "Depends lacks '$dep': $depends"
done

contents=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $NF}' <<<"$contents" | sort)
expected=$(printf '%s\n' ./usr/bin/tarveko ./usr/share/applications/org.tarveko.Tarveko.desktop \
    ./usr/share/metainfo/org.tarveko.Tarveko.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/tarveko.svg ./usr/share/man/man1/tarveko.1.gz \
    ./usr/share/doc/tarveko/copyright ./usr/share/doc/tarveko/changelog.gz | sort)
[ "$files" = "$expected" ] || fail "files in the package:"$'\n'"$files"
grep -qE '^-rwxr-xr-x root/root .* \./usr/bin/tarveko$' <<<"$contents" \
    || fail "usr/bin/tarveko is not root-owned mode 0755: $(grep usr/bin/tarveko <<<"$contents")"


# The changelog and the software-centre metadata name this version as the latest release.
dpkg-deb -x "$deb" "$out/root"
latest=$(zcat "$out/root/usr/share/doc/tarveko/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$latest" = "$version" ] || fail "the changelog's latest version is $latest, expected $version"
release=$(grep -oE '<release version="[^"]+"' "$out/root/usr/share/metainfo/org.tarveko.Tarveko.metainfo.xml" \
    | head -n1 | cut -d'"' -f2)
[ "$release" = "$version" ] || fail "the metainfo's latest release is $release, expected $version"

# Errors and warnings fail; lintian's notice that it runs as root goes to stderr and is no finding.
lintian --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1 || {
    fail "lintian finds fault with the package:"; cat "$out/lintian.log"
}

[ "$failures" -eq 0 ] || { dpkg-deb -I "$deb"; exit 1; }
echo "package $(basename "$deb") is complete"
