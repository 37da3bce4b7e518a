#!/usr/bin/env bash
# A long fuzzing run: each target of a sanitizer build runs until it reaches RUNS executions or
# SECONDS seconds, whichever comes first, starting from its committed corpus. New inputs go to a
# scratch corpus; crashes, leaks and timeouts go to OUT/artifacts/. Prints one line per target:
#   target  executions  seconds  corpus-size  result
# Usage: fuzz/campaign.sh [--build DIR] [--runs N] [--seconds S] [--out OUT] [target...]
# A crash found here gets a fix and its input copied into fuzz/corpus/<target>/.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-asan"
runs=10000000
seconds=1800
out="/tmp/tesuvo-fuzz-campaign"
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    -h | --help) sed -n '2,7p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
bin="$build/fuzz/bin"
[ -d "$bin" ] || { echo "no fuzz targets in $bin: run scripts/build.sh sanitize first" >&2; exit 2; }
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(ls "$root/fuzz/corpus")

mkdir -p "$out/artifacts"
status=0
printf '%-18s %12s %8s %7s  %s\n' target executions seconds corpus result
for target in "${targets[@]}"; do
  [ -x "$bin/$target" ] || { echo "$target: not built" >&2; status=1; continue; }
  work="$out/corpus/$target"
  log="$out/$target.log"
  mkdir -p "$work"
  start=$(date +%s)
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "$bin/$target" -runs="$runs" -max_total_time="$seconds" -print_final_stats=1 -timeout=25 \
    -rss_limit_mb=4096 -artifact_prefix="$out/artifacts/$target-" \
    "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1
  rc=$?
  elapsed=$(($(date +%s) - start))
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  result="clean"
  [ "$rc" -eq 0 ] || { result="FINDING (exit $rc, see $log)"; status=1; }
  printf '%-18s %12s %8s %7s  %s\n' "$target" "${execs:-?}" "$elapsed" \
    "$(find "$work" -type f | wc -l)" "$result"
done
exit "$status"
