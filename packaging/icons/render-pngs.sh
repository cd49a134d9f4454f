#!/usr/bin/env bash
# Redraws the committed PNG icons from tunovo.svg; run by hand after changing the SVG
# (needs rsvg-convert from librsvg2-bin). The build itself only copies the PNGs.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}"
    rsvg-convert --width "$size" --height "$size" tunovo.svg --output "${size}x${size}/tunovo.png"
done
