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

die() { echo "startup_first_frame: $*" >&2; exit 1; }

[[ "$RUNS" =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive integer, got '$RUNS'"
for program in "$TESUVO" "$MINIMAL"; do
    [[ -x "$program" ]] || die "missing $program (build it with: ninja -C $BUILD tesuvo minimal_gl_window)"
done
[[ -f "$IMAGE" ]] || die "missing sample image $IMAGE"
command -v Xvfb >/dev/null || die "Xvfb is not installed"

# Everything the runs leave behind lives in one folder removed on exit. XDG_RUNTIME_DIR points
# into it so Qt does not warn about the variable being unset.
WORK="$(mktemp -d)"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

XVFB_PID=""
CHILD_PID=""
cleanup() {
    if [[ -n "$CHILD_PID" ]]; then
        kill -KILL "$CHILD_PID" 2>/dev/null || true
        wait "$CHILD_PID" 2>/dev/null || true
    fi
    if [[ -n "$XVFB_PID" ]]; then
        kill -TERM "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

now_ms() { date +%s%3N; }

# Start one Xvfb on the first display number that has neither a lock file nor a socket, and wait
# until it accepts connections. If another server grabs the number in between, try the next one.
start_xvfb() {
    local n
    for ((n = 90; n < 190; n++)); do
        [[ -e "/tmp/.X$n-lock" || -e "/tmp/.X11-unix/X$n" ]] && continue
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
        XVFB_PID=$!
        local deadline=$(($(now_ms) + 10000))
        while (($(now_ms) < deadline)); do
            if ! kill -0 "$XVFB_PID" 2>/dev/null; then
                wait "$XVFB_PID" 2>/dev/null || true
                XVFB_PID=""
                break
            fi
            if [[ -S "/tmp/.X11-unix/X$n" ]]; then
                export DISPLAY=":$n"
                return 0
            fi
            sleep 0.02
        done
        if [[ -n "$XVFB_PID" ]]; then
            kill -TERM "$XVFB_PID" 2>/dev/null || true
            wait "$XVFB_PID" 2>/dev/null || true
            XVFB_PID=""
        fi
    done
    die "could not start Xvfb on any display :90..:189"
}

# Launch one program, wait for its first-frame trace line and store the milliseconds between the
# launch and that frame in ELAPSED_MS. Its standard error comes through a FIFO read with a
# blocking, timed read, so the script sleeps instead of polling and takes no CPU from the program
# being measured; the trace carries its own timestamp, so when the line is read does not matter.
# The lines before it are kept for the failure report. This runs in the script's own shell (not
# in a command substitution) so that the exit trap knows the child and can kill it.
ELAPSED_MS=0
measure() {
    local label="$1"
    shift
    local log="$WORK/$label.$RUN.log" fifo="$WORK/stderr.fifo"
    rm -f "$fifo"
    mkfifo "$fifo"
    : >"$log"

    local launched
    launched=$(now_ms)
    "$@" >/dev/null 2>"$fifo" &
    CHILD_PID=$!
    local fd
    exec {fd}<"$fifo"

    local line="" presented="" remaining_ms
    while :; do
        remaining_ms=$((launched + TIMEOUT_MS - $(now_ms)))
        if ((remaining_ms <= 0)); then
            exec {fd}<&-
            report_failure "$label" "no frame within $((TIMEOUT_MS / 1000)) s" "$log"
        fi
        if IFS= read -r -t "$((remaining_ms / 1000)).$(printf '%03d' $((remaining_ms % 1000)))" \
            -u "$fd" line; then
            if [[ "$line" =~ ^tesuvo-trace\ ([0-9]+)\ first-frame(\ |$) ]]; then
                presented="${BASH_REMATCH[1]}"
                break
            fi
            printf '%s\n' "$line" >>"$log"
        elif (($? <= 128)); then
            # End of file: the program closed its standard error, so it has exited.
            exec {fd}<&-
            report_failure "$label" "exited before presenting a frame" "$log"
        fi
    done

    exec {fd}<&-
    kill -TERM "$CHILD_PID" 2>/dev/null || true
    wait "$CHILD_PID" 2>/dev/null || true
    CHILD_PID=""
    ELAPSED_MS=$((presented - launched))
}

report_failure() {
    {
        echo "startup_first_frame: $1 (run $RUN): $2"
        echo "--- its standard error:"
        grep -v 'QStandardPaths: XDG_RUNTIME_DIR' "$3" | tail -n 20 || true
    } >&2
    exit 1
}

median() {
    printf '%s\n' "$@" | sort -n | awk '
        { v[NR] = $1 }
        END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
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
