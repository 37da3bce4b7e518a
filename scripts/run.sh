#!/usr/bin/env bash
# Installs what is missing, builds, and starts the viewer on PATH (the bundled samples/ when no
# path is given). Settings go to the build tree's program folder unless TESUVO_HOME is set.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
# Only what the viewer runs with: the program, the Ghostscript helper and the two plug-ins (the
# tests and benchmarks wait for scripts/test.sh).
"$root/scripts/build.sh" normal tesuvo tesuvo-gs vexlor archive >/dev/null
if [ $# -eq 0 ]; then
  set -- "$root/samples/"
fi
exec "$root/build/bin/tesuvo" "$@"
