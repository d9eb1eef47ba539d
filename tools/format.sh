#!/usr/bin/env bash
# Keeps the C++ sources in the style of .clang-format.
#   bash tools/format.sh           formats every source in place
#   bash tools/format.sh --check   changes nothing; fails naming what is off
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/tree.sh
listing=$(tree_files '*.cpp' '*.h')
mapfile -t sources <<<"$listing"
# A check of nothing would pass: a tree without sources is a fault of its own.
[ -n "$listing" ] || { echo "format.sh: no C++ source found to check" >&2; exit 1; }
if [ "${1:-}" = --check ]; then
    clang-format --dry-run -Werror "${sources[@]}"
    echo "format: ${#sources[@]} sources as .clang-format has them"
else
    clang-format -i "${sources[@]}"
fi
