#!/usr/bin/env bash
# Regenerates the sample images that ship with Tesuvo.
#
# The viewer opens this folder when it is started without a path, and the
# files are handy for checking things by hand: EXIF display, orientation
# handling, transparency, greyscale decoding, folder walking and archives.
#
# Everything is drawn with ImageMagick (no photographs), EXIF is written with
# exiftool and the archive is built with zip. Run it from any directory; the
# files are written into samples/.
#
# Requirements: ImageMagick 6 or 7 (`convert` or `magick`), exiftool, zip.

set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/../samples"

export TZ=UTC
export LC_ALL=C

if command -v magick >/dev/null 2>&1; then
    IM=(magick)
else
    IM=(convert)
fi
for tool in exiftool zip; do
    command -v "$tool" >/dev/null 2>&1 || { echo "make-samples: $tool not found" >&2; exit 1; }
done

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

# Pick a font if ImageMagick knows one; without a font the labels are drawn
# as shapes only.
FONT=""
font_list="$("${IM[@]}" -list font 2>/dev/null || true)"
for candidate in DejaVu-Sans-Bold DejaVu-Sans Helvetica-Bold Helvetica; do
    if grep -qx "  Font: ${candidate}" <<<"$font_list"; then
        FONT="$candidate"
        break
    fi
done

# Options that keep the output byte-for-byte stable between runs: no
# timestamps in PNG chunks, no comments or profiles in either format.
PNG_STABLE=(-strip -depth 8 -define png:exclude-chunks=date,time)
JPG_STABLE=(-strip -sampling-factor 2x2 -interlace none)

# Fixed modification time for files that go into the ZIP archive.
STAMP=202401010000

# Writes text with the chosen font; does nothing when no font is available.
# Usage: label <image> <gravity> <pointsize> <colour> <+x+y offset> <text>
label() {
    local img="$1" gravity="$2" size="$3" colour="$4" offset="$5" text="$6"
    [[ -n "$FONT" ]] || return 0
    "${IM[@]}" "$img" -font "$FONT" -pointsize "$size" -fill "$colour" \
        -gravity "$gravity" -annotate "$offset" "$text" "$img"
}

# ---------------------------------------------------------------------------
# 01: landscape with full camera EXIF and a GPS position
# ---------------------------------------------------------------------------
"${IM[@]}" -size 640x427 gradient:'#1b2a6b-#f6a15a' \
    \( -size 640x160 gradient:'#2f7d4a-#153d22' \) -geometry +0+267 -composite \
    -fill '#ffe066' -stroke '#fff4c2' -strokewidth 3 -draw 'circle 470,150 470,200' \
    -fill none -strokewidth 9 \
        -stroke '#e6392f' -draw 'ellipse 230,300 190,190 180,360' \
        -stroke '#f28c28' -draw 'ellipse 230,300 181,181 180,360' \
        -stroke '#f5d33a' -draw 'ellipse 230,300 172,172 180,360' \
        -stroke '#4cb84c' -draw 'ellipse 230,300 163,163 180,360' \
        -stroke '#3a8de0' -draw 'ellipse 230,300 154,154 180,360' \
        -stroke '#7a4fd6' -draw 'ellipse 230,300 145,145 180,360' \
    -stroke none \
    -fill '#3c8f57' -draw 'ellipse 120,330 220,80 180,360' \
    -fill '#5aa95f' -draw 'ellipse 520,345 240,90 180,360' \
    -fill '#2e6f8e' -draw 'polygon 0,427 0,380 200,360 420,372 640,360 640,427' \
    -fill '#6fb6d9' -draw 'polygon 40,410 180,392 330,400 200,418' \
    -fill '#fbfbf0' -draw 'ellipse 120,80 46,18 0,360' -draw 'ellipse 160,72 38,20 0,360' \
                    -draw 'ellipse 330,110 40,14 0,360' -draw 'ellipse 362,104 30,16 0,360' \
    -fill '#7b4a2a' -draw 'rectangle 560,280 570,330' \
    -fill '#1f5c33' -draw 'polygon 535,290 595,290 565,220' \
    "${PNG_STABLE[@]}" "$TMP/01.png"
label "$TMP/01.png" SouthEast 16 '#ffffffcc' '+10+8' 'Tesuvo sample'
"${IM[@]}" "$TMP/01.png" "${JPG_STABLE[@]}" -quality 85 01-landscape-with-exif.jpg

exiftool -q -overwrite_original \
    -Make='Tesuvo Project' \
    -Model='Synthetic Camera S1' \
    -DateTimeOriginal='2024:04:12 10:30:00' \
    -CreateDate='2024:04:12 10:30:00' \
    -ExposureTime='1/125' \
    -FNumber=5.6 \
    -ISO=200 \
    -FocalLength=35 \
    -Orientation#=1 \
    -GPSLatitude=35.6586 -GPSLatitudeRef=N \
    -GPSLongitude=139.7454 -GPSLongitudeRef=E \
    01-landscape-with-exif.jpg

# ---------------------------------------------------------------------------
# 02: EXIF orientation 6 (viewer must turn the stored pixels 90 degrees clockwise)
#
# The picture is drawn upright as 240x320 with the arrow and "TOP" at the
# top, then stored turned 90 degrees counter-clockwise (320x240). A viewer that
# honours the tag shows the arrow pointing up.
# ---------------------------------------------------------------------------
"${IM[@]}" -size 240x320 gradient:'#fdfdfd-#9ec9f0' \
    -fill '#d7263d' -stroke '#7a0f1d' -strokewidth 2 \
    -draw 'polygon 120,60 190,140 145,140 145,272 95,272 95,140 50,140' \
    -stroke none -fill '#1b998b' -draw 'rectangle 0,290 240,320' \
    -fill '#2e294e' -draw 'circle 40,305 40,297' -draw 'circle 200,305 200,297' \
    "${PNG_STABLE[@]}" "$TMP/02-upright.png"
label "$TMP/02-upright.png" North 34 '#2e294e' '+0+14' 'TOP'
label "$TMP/02-upright.png" South 14 '#ffffff' '+0+7' 'bottom'
"${IM[@]}" "$TMP/02-upright.png" -rotate -90 \
    "${JPG_STABLE[@]}" -quality 85 02-rotated-exif-orientation-6.jpg
exiftool -q -overwrite_original -Orientation#=6 02-rotated-exif-orientation-6.jpg

# ---------------------------------------------------------------------------
# 03: RGBA PNG, shapes over full transparency with soft edges
# ---------------------------------------------------------------------------
"${IM[@]}" -size 400x300 xc:none \
    -fill '#ff6b3588' -draw 'circle 150,150 150,40' \
    -fill '#2ec4b6cc' -draw 'roundrectangle 180,70 360,230 24,24' \
    -fill '#ffd166' -stroke '#073b4c' -strokewidth 4 \
        -draw 'polygon 200,30 222,90 286,90 234,128 254,190 200,152 146,190 166,128 114,90 178,90' \
    -stroke none \
    \( +clone -alpha extract -blur 0x1 \) -alpha off -compose CopyOpacity -composite \
    "${PNG_STABLE[@]}" -define png:color-type=6 -define png:bit-depth=8 \
    PNG32:03-transparent.png

# ---------------------------------------------------------------------------
# 04: 8-bit greyscale PNG (colour type 0)
# ---------------------------------------------------------------------------
"${IM[@]}" -size 256x128 gradient:black-white -rotate 90 -resize 256x128! \
    -fill white -draw 'circle 64,64 64,24' \
    -fill black -draw 'rectangle 160,32 224,96' \
    -fill gray50 -draw 'circle 192,64 192,48' \
    -colorspace Gray "${PNG_STABLE[@]}" \
    -define png:color-type=0 -define png:bit-depth=8 -depth 8 \
    04-grey-8bit.png

# ---------------------------------------------------------------------------
# 05, 06: two images in a subfolder, for folder walking
# ---------------------------------------------------------------------------
mkdir -p subfolder
"${IM[@]}" -size 200x150 gradient:'#6a4c93-#8ac926' \
    -fill '#ffca3a' -draw 'circle 100,75 100,35' \
    "${PNG_STABLE[@]}" "$TMP/05.png"
label "$TMP/05.png" Center 40 '#1d1d1d' '+0+0' '5'
"${IM[@]}" "$TMP/05.png" "${PNG_STABLE[@]}" -define png:color-type=2 \
    subfolder/05-in-subfolder.png

"${IM[@]}" -size 200x150 gradient:'#ff595e-#1982c4' \
    -fill '#f1f1f1' -draw 'rectangle 60,35 140,115' \
    "${PNG_STABLE[@]}" "$TMP/06.png"
label "$TMP/06.png" Center 40 '#1d1d1d' '+0+0' '6'
"${IM[@]}" "$TMP/06.png" "${JPG_STABLE[@]}" -quality 85 subfolder/06-in-subfolder.jpg

# ---------------------------------------------------------------------------
# 07: ZIP with numbered pages. Entries are stored out of order
# (page10, page01, page02) so the viewer's own sorting is what puts them
# in reading order.
# ---------------------------------------------------------------------------
mkdir -p "$TMP/pages"
make_page() {
    local n="$1" colour="$2" out="$TMP/pages/page$(printf '%02d' "$1").png"
    "${IM[@]}" -size 160x220 xc:'#fbf8ef' \
        -fill none -stroke "$colour" -strokewidth 6 -draw 'rectangle 8,8 151,211' \
        -stroke none -fill "$colour" "${PNG_STABLE[@]}" "$out"
    # One dot per page number, so the order is visible even without a font.
    local i x y args=()
    for ((i = 0; i < n; i++)); do
        x=$((40 + (i % 5) * 20))
        y=$((170 + (i / 5) * 20))
        args+=(-draw "circle $x,$y $((x + 6)),$y")
    done
    "${IM[@]}" "$out" -fill "$colour" "${args[@]}" "${PNG_STABLE[@]}" "$out"
    label "$out" North 64 "$colour" '+0+36' "$n"
    "${IM[@]}" "$out" "${PNG_STABLE[@]}" -define png:color-type=2 "$out"
    touch -t "$STAMP" "$out"
}
make_page 1 '#c1121f'
make_page 2 '#2a9d8f'
make_page 10 '#3d348b'

rm -f 07-pages.zip
(cd "$TMP/pages" && zip -X -q -9 "$OLDPWD/07-pages.zip" page10.png page01.png page02.png)

echo "Samples written to $PWD"
