#!/usr/bin/env bash
# Tesuvo against nsxiv, qimgv and geeqie in one peerbench `compare` run, with Tesuvo's ratios.
#
# Usage: bench/peer_compare.sh [--runs N] [--scenarios LIST] [--results DIR] [-- COMPARE-OPTIONS]
#   --runs N          measured starts per viewer and scenario (default 5)
#   --scenarios LIST  comma-separated: first2,first24,next-idle,next-now (default: all four)
#   --results DIR     where peerbench writes <viewer>.json and its logs (default: a fresh
#                     temporary folder, kept and named at the end)
#   --with-transitions Tesuvo draws its slide transitions (EnableEffect=1, the default of a new
#                     installation); without it they are switched off, since the peers draw none
#                     and the scenarios time the picture's arrival
#   after --           more options for `peerbench.py compare` (see its --help)
# Env: PEERBENCH_DIR  the harness folder (default: ../shared/peerbench beside the repository)
#
# Runs from the repository's root, where peers.txt starts build/bin/tesuvo. Prints the medians of
# every viewer and the ratios Tesuvo aims to keep below 1.0. It reports a measurement: it exits
# non-zero only when something is missing or a start failed, never because of a ratio.
set -euo pipefail

REPO="$(cd "$(dirname "$0")/.." && pwd)"
PEERS_USED=(tesuvo nsxiv qimgv geeqie)
RUNS=5
SCENARIOS="first2,first24,next-idle,next-now"
RESULTS=""
EXTRA=()
TRANSITIONS=0

die() { echo "peer_compare: $*" >&2; exit 1; }

while (($#)); do
    case "$1" in
        --runs) RUNS="${2:?--runs needs a number}"; shift 2 ;;
        --scenarios) SCENARIOS="${2:?--scenarios needs a list}"; shift 2 ;;
        --results) RESULTS="${2:?--results needs a folder}"; shift 2 ;;
        --with-transitions) TRANSITIONS=1; shift ;;
        --) shift; EXTRA=("$@"); break ;;
        -h | --help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) die "unknown option '$1' (see --help)" ;;
    esac
done
[[ "$RUNS" =~ ^[1-9][0-9]*$ ]] || die "--runs must be a positive integer, got '$RUNS'"

# The harness sits in ../shared beside the repository; from a worktree one level deeper.
find_peerbench() {
    local candidate
    for candidate in "${PEERBENCH_DIR:-}" "$REPO/../shared/peerbench" "$REPO/../../shared/peerbench"; do
        if [[ -n "$candidate" && -f "$candidate/peerbench.py" ]]; then
            (cd "$candidate" && pwd)
            return 0
        fi
    done
    return 1
}
PEERBENCH="$(find_peerbench)" || die "peerbench not found; set PEERBENCH_DIR to its folder"
PB=(/usr/bin/python3 "$PEERBENCH/peerbench.py")

# Everything the harness and the peers need, as Debian packages.
missing=()
need_command() { command -v "$1" >/dev/null || missing+=("$2"); }
need_command nsxiv nsxiv
need_command qimgv qimgv
need_command geeqie geeqie
need_command xvfb-run xvfb
need_command xauth xauth
need_command dbus-daemon dbus
need_command import imagemagick
need_command vips libvips-tools
[[ -x /usr/bin/python3 ]] && /usr/bin/python3 -c 'import Xlib' 2>/dev/null || missing+=(python3-xlib)
if ((${#missing[@]})); then
    echo "peer_compare: missing packages; install them (as root) with:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
fi
[[ -x "$REPO/build/bin/tesuvo" ]] ||
    die "missing $REPO/build/bin/tesuvo (build it with: scripts/build.sh normal)"

DATA="${PEERBENCH_DATA:-/tmp/peerbench-data}"
if [[ ! -f "$DATA/meta.json" ]]; then
    echo "peer_compare: making the test images in $DATA (once, ~1 GB)" >&2
    "${PB[@]}" gen --data "$DATA"
fi

if [[ -z "$RESULTS" ]]; then
    RESULTS="$(mktemp -d "${TMPDIR:-/tmp}/peer-compare.XXXXXX")"
else
    mkdir -p "$RESULTS"
    # Old files of other viewers or scenarios would mix into the ratios.
    for name in "${PEERS_USED[@]}"; do rm -f "$RESULTS/$name.json"; done
fi

# The settings folder peers.txt gives Tesuvo: slide transitions off unless asked for.
SETTINGS=/tmp/peerbench-home/tesuvo-settings
mkdir -p "$SETTINGS"
ENABLE_EFFECT=$((TRANSITIONS == 0 ? 0 : 1)) /usr/bin/python3 - "$SETTINGS/Tesuvo.ini" <<'PY'
import configparser, os, sys
ini = configparser.RawConfigParser(strict=False)
ini.optionxform = str
ini.read(sys.argv[1], encoding="utf-8")
if not ini.has_section("Effect"):
    ini.add_section("Effect")
ini.set("Effect", "EnableEffect", os.environ["ENABLE_EFFECT"])
with open(sys.argv[1], "w", encoding="utf-8") as out:
    ini.write(out, space_around_delimiters=False)
PY
if ((TRANSITIONS == 0)); then
    echo "peer_compare: Tesuvo runs without slide transitions (--with-transitions draws them)" >&2
fi

cd "$REPO"
echo "peer_compare: ${PEERS_USED[*]}, $RUNS runs, scenarios $SCENARIOS, results in $RESULTS" >&2
compare_status=0
"${PB[@]}" compare "$PEERBENCH/peers.txt" "${PEERS_USED[@]}" --runs "$RUNS" \
    --scenarios "$SCENARIOS" --data "$DATA" --results "$RESULTS" "${EXTRA[@]}" || compare_status=$?

echo
ratio_status=0
python3 "$REPO/bench/peer_ratios.py" "$RESULTS" "${PEERS_USED[@]}" || ratio_status=$?
echo
echo "results: $RESULTS (tables: ${PB[*]} report --results $RESULTS)"
((compare_status == 0)) || die "peerbench compare exited with $compare_status"
exit "$ratio_status"
