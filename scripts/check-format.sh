#!/usr/bin/env bash
# Checks that every C++ source follows .clang-format, with the pinned clang-format 14 so that
# every machine agrees. With --fix it rewrites the files instead of listing them.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=clang-format-14
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^fuzz/corpus/')
if [ "${1:-}" = "--fix" ]; then
  "$formatter" -i "${files[@]}"
  exit 0
fi
if ! "$formatter" --dry-run -Werror "${files[@]}" 2>/dev/null; then
  echo "These files differ from .clang-format (scripts/check-format.sh --fix rewrites them):"
  for file in "${files[@]}"; do
    "$formatter" --dry-run -Werror "$file" >/dev/null 2>&1 || echo "  $file"
  done
  exit 1
fi
