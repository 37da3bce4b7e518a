#!/usr/bin/env bash
# Renders the hicolor PNG icons from data/icons/tesuvo.svg (the one drawn source). The PNGs are
# committed; run this again after changing the SVG. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
for size in 16 22 24 32 48 64 128 256; do
  dir="$root/data/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  rsvg-convert -w "$size" -h "$size" "$root/data/icons/tesuvo.svg" -o "$dir/tesuvo.png"
done
