#!/usr/bin/env bash
# Fails when a C or C++ source of the project drifts from .clang-format, naming every such file.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
drift=()
while IFS= read -r -d '' file; do
  clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || drift+=("$file")
done < <(find src tests include fuzz bench \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0)
if [ ${#drift[@]} -gt 0 ]; then
  echo "These files drift from .clang-format (run clang-format -i on them):" >&2
  printf '  %s\n' "${drift[@]}" >&2
  exit 1
fi
