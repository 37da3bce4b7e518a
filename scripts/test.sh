#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test:
#   1. the normal build: unit tests and the window tests (each in its own Xvfb server);
#   2. the sanitizer build (address and undefined behaviour): unit tests and a short run of each
#      fuzz target.
# Exits non-zero when anything fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"

echo "== normal build"
"$root/scripts/build.sh" normal
echo "== tests of the normal build"
status=0
(cd "$root/build" && ctest --output-on-failure -j "$jobs") || status=1

echo "== sanitizer build"
"$root/scripts/build.sh" sanitize
echo "== unit and fuzz tests under the sanitizers"
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs" -L 'unit|fuzz') || status=1

exit "$status"
