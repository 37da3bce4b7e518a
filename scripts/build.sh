#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh [normal|sanitize|release]
#   normal    build/          the program, plug-ins, tools, every test (gcc)
#   sanitize  build-asan/     the same under -fsanitize=address,undefined, plus the fuzz targets (clang)
#   release   build-release/  what a packager builds: the Release type (gcc)
# Every kind here turns warnings into errors; a plain CMake build does not.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-normal}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

case "$kind" in
  normal)
    dir="$root/build"
    cmake -G Ninja -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESUVO_WERROR=ON \
      "${launcher[@]}" >/dev/null
    ;;
  sanitize)
    dir="$root/build-asan"
    CC=clang CXX=clang++ cmake -G Ninja -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTESUVO_WERROR=ON -DTESUVO_SANITIZE=ON -DTESUVO_FUZZ=ON -DTESUVO_GUI_TESTS=OFF \
      "${launcher[@]}" >/dev/null
    ;;
  release)
    dir="$root/build-release"
    cmake -G Ninja -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTESUVO_WERROR=ON \
      "${launcher[@]}" >/dev/null
    ;;
  *)
    echo "usage: $0 [normal|sanitize|release]" >&2
    exit 2
    ;;
esac
cmake --build "$dir"
