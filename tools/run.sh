#!/usr/bin/env bash
# Sets up, builds and starts the Quarvane window. With arguments, starts the console
# program with them instead (for example: bash tools/run.sh --check ~/calc); its
# standard output is then exactly the console program's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh run
if [ $# -gt 0 ]; then
    exec build-run/cli/quarvane-cli "$@"
fi
exec build-run/ui/qt/quarvane
