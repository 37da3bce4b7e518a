#!/usr/bin/env bash
# A 6000 x 4000 picture drawn through each shipped filter and base texture under Xvfb with Mesa,
# each frame time against the frame without one (aim: filters at most 1.3 times).
#   bench/filter_speed.sh [BUILD_DIR] [WIDTH HEIGHT]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bench="$build/bin/filter_bench"
[ -x "$bench" ] || { echo "build $bench first (ninja -C $build filter_bench)" >&2; exit 1; }
shift || true
xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$@" 2> >(grep -v XDG_RUNTIME_DIR >&2)
