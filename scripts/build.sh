#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh [normal|sanitize]
#   normal    build/       the program, plug-ins, tools, every test (gcc)
#   sanitize  build-asan/  the same under -fsanitize=address,undefined, plus the fuzz targets (clang)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-normal}"

case "$kind" in
  normal)
    dir="$root/build"
    [ -f "$dir/build.ninja" ] || cmake -G Ninja -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    ;;
  sanitize)
    dir="$root/build-asan"
    [ -f "$dir/build.ninja" ] || CC=clang CXX=clang++ cmake -G Ninja -S "$root" -B "$dir" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESUVO_SANITIZE=ON -DTESUVO_FUZZ=ON -DTESUVO_GUI_TESTS=OFF >/dev/null
    ;;
  *)
    echo "usage: $0 [normal|sanitize]" >&2
    exit 2
    ;;
esac
cmake --build "$dir"
