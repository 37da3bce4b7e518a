#!/usr/bin/env bash
# Runs a command inside a private Xvfb server with Mesa's software GL, then stops the server.
# Xvfb picks a free display number itself (-displayfd), so parallel tests never collide.
set -uo pipefail

runtime=$(mktemp -d)
chmod 700 "$runtime"
displayfile="$runtime/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT

for _ in $(seq 1 100); do
  [ -s "$displayfile" ] && break
  sleep 0.05
done
if [ ! -s "$displayfile" ]; then
  echo "run-under-xvfb: Xvfb did not start" >&2
  exit 1
fi

export DISPLAY=":$(head -n1 "$displayfile")"
export XDG_RUNTIME_DIR="$runtime"
export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
"$@"
