#!/usr/bin/env bash
# Builds the Debian package of a Release build and writes it into OUTDIR (default: the current
# folder). Usage: scripts/package.sh [OUTDIR]
# Install it with: apt-get install ./tesuvo_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-.}" && cd "${1:-.}" && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
(cd "$root/build-release" && cpack -G DEB -B "$root/build-release/package" >/dev/null)
cp "$root"/build-release/package/tesuvo_*.deb "$out/"
ls "$out"/tesuvo_*.deb
