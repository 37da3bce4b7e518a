#!/usr/bin/env bash
# Time to decode a 24-megapixel JPEG through an image slot at 1/1, 1/2, 1/4 and 1/8, each as a
# ratio to `djpeg -dct fast -scale 1/N` on the same file, run side by side with hyperfine; and the
# header-only EXIF pass per file.
#   bench/jpeg_decode_speed.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-10}"
bench="$build/bin/jpeg_decode_bench"
[ -x "$bench" ] || { echo "build $bench first (ninja -C $build jpeg_decode_bench)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
photo="$work/photo-6000x4000.jpg"
# A picture with detail everywhere, so that the entropy decoder has real work.
convert -size 1500x1000 plasma:fractal -seed 7 -resize 6000x4000! -quality 90 "$photo"
exiftool -q -overwrite_original -Model="Bench Camera" -FNumber=4 -GPSLatitude=35 \
  -GPSLatitudeRef=N "$photo"
echo "file: $photo ($(stat -c %s "$photo") bytes)"

printf '%-6s %12s %12s %7s\n' scale "slot ms" "djpeg ms" ratio
for n in 1 2 4 8; do
  json="$work/scale$n.json"
  hyperfine -N --warmup 2 --runs "$runs" --export-json "$json" \
    "$bench $photo $n 1" "djpeg -dct fast -scale 1/$n -outfile /dev/null $photo" >/dev/null
  python3 - "$json" "$n" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ours, reference = (r["mean"] * 1000 for r in results)
print(f"1/{sys.argv[2]:<4} {ours:12.1f} {reference:12.1f} {ours / reference:7.2f}")
PY
done
echo "(ratios include process start-up for both; aim 1.05 or less)"
echo "header-only EXIF pass: $("$bench" "$photo" 1 200 --exif | cut -d' ' -f1) ms per file"
