#!/usr/bin/env bash
# The thumbnail panel over a folder of 5,000 stored thumbnails, under Xvfb with Mesa: the time from
# opening the folder to the first screen of thumbnails drawn (aim below 100 ms), and the frame
# time while the panel scrolls against the same frames without panels (aim at most 1.5 times).
#   bench/panel_speed.sh [BUILD_DIR] [COUNT] [STEPS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bench="$build/bin/panel_scroll_bench"
[ -x "$bench" ] || { echo "build $bench first (ninja -C $build panel_scroll_bench)" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "${2:-5000}" "${3:-300}" \
  2> >(grep -v XDG_RUNTIME_DIR >&2)
