#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test:
#   0. the sources against .clang-format;
#   1. the normal build: unit tests and the window tests (each in its own Xvfb server);
#   2. the sanitizer build (address and undefined behaviour): unit tests, a short run of each
#      fuzz target, and the window tests once more (the programs they start are instrumented too);
#   3. the thread sanitizer build: the unit tests that start no programs (the sanitizer's runtime
#      cannot follow the clone Qt spawns with; such tests carry the label "spawns") and the window
#      tests that start threads (label "gui-threads"); tests/tsan.supp names only the libraries
#      built without instrumentation;
#   4. the Release build a packager makes, so that no warning of the optimiser's returns.
# Prints how long each step took and the slowest tests of each run. Exits non-zero when anything
# fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
# Window tests mostly wait for their Xvfb server and the program they drive, so they run two to a
# core; unit tests run one to a core.
gui_jobs=$((jobs * 2))

status=0
steps=()
# step NAME COMMAND...: runs COMMAND and records how long it took; a failure is remembered and
# returned, so that the tests of a tree that did not build are not run.
step() {
  local name="$1" started=$SECONDS result=0
  shift
  echo "== $name"
  "$@" || result=1
  [ "$result" -eq 0 ] || { status=1; name="$name (FAILED)"; }
  steps+=("$(printf '%6d s  %s' $((SECONDS - started)) "$name")")
  return "$result"
}

# slowest TREE: the ten slowest tests of the runs in that build tree.
slowest() {
  local costs="$1/Testing/Temporary/CTestCostData.txt"
  [ -f "$costs" ] || return 0
  echo "-- slowest tests of $(basename "$1"):"
  # awk reads to the end, so that no part of the pipe dies of a closed pipe.
  awk '/^---/ { exit } { print $3, $1 }' "$costs" | sort -g -r |
    awk 'NR <= 10 { printf "  %7.1f s  %s\n", $1, $2 }'
}

# run_tests TREE JOBS CTEST-ARGUMENTS...
run_tests() {
  local tree="$1" parallel="$2"
  shift 2
  (cd "$tree" && ctest --output-on-failure -j "$parallel" "$@")
}

step "install" "$root/scripts/install-deps.sh" || exit 1
step "formatting" "$root/scripts/check-format.sh" || true

if step "normal build" "$root/scripts/build.sh" normal; then
  step "tests of the normal build" run_tests "$root/build" "$jobs" -LE gui || true
  step "window tests of the normal build" run_tests "$root/build" "$gui_jobs" -L gui || true
  slowest "$root/build"
fi

if step "sanitizer build" "$root/scripts/build.sh" sanitize; then
  step "unit and fuzz tests under the sanitizers" run_tests "$root/build-asan" "$jobs" \
    -L 'unit|fuzz' || true
  step "window tests under the sanitizers" run_tests "$root/build-asan" "$gui_jobs" -L gui || true
  slowest "$root/build-asan"
fi

if step "thread sanitizer build" "$root/scripts/build.sh" thread; then
  step "tests under the thread sanitizer" run_tests "$root/build-tsan" "$jobs" \
    -L 'unit|threads' -LE spawns || true
  slowest "$root/build-tsan"
fi

step "release build" "$root/scripts/build.sh" release || true

echo "== time of each step"
printf '%s\n' "${steps[@]}"
printf '%6d s  in all\n' "$SECONDS"
exit "$status"
