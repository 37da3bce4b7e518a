#!/usr/bin/env bash
# Where Tesuvo's start-up time goes: the median time since launch of every trace event up to the
# first picture on screen, and the median step between consecutive events.
#
# Usage: bench/startup_breakdown.sh [--runs N] [--warmup N] [--image FILE] [--build DIR]
#   --runs N     measured starts (default 5)
#   --warmup N   unmeasured starts first, which write the settings file (default 1)
#   --image F    the picture to open (default: peerbench's 2 MP JPEG when it exists, else a
#                generated 1728 x 1152 JPEG alone in its folder)
#   --build DIR  the build tree (default <repo>/build)
#
# All starts share one private Xvfb and one fresh TESUVO_HOME, run with TESUVO_TRACE=1, and are
# stopped at their first-picture event. The table comes from whatever "tesuvo-trace" lines appear,
# so a new trace point needs no change here. It reports a measurement: it exits non-zero only
# when a start exits or shows no picture within 20 s (its standard error is printed then).
set -euo pipefail

REPO="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$REPO/build"
RUNS=5
WARMUP=1
IMAGE=""

BENCH_NAME=startup_breakdown
# shellcheck source=bench/lib/trace_run.sh
source "$REPO/bench/lib/trace_run.sh"

while (($#)); do
    case "$1" in
        --runs) RUNS="${2:?--runs needs a number}"; shift 2 ;;
        --warmup) WARMUP="${2:?--warmup needs a number}"; shift 2 ;;
        --image) IMAGE="${2:?--image needs a file}"; shift 2 ;;
        --build) BUILD="${2:?--build needs a folder}"; shift 2 ;;
        -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) die "unknown option '$1' (see --help)" ;;
    esac
done
[[ "$RUNS" =~ ^[1-9][0-9]*$ ]] || die "--runs must be a positive integer, got '$RUNS'"
[[ "$WARMUP" =~ ^[0-9]+$ ]] || die "--warmup must be a number, got '$WARMUP'"

TESUVO="$BUILD/bin/tesuvo"
[[ -x "$TESUVO" ]] || die "missing $TESUVO (build it with: ninja -C $BUILD tesuvo)"

if [[ -z "$IMAGE" && -f /tmp/peerbench-data/single2/img2mp.jpg ]]; then
    IMAGE=/tmp/peerbench-data/single2/img2mp.jpg
elif [[ -z "$IMAGE" ]]; then
    command -v convert >/dev/null || die "no --image given and ImageMagick's convert is missing"
    mkdir "$WORK/picture"
    IMAGE="$WORK/picture/img2mp.jpg"
    convert -size 1728x1152 gradient:orange-blue -quality 90 "$IMAGE"
fi
[[ -f "$IMAGE" ]] || die "missing image $IMAGE"

start_xvfb
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export TESUVO_TRACE=1
home="$WORK/home"
mkdir "$home"

logs=()
for ((run = 1 - WARMUP; run <= RUNS; run++)); do
    log="$WORK/start.$run.log"
    run_until_trace "tesuvo (start $run)" first-picture "$log.stderr" \
        env TESUVO_HOME="$home" "$TESUVO" "$IMAGE"
    { echo "launched $LAUNCHED_MS"; cat "$log.stderr"; } >"$log"
    if ((run >= 1)); then
        logs+=("$log")
        echo "start $run: first picture after $((EVENT_MS - LAUNCHED_MS)) ms" >&2
    fi
done

echo "tesuvo start-up on $IMAGE"
python3 "$REPO/bench/trace_breakdown.py" "${logs[@]}"
