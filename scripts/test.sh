#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test:
#   0. the sources against .clang-format;
#   1. the normal build: unit tests and the window tests (each in its own Xvfb server);
#   2. the sanitizer build (address and undefined behaviour): unit tests, a short run of each
#      fuzz target, and the window tests once more (the programs they start are instrumented too);
#   3. the thread sanitizer build: unit tests and the window tests that start threads (label
#      "gui-threads"); tests/tsan.supp names only the libraries built without instrumentation;
#   4. the Release build a packager makes, so that no warning of the optimiser's returns.
# Exits non-zero when anything fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"

status=0
echo "== formatting"
"$root/scripts/check-format.sh" || status=1

echo "== normal build"
"$root/scripts/build.sh" normal
echo "== tests of the normal build"
(cd "$root/build" && ctest --output-on-failure -j "$jobs") || status=1

echo "== sanitizer build"
"$root/scripts/build.sh" sanitize
echo "== unit, fuzz and window tests under the sanitizers"
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs" -L 'unit|fuzz|gui') || status=1

echo "== thread sanitizer build"
"$root/scripts/build.sh" thread
echo "== unit tests and the window tests that start threads under the thread sanitizer"
# Tests that start external programs through QProcess from inside the test process cannot run
# there (the sanitizer's runtime stops at the clone Qt spawns with); the other builds run them.
spawning='^(MovieFiles|SingleInstanceTest\.LockOfADeadProcessIsTakenOver|ShippedPlugins\.|DispatchTest\.(JpegDecodedByAPluginStillHasItsExif|ThumbnailsSkipIgnoredExtensionsAndGifMovies)|JpegTest\.|UprightJpegTest\.OrientationWrittenByExiftoolIsRead|ViewReductionTest\.PixelsEqualDjpegAtTheViewsScale|Formats/VexlorDecodeTest\.|VexlorTest\.|Tesuvoctl|Documents\.)'
(cd "$root/build-tsan" && ctest --output-on-failure -j "$jobs" -L 'unit|threads' -E "$spawning") ||
  status=1

echo "== release build"
"$root/scripts/build.sh" release || status=1

exit "$status"
