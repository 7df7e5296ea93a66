#!/usr/bin/env bash
# Makes the Debian packages with scripts/package (dpkg-buildpackage) from a copy of the tracked
# sources, twice, in different folders, at different times and under different umasks, and checks
# that the binary packages come out byte for byte the same; checks the package's metadata and
# contents with dpkg-deb, the source and binary packages with lintian, and the build log with blhc.
# Where Debian's arm64 Qt is installed, cross-builds the package for arm64 too.
# Usage: package_test.sh <source dir> <project version>
set -euo pipefail
source=$1
version=$2

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The tests ran in CI's own builds; the package's builds leave them out to keep the time down.
export DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)"
package() { "$source/scripts/package" "$@" >/dev/null || exit 1; }

mkdir -p "$out/tmp" "$out/elsewhere/and/deeper"
(umask 022 && TMPDIR=$out/tmp package "$out/first" -Pnocheck)
(umask 002 && TMPDIR=$out/elsewhere/and/deeper package "$out/second" -Pnocheck)

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$out/first/tarveko_${version}_${arch}.deb
changes=$out/first/tarveko_${version}_${arch}.changes
[ -f "$deb" ] && [ -f "$changes" ] || { echo "FAIL: no tarveko_${version}_${arch}.deb and .changes"; ls -l "$out/first"; exit 1; }

for file in tarveko_${version}_${arch}.deb tarveko-dbgsym_${version}_${arch}.deb tarveko_${version}.tar.xz; do
    cmp -s "$out/first/$file" "$out/second/$file" || fail "$file differs between the two builds"
done

field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$deb" Package)" = tarveko ] || fail "Package: $(field "$deb" Package)"
[ "$(field "$deb" Version)" = "$version" ] || fail "Version: $(field "$deb" Version), expected $version"
[ "$(field "$deb" Architecture)" = "$arch" ] || fail "Architecture: $(field "$deb" Architecture), expected $arch"
[[ "$(field "$deb" Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: '$(field "$deb" Maintainer)'"
for recommended in qt6-translations-l10n qt6-wayland; do
    [[ "$(field "$deb" Recommends)" == *"$recommended"* ]] || fail "Recommends lacks $recommended: $(field "$deb" Recommends)"
done
# Depends as dpkg-shlibdeps found it from the binary (versioned Qt and C library entries), plus the
# plugins Qt loads at run time: a platform to open a window at all, and SVG for the window icon (its
# package's name since Debian 13, or before it). The program uses Qt's public interface only, so
# any later Qt will do: no tie to the exact Qt it was built with. Qt's library packages are named
# as this release names them (Debian 13's end in t64): the packages that hold the libraries.
library_package() { dpkg -S "*/$1" | head -n1 | cut -d: -f1; }
depends=$(field "$deb" Depends)
for dep in "$(library_package libQt6Widgets.so.6) (>= " "$(library_package libQt6Core.so.6) (>= " \
    'libc6 (>= ' 'qt6-qpa-plugins' 'qt6-svg-plugins | libqt6svg6'; do
    [[ "$depends" == *"$dep"* ]] || fail "Depends lacks '$dep': $depends"
done
[[ "$depends" != *qt6-base-abi* ]] || fail "Depends ties the package to Qt's private ABI: $depends"

contents=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $NF}' <<<"$contents" | sort)
expected=$(printf './%s\n' usr/bin/tarveko usr/share/applications/org.tarveko.Tarveko.desktop \
    usr/share/metainfo/org.tarveko.Tarveko.metainfo.xml \
    usr/share/icons/hicolor/{48x48,64x64,128x128}/apps/org.tarveko.Tarveko.png \
    usr/share/icons/hicolor/scalable/apps/org.tarveko.Tarveko.svg usr/share/man/man1/tarveko.1.gz \
    usr/share/doc/tarveko/copyright usr/share/doc/tarveko/changelog.gz \
    usr/share/lintian/overrides/tarveko | sort)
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

# Every error and warning is either fixed or overridden with its reason (debian/*lintian-overrides).
# The informational and pedantic tags are too, but for those accepted here by name; another, such
# as a newer lintian's new tag, shows as a note and fails nothing. Lintian's notice that it runs as
# root goes to stderr and is no finding.
accepted=(
    # Standards-Version stays the newest that Debian 12's lintian knows (a newer one is a warning
    # there), which Debian 13's lintian calls out of date.
    'out-of-date-standards-version'
)
# Debian 13's lintian has AppStream 1.0 check the metadata, which fails it for the missing homepage
# alone (the project has no web site): destdir_test.sh checks the metadata with that note accepted
# by name. Debian 12's lintian has no such tag, and an override of it is an error there.
suppress=()
! lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1 ||
    suppress=(--suppress-tags appstream-metadata-validation-failed)
lint() {
    lintian --display-info --pedantic --fail-on error,warning "${suppress[@]}" "$1" >"$out/lintian.log" 2>&1 || {
        fail "lintian finds fault with $(basename "$1"):"; cat "$out/lintian.log"; return
    }
    local tag notes=
    while read -r line; do
        tag=${line#*: } && tag=${tag#*: } # after "I: tarveko: " or "I: tarveko source: "
        for name in "${accepted[@]}"; do
            [ "${tag#"$name"}" = "$tag" ] || continue 2
        done
        notes+="  $line"$'\n'
    done < <(grep -E '^[IP]: ' "$out/lintian.log" || true)
    [ -z "$notes" ] || printf 'note: lintian tags not accepted by name in %s:\n%s' "$(basename "$1")" "$notes"
}
lint "$changes"
blhc "$out/first/build.log" >"$out/blhc.log" 2>&1 || { fail "blhc finds fault with the build log:"; cat "$out/blhc.log"; }

# The cross build for arm64, where its Qt is installed (through multiarch): where the package's
# build dependencies for arm64 are all there. Its complaint is read in English, whose prefix the
# note below leaves out.
if missing=$(env -u LANGUAGE LC_ALL=C.UTF-8 dpkg-checkbuilddeps -a arm64 -P cross,nocheck "$source/debian/control" 2>&1); then
    package "$out/arm64" -a arm64 -Pcross,nocheck
    arm64=$out/arm64/tarveko_${version}_arm64.deb
    if [ -f "$arm64" ]; then
        [ "$(field "$arm64" Architecture)" = arm64 ] || fail "arm64 build: Architecture $(field "$arm64" Architecture)"
        dpkg-deb -x "$arm64" "$out/arm64/root"
        file -b "$out/arm64/root/usr/bin/tarveko" | grep -q 'ARM aarch64' \
            || fail "arm64 build: the program is not an aarch64 binary"
        lint "$out/arm64/tarveko_${version}_arm64.changes"
    else
        fail "the arm64 build made no tarveko_${version}_arm64.deb"
    fi
else
    echo "skipped the arm64 cross build: ${missing#dpkg-checkbuilddeps: error: }"
fi

[ "$failures" -eq 0 ] || { dpkg-deb -I "$deb"; exit 1; }
echo "package $(basename "$deb") is complete, reproducible and clean"
