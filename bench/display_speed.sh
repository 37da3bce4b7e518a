#!/usr/bin/env bash
# The display engine on a 24-megapixel photo, under Xvfb with Mesa: decoded pixels to the first
# presented frame as a ratio to one plain glTexSubImage2D of the same bytes, the frame time at
# TexSize 6 as a ratio to TexSize 12, and resident memory with the pixels and after the upload.
#   bench/display_speed.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"
bench="$build/bin/display_upload_bench"
[ -x "$bench" ] || { echo "build $bench first (ninja -C $build display_upload_bench)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
photo="$work/photo-6000x4000.jpg"
convert -size 1500x1000 plasma:fractal -seed 7 -resize 6000x4000! -quality 90 "$photo"
xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$photo" "$runs" 2> >(grep -v XDG_RUNTIME_DIR >&2)
