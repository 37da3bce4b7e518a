#!/usr/bin/env bash
# A 12-megapixel PNG decoded through vexlor.spi and through GdkPixbuf directly (same process,
# same file), and a 7z of 10,000 members listed through archive.spi.
#   bench/plugin_speed.sh [BUILD_DIR] [REPEAT]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
repeat="${2:-5}"
bench="$build/bin/plugin_bench"
[ -x "$bench" ] || { echo "build $bench first (ninja -C $build plugin_bench vexlor archive)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
convert -size 1000x750 plasma:fractal -seed 3 -resize 4000x3000! "$work/photo-12mp.png"
"$bench" png "$work/photo-12mp.png" "$repeat"
"$bench" make7z "$work/pages-10000.7z" 10000
"$bench" list "$work/pages-10000.7z" "$repeat"
