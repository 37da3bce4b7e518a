# Shell helpers shared by the start-up benchmarks: a private Xvfb, a launch whose standard error is
# read through a FIFO until a given trace event, and a median. Source it from bash after setting
# BENCH_NAME (the prefix of error messages); it installs an exit trap that ends what it started
# and removes WORK, the folder every run's files go to.
#
# Tesuvo (and the reference programs) print "tesuvo-trace <ms since the epoch> <event> <text>" on
# standard error when TESUVO_TRACE=1.

WORK="$(mktemp -d)"
# XDG_RUNTIME_DIR points into WORK so Qt does not warn about the variable being unset.
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

XVFB_PID=""
CHILD_PID=""
TRACE_TIMEOUT_MS="${TRACE_TIMEOUT_MS:-20000}"

bench_cleanup() {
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
trap bench_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

die() { echo "$BENCH_NAME: $*" >&2; exit 1; }

now_ms() { date +%s%3N; }

# Start one Xvfb on the first display number that has neither a lock file nor a socket, and wait
# until it accepts connections. If another server grabs the number in between, try the next one.
start_xvfb() {
    command -v Xvfb >/dev/null || die "Xvfb is not installed"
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

# run_until_trace LABEL EVENT LOG COMMAND...
# Launches COMMAND, copies its standard error into LOG line by line and stops it once the trace
# line of EVENT has come; LAUNCHED_MS is the wall clock read just before the launch and EVENT_MS
# the timestamp of that line. The standard error comes through a FIFO read with a blocking, timed
# read, so the script sleeps instead of polling and takes no CPU from the program being measured;
# the trace carries its own timestamp, so when the line is read does not matter. This runs in the
# script's own shell (not in a command substitution) so that the exit trap knows the child and can
# kill it. A program that exits first or does not get there within TRACE_TIMEOUT_MS ends the
# script with its standard error printed.
LAUNCHED_MS=0
EVENT_MS=0
run_until_trace() {
    local label="$1" event="$2" log="$3"
    shift 3
    local fifo="$WORK/stderr.fifo"
    rm -f "$fifo"
    mkfifo "$fifo"
    : >"$log"

    LAUNCHED_MS=$(now_ms)
    "$@" >/dev/null 2>"$fifo" &
    CHILD_PID=$!
    local fd
    exec {fd}<"$fifo"

    local line="" remaining_ms pattern="^tesuvo-trace ([0-9]+) $event( |$)"
    EVENT_MS=""
    while :; do
        remaining_ms=$((LAUNCHED_MS + TRACE_TIMEOUT_MS - $(now_ms)))
        if ((remaining_ms <= 0)); then
            exec {fd}<&-
            trace_failure "$label" "no $event within $((TRACE_TIMEOUT_MS / 1000)) s" "$log"
        fi
        if IFS= read -r -t "$((remaining_ms / 1000)).$(printf '%03d' $((remaining_ms % 1000)))" \
            -u "$fd" line; then
            printf '%s\n' "$line" >>"$log"
            if [[ "$line" =~ $pattern ]]; then
                EVENT_MS="${BASH_REMATCH[1]}"
                break
            fi
        elif (($? <= 128)); then
            # End of file: the program closed its standard error, so it has exited.
            exec {fd}<&-
            trace_failure "$label" "exited before $event" "$log"
        fi
    done

    exec {fd}<&-
    kill -TERM "$CHILD_PID" 2>/dev/null || true
    wait "$CHILD_PID" 2>/dev/null || true
    CHILD_PID=""
}

trace_failure() {
    {
        echo "$BENCH_NAME: $1: $2"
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
