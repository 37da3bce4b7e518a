#!/usr/bin/env bash
# Installs what is missing, builds, and starts the viewer on PATH (the bundled samples/ when no
# path is given). Settings go to the build tree's program folder unless TESUVO_HOME is set.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" normal >/dev/null
if [ $# -eq 0 ]; then
  set -- "$root/samples/"
fi
exec "$root/build/bin/tesuvo" "$@"
