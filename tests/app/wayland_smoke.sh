#!/usr/bin/env bash
# The viewer under Wayland: starts in a headless Weston, shows an image, and shows the next one of
# its folder when a second start hands that over (a headless compositor has no input devices to
# press a key with). Passes when both pictures reach the screen and the viewer is still running.
# Usage: wayland_smoke.sh PROGRAM_DIR SAMPLES_DIR
set -uo pipefail
program="$1/tesuvo"
first="$2/01-landscape-with-exif.jpg"
second="$2/02-rotated-exif-orientation-6.jpg"

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime" TESUVO_HOME="$runtime/home" TESUVO_TRACE=1
export WAYLAND_DISPLAY=tesuvo-smoke QT_QPA_PLATFORM=wayland LIBGL_ALWAYS_SOFTWARE=1
unset DISPLAY
mkdir -p "$TESUVO_HOME"
weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 \
  >"$runtime/weston.log" 2>&1 &
weston=$!
viewer=""
cleanup() {
  [ -n "$viewer" ] && kill "$viewer" 2>/dev/null && wait "$viewer" 2>/dev/null
  kill "$weston" 2>/dev/null
  wait "$weston" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT

for _ in $(seq 1 100); do
  [ -S "$runtime/$WAYLAND_DISPLAY" ] && break
  sleep 0.05
done
[ -S "$runtime/$WAYLAND_DISPLAY" ] || { echo "weston did not start"; cat "$runtime/weston.log"; exit 1; }

# Waits until the viewer's trace holds a line matching $1 ($2 tries of 0.1 s).
wait_for() {
  for _ in $(seq 1 "$2"); do
    grep -q "$1" "$runtime/trace" && return 0
    kill -0 "$viewer" 2>/dev/null || { echo "the viewer ended"; cat "$runtime/trace"; exit 1; }
    sleep 0.1
  done
  echo "no '$1' in the trace:"
  cat "$runtime/trace"
  exit 1
}

"$program" "$first" 2>"$runtime/trace" &
viewer=$!
wait_for "first-picture" 300
grep -q "device-created" "$runtime/trace" || { echo "no GL device"; exit 1; }
"$program" "$second" 2>/dev/null || { echo "the second start failed"; exit 1; }
wait_for "activation .*02-rotated" 100
# The picture on screen after the handover: a page-on-screen line after the activation line.
for _ in $(seq 1 100); do
  sed -n '/activation/,$p' "$runtime/trace" | grep -q "page-on-screen" && break
  sleep 0.1
done
sed -n '/activation/,$p' "$runtime/trace" | grep -q "page-on-screen" ||
  { echo "the second picture never reached the screen"; cat "$runtime/trace"; exit 1; }
kill -0 "$viewer" || { echo "the viewer ended"; exit 1; }
echo "wayland: $(grep -o 'device-created.*' "$runtime/trace")"
