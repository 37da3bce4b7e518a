#!/usr/bin/env bash
# How fast `tesuvoctl list` builds a file list, against `ls -l -v` on the same folder.
#
# Usage: bench/file_list_speed.sh [BUILD_DIR] [COUNT]
#
# The script fills a temporary folder with COUNT empty files whose names mix text and numbers
# (img_<n>.jpg, "photo <n>.png", scan-<n>-<m>.tif), so that a plain byte order and a natural
# order differ. `ls -l -v` does the comparable work: it stats every entry and orders the names
# naturally. Both run under hyperfine and the ratio of the mean times is printed. A ZIP of 20000
# stored members is then listed on its own, as there is no reference for that. It reports a
# measurement: a ratio above the target still exits 0, only a failing command makes it fail.
set -euo pipefail

REPO="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$REPO/build}"
COUNT="${2:-100000}"
ZIP_MEMBERS=20000
TARGET_RATIO=1.00

TESUVOCTL="$BUILD/bin/tesuvoctl"

die() { echo "file_list_speed: $*" >&2; exit 1; }

[[ "$COUNT" =~ ^[1-9][0-9]*$ ]] || die "COUNT must be a positive integer, got '$COUNT'"
[[ -x "$TESUVOCTL" ]] || die "missing $TESUVOCTL (build it with: ninja -C $BUILD tesuvoctl)"
for tool in hyperfine python3 ls; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done

WORK="$(mktemp -d)"
cleanup() { rm -rf "$WORK"; }
trap cleanup EXIT

# A fresh settings folder, so that no settings file of the user changes the sort or the filter.
export TESUVO_HOME="$WORK/home"
mkdir "$TESUVO_HOME"

FOLDER="$WORK/folder"
ARCHIVE="$WORK/pages.zip"
mkdir "$FOLDER"

# One python3 process creates all the files; a process per file would take longer than the runs.
echo "creating $COUNT files in $FOLDER"
python3 - "$FOLDER" "$COUNT" <<'EOF'
import os
import sys

folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    kind = i % 10
    n = i // 10
    if kind < 5:
        name = f"img_{i}.jpg"
    elif kind < 8:
        name = f"photo {i}.png"
    else:
        name = f"scan-{n % 997}-{i}.tif"
    os.close(os.open(os.path.join(folder, name), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644))
EOF

echo "creating $ARCHIVE with $ZIP_MEMBERS members"
python3 - "$ARCHIVE" "$ZIP_MEMBERS" <<'EOF'
import sys
import zipfile

path, count = sys.argv[1], int(sys.argv[2])
# A few bytes per member: the list only reads the central directory.
payload = b"\x89PNG\r\n\x1a\n"
with zipfile.ZipFile(path, "w", compression=zipfile.ZIP_STORED) as archive:
    for i in range(count):
        archive.writestr(f"pages/p{i}.png", payload)
EOF

# Both commands must work before they are timed, otherwise hyperfine would time a failure.
"$TESUVOCTL" list "$FOLDER" --sort 0 --rule 0 >/dev/null || die "tesuvoctl list failed on $FOLDER"
"$TESUVOCTL" list "$ARCHIVE" >/dev/null || die "tesuvoctl list failed on $ARCHIVE"

# hyperfine hands each command to a shell, so the paths are quoted for it.
printf -v TESUVO_CMD '%q list %q --sort 0 --rule 0 > /dev/null' "$TESUVOCTL" "$FOLDER"
printf -v LS_CMD 'ls -l -v %q > /dev/null' "$FOLDER"
printf -v ZIP_CMD '%q list %q > /dev/null' "$TESUVOCTL" "$ARCHIVE"

FOLDER_JSON="$WORK/folder.json"
ZIP_JSON="$WORK/zip.json"

echo
hyperfine --warmup 2 --runs 10 --export-json "$FOLDER_JSON" \
    --command-name "tesuvoctl list" "$TESUVO_CMD" \
    --command-name "ls -l -v" "$LS_CMD"

echo
hyperfine --warmup 1 --runs 5 --export-json "$ZIP_JSON" \
    --command-name "tesuvoctl list (zip)" "$ZIP_CMD"

echo
python3 - "$FOLDER_JSON" "$ZIP_JSON" "$COUNT" "$ZIP_MEMBERS" "$TARGET_RATIO" <<'EOF'
import json
import sys

folder_json, zip_json, count, members, target = sys.argv[1:6]
with open(folder_json) as f:
    tesuvo, ls = (r["mean"] for r in json.load(f)["results"])
with open(zip_json) as f:
    zip_mean = json.load(f)["results"][0]["mean"]

print(f"tesuvoctl list: {tesuvo * 1000:.1f} ms")
print(f"ls -l -v:       {ls * 1000:.1f} ms")
print(f"folder list ratio (tesuvoctl list / ls -l -v), {count} files: "
      f"{tesuvo / ls:.2f} (target <= {target})")
print(f"zip list, {members} members: {zip_mean * 1000:.1f} ms")
EOF
