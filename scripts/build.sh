#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh [normal|sanitize|thread|release]
#                             [target...]
#   normal    build/          the program, plug-ins, tools, every test, the benchmarks (gcc)
#   sanitize  build-asan/     the program and every test under -fsanitize=address,undefined, the
#                             window tests and the fuzz targets included (clang)
#   thread    build-tsan/     the program, the unit tests that start no programs and the window
#                             tests that start threads, under -fsanitize=thread (clang)
#   release   build-release/  what a packager builds and ships: the Release type (gcc), no tests
# Each tree builds what its step of scripts/test.sh runs, nothing more. Targets after the kind
# build only those (and what they need); none builds everything.
# Every kind here turns warnings into errors and links with lld or mold when one is installed; a
# plain CMake build does neither. The two sanitizer trees compile the sources of each target in
# batches of four (a unity build: the Qt and GoogleTest headers are read once a batch, not once a
# file); the normal and Release trees compile every file on its own, so nothing comes to need the
# batches and touching one file rebuilds only that file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-normal}"
common=(-G Ninja -S "$root" -DTESUVO_WERROR=ON)
batched=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=4)
command -v ccache >/dev/null &&
  common+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if command -v ld.lld >/dev/null; then
  common+=(-DTESUVO_LINKER=lld)
elif command -v mold >/dev/null; then
  common+=(-DTESUVO_LINKER=mold)
fi

case "$kind" in
  normal)
    dir="$root/build"
    cmake "${common[@]}" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    ;;
  sanitize)
    dir="$root/build-asan"
    CC=clang CXX=clang++ cmake "${common[@]}" "${batched[@]}" -B "$dir" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESUVO_SANITIZE=ON -DTESUVO_FUZZ=ON \
      -DTESUVO_GUI_TESTS=ON -DTESUVO_BENCH=OFF >/dev/null
    ;;
  thread)
    dir="$root/build-tsan"
    CC=clang CXX=clang++ cmake "${common[@]}" "${batched[@]}" -B "$dir" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESUVO_TSAN=ON -DTESUVO_FUZZ=OFF \
      -DTESUVO_GUI_TESTS=THREADS -DTESUVO_BENCH=OFF >/dev/null
    ;;
  release)
    dir="$root/build-release"
    cmake "${common[@]}" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTESUVO_TESTS=OFF \
      -DTESUVO_BENCH=OFF >/dev/null
    ;;
  *)
    echo "usage: $0 [normal|sanitize|thread|release] [target...]" >&2
    exit 2
    ;;
esac
shift || true
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$dir" "${targets[@]}"
