#!/usr/bin/env bash
# The next page of a folder of 24-megapixel JPEGs, from the page move to the finished frame,
# with the next image pre-loaded at idle time and without, each as a ratio to one plain libjpeg
# decode of the same file, under Xvfb with Mesa.
#   bench/navigation_speed.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"
bench="$build/bin/navigation_bench"
[ -x "$bench" ] || { echo "build $bench first (ninja -C $build navigation_bench)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
convert -size 1500x1000 plasma:fractal -seed 7 -resize 6000x4000! -quality 90 "$work/photo-1.jpg"
# Enough pages that the runs never wrap to the start (pre-loading does not wrap).
for i in $(seq 2 $((2 * runs + 2))); do cp "$work/photo-1.jpg" "$work/photo-$i.jpg"; done
xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$work" "$runs" 2> >(grep -v XDG_RUNTIME_DIR >&2)
