#!/usr/bin/env bash
# Renders the PNG icons under data/icons/hicolor from the scalable one, at the sizes a desktop's
# icon theme looks for first. Run it after changing the SVG and commit what it writes; rsvg-convert
# (Debian package librsvg2-bin) writes the same bytes for the same SVG.
set -euo pipefail
cd "$(dirname "$0")/../data/icons/hicolor"
svg=scalable/apps/org.tarveko.Tarveko.svg
for size in 48 64 128; do
    mkdir -p "${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" "$svg" --output "${size}x${size}/apps/org.tarveko.Tarveko.png"
done
