#!/usr/bin/env bash
# Thumbnail speed, each side by side with its reference in one run:
#  1. `tesuvoctl thumb create` over 200 JPEGs of 12 MP (peerbench's thumbs200 folder) against
#     `vipsthumbnail` in one process over the same files (ratio, aim below 1.0);
#  2. reading the 200 stored thumbnails through the store against reading the 200 freedesktop
#     thumbnail PNGs that `gdk-pixbuf-thumbnailer` makes, with GdkPixbuf (aim: 10 times faster).
#   bench/thumbnail_speed.sh [BUILD_DIR] [RUNS]
# The pictures come from ../shared/peerbench (`peerbench.py gen`), made once when missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-3}"
data="${PEERBENCH_DATA:-/tmp/peerbench-data}"
source_dir="$data/thumbs200"
ctl="$build/bin/tesuvoctl"
reader="$build/bin/thumbnail_read_bench"
for program in "$ctl" "$reader"; do
  [ -x "$program" ] || { echo "build $program first" >&2; exit 1; }
done
if [ ! -d "$source_dir" ]; then
  /usr/bin/python3 "$root/../shared/peerbench/peerbench.py" gen --data "$data"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
home="$work/home"
vips_out="$work/vips"
count=$(find "$source_dir" -name '*.jpg' | wc -l)
echo "files: $count in $source_dir ($(nproc) cores)"

hyperfine --warmup 1 --runs "$runs" --export-json "$work/create.json" \
  --prepare "rm -rf '$home' '$vips_out' && mkdir -p '$home' '$vips_out'" \
  -n "tesuvoctl thumb create" "TESUVO_HOME='$home' '$ctl' thumb create '$source_dir' 2>/dev/null" \
  -n "vipsthumbnail, 1 process" "vipsthumbnail --size 128 -o '$vips_out/%s.png' '$source_dir'/*.jpg" \
  >/dev/null
python3 - "$work/create.json" <<'PY'
import json, sys
ours, vips = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
print(f"create: tesuvoctl {ours:.2f} s, vipsthumbnail {vips:.2f} s, ratio {ours / vips:.2f} (aim < 1.0)")
PY

# The store as the last create left it, and the freedesktop thumbnails of the same files.
rm -rf "$home" && mkdir -p "$home"
TESUVO_HOME="$home" "$ctl" thumb create "$source_dir" >/dev/null 2>&1
pngs="$work/normal"
mkdir -p "$pngs"
find "$source_dir" -name '*.jpg' -print0 | sort -z |
  xargs -0 -n1 -P"$(nproc)" sh -c 'gdk-pixbuf-thumbnailer -s 128 "$1" "$0/${1##*/}.png"' "$pngs"
# The first round warms the page cache for both sides.
"$reader" "$home/TesuvoThumb" "$source_dir" "$pngs" $((runs * 3 + 1))
