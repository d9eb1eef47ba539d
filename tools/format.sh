#!/usr/bin/env bash
# Keeps the C++ sources in the style of .clang-format.
#   bash tools/format.sh           formats every source in place
#   bash tools/format.sh --check   changes nothing; fails naming what is off
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
    clang-format --dry-run -Werror "${sources[@]}"
    echo "format: ${#sources[@]} sources as .clang-format has them"
else
    clang-format -i "${sources[@]}"
fi
