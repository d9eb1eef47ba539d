#!/usr/bin/env bash
# Configures and builds Quarvane after installing what is missing. Build output goes
# to standard error, so that a caller's standard output stays its own.
#   bash tools/build.sh          everything, tests included, in build/
#   bash tools/build.sh run      the two programs only, in build-run/
set -euo pipefail
cd "$(dirname "$0")/.."
preset=default
[ "${1:-}" = run ] && preset=run
bash tools/setup.sh "$([ $preset = run ] && echo run || echo test)"
{
    cmake --preset $preset >/dev/null
    cmake --build --preset $preset
} >&2
