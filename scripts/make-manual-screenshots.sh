#!/usr/bin/env bash
# Renders the screenshots of the user manual (data/manual/*.png) with `tesuvoctl render`: the
# viewer's own drawing code, one frame each, from the bundled samples/ and from pictures this
# script draws itself with ImageMagick. Nothing is downloaded.
#
# tesuvoctl render draws with OpenGL and needs an X display. Without one, run the script under
# Xvfb:
#
#   xvfb-run -a -s "-screen 0 1600x1200x24" scripts/make-manual-screenshots.sh [BUILD_DIR]
#
# BUILD_DIR is a build tree holding bin/tesuvoctl (default: build/ of the source tree). The
# settings and thumbnails of the run live in a temporary TESUVO_HOME, so yours are not touched.
# The pictures are put together in /tmp/tesuvo-manual/Pictures (the panels show that path), which
# is removed again at the end.
#
# Requirements: ImageMagick 6 or 7 (`convert` or `magick`).

set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
CTL="$BUILD/bin/tesuvoctl"
OUT="$ROOT/data/manual"
[[ -x "$CTL" ]] || { echo "make-manual-screenshots: $CTL not found; build first" >&2; exit 1; }
[[ -n "${DISPLAY:-}" ]] || { echo "make-manual-screenshots: no X display; use xvfb-run" >&2; exit 1; }

if command -v magick >/dev/null 2>&1; then
    IM=(magick)
else
    IM=(convert)
fi

# Dates and names as the panels print them, the same on every machine.
export TZ=UTC LC_ALL=C

# A fixed folder, so the screenshots show the same path on every run.
WORK=/tmp/tesuvo-manual
if [[ -e "$WORK" || -L "$WORK" ]]; then
    [[ -d "$WORK" && ! -L "$WORK" && -O "$WORK" ]] ||
        { echo "make-manual-screenshots: $WORK is in the way" >&2; exit 1; }
    rm -rf -- "$WORK"
fi
mkdir -m 700 "$WORK"
TESUVO_HOME="$(mktemp -d)"
SHOTS="$(mktemp -d)"
export TESUVO_HOME
trap 'rm -rf -- "$WORK" "$TESUVO_HOME" "$SHOTS"' EXIT

PICS="$WORK/Pictures"
mkdir -p "$PICS/Summer trip"

# --- The pictures -------------------------------------------------------------------------------

"${IM[@]}" -size 960x640 gradient:'#0b1d3a'-'#f2a65a' \
    -fill '#f6e7b0' -draw "circle 700,170 700,215" \
    -fill '#1d3557' -draw "rectangle 0,430 960,640" \
    -fill '#274c77' -draw "polygon 0,430 180,360 320,420 480,340 660,410 820,350 960,420 960,430" \
    -fill '#e9c46a' -draw "rectangle 690,440 710,600" \
    -fill '#2b2d42' -draw "polygon 150,520 330,520 300,560 180,560" \
    -draw "rectangle 236,440 242,520" \
    -fill '#edf2f4' -draw "polygon 244,445 244,515 300,515" \
    -strip -quality 90 "$PICS/bay-at-dusk.jpg"
"${IM[@]}" -size 960x640 gradient:'#03045e'-'#240046' \
    -fill '#3c096c' -draw "rectangle 60,260 220,640" -draw "rectangle 260,160 400,640" \
    -draw "rectangle 440,320 600,640" -draw "rectangle 640,200 800,640" \
    -draw "rectangle 830,380 940,640" \
    -fill '#ffd60a' -draw "rectangle 90,300 110,320" -draw "rectangle 150,360 170,380" \
    -draw "rectangle 290,200 310,220" -draw "rectangle 350,260 370,280" \
    -draw "rectangle 470,360 490,380" -draw "rectangle 680,240 700,260" \
    -draw "rectangle 740,300 760,320" -draw "rectangle 860,420 880,440" \
    -strip -quality 90 "$PICS/city-at-night.jpg"
"${IM[@]}" -size 960x640 xc:'#2d6a4f' \
    -fill '#ffafcc' -draw "circle 200,220 200,300" -fill '#ffd166' -draw "circle 200,220 200,245" \
    -fill '#cdb4db' -draw "circle 520,380 520,470" -fill '#ffd166' -draw "circle 520,380 520,408" \
    -fill '#ff595e' -draw "circle 780,200 780,270" -fill '#ffd166' -draw "circle 780,200 780,222" \
    -fill '#95d5b2' -draw "ellipse 350,520 120,40 0,360" \
    -strip "$PICS/flowers.png"
"${IM[@]}" -size 960x640 gradient:'#9bd1f5'-'#e8f6ff' \
    -fill '#6c757d' -draw "polygon 0,470 240,150 420,400 560,220 800,470" \
    -fill '#f8f9fa' -draw "polygon 200,203 240,150 282,208 260,200 240,215 222,200" \
    -draw "polygon 522,270 560,220 600,272 578,262 560,278 542,262" \
    -fill '#4f772d' -draw "rectangle 0,470 960,520" \
    -fill '#3a86ff' -draw "rectangle 0,520 960,640" \
    -fill '#90e0ef' -draw "rectangle 120,560 420,566" -draw "rectangle 520,600 860,606" \
    -strip -quality 90 "$PICS/lake-and-mountains.jpg"
"${IM[@]}" -size 640x640 pattern:checkerboard -scale 400% -crop 960x640+0+0 +repage \
    -fill '#e76f51' -colorize 40 -strip "$PICS/tiles.png"

# The samples that ship with the program, under names that read well in the list.
cp "$ROOT/samples/01-landscape-with-exif.jpg" "$PICS/rainbow-hills.jpg"
cp "$ROOT/samples/02-rotated-exif-orientation-6.jpg" "$PICS/upright-arrow.jpg"
cp "$ROOT/samples/03-transparent.png" "$PICS/star.png"
cp "$ROOT/samples/04-grey-8bit.png" "$PICS/grey-shapes.png"
cp "$ROOT/samples/subfolder/"* "$PICS/Summer trip/"
cp "$ROOT/samples/07-pages.zip" "$PICS/comic.cbz"
find "$PICS" -exec touch -d '2024-05-01 12:00:00' {} +

# --- The screenshots ----------------------------------------------------------------------------

SIZE=720x450

render() {
    "$CTL" render "$@" --size "$SIZE"
}

# A frame as the manual shows it: fewer colours, no metadata, a few tens of kilobytes.
publish() {
    "${IM[@]}" "$1" -strip +dither -colors 256 "PNG8:$OUT/$2"
}

render "$PICS/rainbow-hills.jpg" --out "$SHOTS/view.png"
render "$PICS" --file-list --out "$SHOTS/file-list.png"
render "$PICS/comic.cbz" --twin --out "$SHOTS/twin.png"
render "$PICS/rainbow-hills.jpg" --info --seek-bar --out "$SHOTS/info.png"
render "$PICS/rainbow-hills.jpg" --filter sepia.fx --out "$SHOTS/sepia.png"
render "$PICS/rainbow-hills.jpg" --loupe 621,270 --out "$SHOTS/loupe.png"
render "$PICS/rainbow-hills.jpg" --zoom 0.7 --rotate y:30 --out "$SHOTS/rotated.png"
# Three thumbnail columns instead of four, so the file list beside them fits the frame.
"$CTL" settings --set Settings.ThumbRow=3 >/dev/null
render "$PICS" --file-list --thumbnails --out "$SHOTS/thumbnails.png"

# The filter: the left half as it is, the right half through the effect.
"${IM[@]}" "$SHOTS/view.png" \( "$SHOTS/sepia.png" -crop 360x450+360+0 \) -geometry +360+0 \
    -composite -fill '#fccf3e' -draw "rectangle 359,0 360,449" "$SHOTS/filter.png"

mkdir -p "$OUT"
rm -f "$OUT"/*.png
for shot in view file-list thumbnails twin info filter loupe rotated; do
    publish "$SHOTS/$shot.png" "$shot.png"
done
ls -l "$OUT"
