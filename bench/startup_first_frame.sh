#!/usr/bin/env bash
# Time from launch to the first presented frame, Tesuvo against a bare Qt OpenGL window.
#
# Usage: bench/startup_first_frame.sh [BUILD_DIR] [RUNS]
#
# Both programs print "tesuvo-trace <ms since the epoch> first-frame" on standard error when
# TESUVO_TRACE=1 and their first frame has been swapped. The script notes the wall clock right
# before each launch, waits for that line and takes the difference. The two programs take turns
# on one private Xvfb server so that drift in the machine's load hits both alike; the medians of
# the runs are compared. It reports a measurement: a ratio above the target still exits 0, only a
# program that never presents a frame makes it fail.
set -euo pipefail

REPO="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$REPO/build}"
RUNS="${2:-10}"
TIMEOUT_MS=20000
TARGET_RATIO=1.30

TESUVO="$BUILD/bin/tesuvo"
MINIMAL="$BUILD/bin/minimal_gl_window"
IMAGE="$REPO/samples/01-landscape-with-exif.jpg"

BENCH_NAME=startup_first_frame
TRACE_TIMEOUT_MS=$TIMEOUT_MS
# shellcheck source=bench/lib/trace_run.sh
source "$REPO/bench/lib/trace_run.sh"

[[ "$RUNS" =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive integer, got '$RUNS'"
for program in "$TESUVO" "$MINIMAL"; do
    [[ -x "$program" ]] || die "missing $program (build it with: ninja -C $BUILD tesuvo minimal_gl_window)"
done
[[ -f "$IMAGE" ]] || die "missing sample image $IMAGE"

# Launch one program and store the milliseconds from its launch to its first-frame trace line in
# ELAPSED_MS.
ELAPSED_MS=0
measure() {
    local label="$1"
    shift
    run_until_trace "$label (run $RUN)" first-frame \
        "$WORK/$label.$RUN.log" "$@"
    ELAPSED_MS=$((EVENT_MS - LAUNCHED_MS))
}

start_xvfb
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export TESUVO_TRACE=1

tesuvo_ms=()
minimal_ms=()
printf '%-5s %12s %12s\n' run 'tesuvo ms' 'minimal ms'
for ((RUN = 1; RUN <= RUNS; RUN++)); do
    home="$(mktemp -d "$WORK/home.XXXXXX")"
    measure tesuvo env TESUVO_HOME="$home" "$TESUVO" "$IMAGE"
    tesuvo_ms+=("$ELAPSED_MS")
    measure minimal "$MINIMAL"
    minimal_ms+=("$ELAPSED_MS")
    printf '%-5s %12s %12s\n' "$RUN" "${tesuvo_ms[-1]}" "${minimal_ms[-1]}"
done

tesuvo_median=$(median "${tesuvo_ms[@]}")
minimal_median=$(median "${minimal_ms[@]}")
printf '%-5s %12s %12s\n' median "$tesuvo_median" "$minimal_median"
awk -v t="$tesuvo_median" -v m="$minimal_median" -v target="$TARGET_RATIO" 'BEGIN {
    ratio = (m > 0) ? t / m : 0
    printf "first-frame ratio (tesuvo / minimal Qt GL window): %.2f (target <= %.2f)\n", ratio, target
}'
