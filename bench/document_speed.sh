#!/usr/bin/env bash
# A 200-page PDF under Xvfb with Mesa: opened until page 1 is on screen, against `gs` rendering
# page 1 by itself (aim at most 1.2 times), and page-to-page with and without pre-loading.
#   bench/document_speed.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"
bench="$build/bin/document_bench"
[ -x "$bench" ] || { echo "build $bench first (ninja -C $build document_bench)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Each page: a heading, a paragraph of text and a few filled shapes.
gs -q -dSAFER -sDEVICE=pdfwrite -o "$work/long.pdf" -c '
  /Helvetica findfont 14 scalefont setfont
  1 1 200 {
    /n exch def
    0.2 0.3 0.7 setrgbcolor 72 700 450 40 rectfill
    1 setgray 80 712 moveto (Chapter ) show n 4 string cvs show
    0 setgray
    0 1 30 { 20 mul 72 exch 80 add moveto
      (The quick brown fox jumps over the lazy dog, page after page.) show } for
    0.8 0.2 0.2 setrgbcolor 300 100 n 2 mul add 80 0 360 arc fill
    showpage
  } for'
xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$work/long.pdf" "$runs" \
  2> >(grep -v XDG_RUNTIME_DIR >&2)
