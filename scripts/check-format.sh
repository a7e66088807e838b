#!/usr/bin/env bash
# Fails when a C++ source of ours differs from what the project's .clang-format makes of it.
#   scripts/check-format.sh          report the files that differ (the test command runs this)
#   scripts/check-format.sh --fix    format them in place
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=${CLANG_FORMAT:-clang-format}
mode=(--dry-run -Werror)
[[ ${1:-} == --fix ]] && mode=(-i)
mapfile -d '' files < <(git ls-files -z -- 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'tools/*.h' 'tools/*.cpp' \
                          'bench/*.h' 'bench/*.cpp' 'fuzz/*.h' 'fuzz/*.cpp')
if "$format" "${mode[@]}" --style=file "${files[@]}"; then
  echo "check-format: ${#files[@]} files as .clang-format has them"
else
  echo "check-format: the files above differ from .clang-format (scripts/check-format.sh --fix)" >&2
  exit 1
fi
