#!/usr/bin/env bash
# Checks that every C++ file git tracks in the project's source folders is
# laid out as .clang-format says, and lists those that are not. Only tracked
# files count: build folders, generated sources and local scratch files are
# never looked at.
#
#   bash tools/check-format.sh         list the files that drift; fails if any
#   bash tools/check-format.sh --fix   rewrite them in place with clang-format
#
# The layout is that of Debian 12's clang-format (version 14); another
# version may lay out some constructs differently.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
case "${1:-}" in
  "") ;;
  --fix) fix=1 ;;
  *) echo "usage: tools/check-format.sh [--fix]" >&2; exit 2 ;;
esac

bash tools/install-deps.sh clang-format git

folders=(benchmarks energy examples fuzz platform procedure specinfo spectrum tests)
patterns=()
for folder in "${folders[@]}"; do
  for ext in cpp h; do patterns+=(":(glob)$folder/**/*.$ext"); done
done
mapfile -d '' files < <(git ls-files -z -- "${patterns[@]}")
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: git lists no C++ file; run it inside the project's git checkout" >&2
  exit 1
fi

if [ $fix -eq 1 ]; then
  clang-format -i --style=file -- "${files[@]}"
  echo "clang-format: ${#files[@]} files formatted"
  exit 0
fi

# One clang-format for all files: it names each file that drifts in a line
# "FILE:LINE:COLUMN: error: code should be clang-formatted".
status=0
report=$(clang-format --dry-run --Werror --style=file -- "${files[@]}" 2>&1) || status=$?
mapfile -t drifted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
if [ $status -ne 0 ] && [ ${#drifted[@]} -eq 0 ]; then
  echo "$report" >&2
  echo "check-format: clang-format failed" >&2
  exit 1
fi
if [ ${#drifted[@]} -ne 0 ]; then
  echo "Not laid out as .clang-format says ($(clang-format --version | grep -o 'version [0-9.]*')):"
  printf '  %s\n' "${drifted[@]}"
  echo "Show the changes with: clang-format FILE | diff FILE -"
  echo "Apply them with:       bash tools/check-format.sh --fix"
  exit 1
fi
echo "clang-format: ${#files[@]} files as .clang-format says"
