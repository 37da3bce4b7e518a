#!/bin/sh
# Runs a command and writes its standard output, compressed reproducibly, to a file.
# Usage: gzip-output.sh OUT COMMAND [ARGUMENT...]
set -e
out="$1"
shift
"$@" | gzip -9n > "$out.tmp"
mv "$out.tmp" "$out"
