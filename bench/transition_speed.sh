#!/usr/bin/env bash
# Every slide transition between two 6000 x 4000 pictures under Xvfb with Mesa: the longest frame
# of each transition against a frame of the same page without one (aim at most 2 times).
#   bench/transition_speed.sh [BUILD_DIR] [WIDTH HEIGHT] [EFFECT_TIME_MS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bench="$build/bin/transition_bench"
[ -x "$bench" ] || { echo "build $bench first (ninja -C $build transition_bench)" >&2; exit 1; }
shift || true
xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$@" 2> >(grep -v XDG_RUNTIME_DIR >&2)
