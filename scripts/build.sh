#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh [normal|sanitize|thread|release]
#                             [target...]
#   normal    build/          the program, plug-ins, tools, every test (gcc)
#   sanitize  build-asan/     the same under -fsanitize=address,undefined, window tests and the
#                             fuzz targets included (clang)
#   thread    build-tsan/     the same under -fsanitize=thread, window tests included (clang)
#   release   build-release/  what a packager builds: the Release type (gcc)
# Targets after the kind build only those (and what they need); none builds everything.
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
      -DTESUVO_WERROR=ON -DTESUVO_SANITIZE=ON -DTESUVO_FUZZ=ON -DTESUVO_GUI_TESTS=ON \
      "${launcher[@]}" >/dev/null
    ;;
  thread)
    dir="$root/build-tsan"
    CC=clang CXX=clang++ cmake -G Ninja -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTESUVO_WERROR=ON -DTESUVO_TSAN=ON -DTESUVO_FUZZ=OFF \
      "${launcher[@]}" >/dev/null
    ;;
  release)
    dir="$root/build-release"
    cmake -G Ninja -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTESUVO_WERROR=ON \
      "${launcher[@]}" >/dev/null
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
