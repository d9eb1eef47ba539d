#!/usr/bin/env bash
# Sets up, builds and starts the Quarvane window. With arguments, starts the console
# program with them instead (for example: bash tools/run.sh --check ~/calc).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
if [ $# -gt 0 ]; then
    exec build/cli/quarvane-cli "$@"
fi
exec build/ui/qt/quarvane
