#!/usr/bin/env bash
# Sets up, builds and starts Quarvane. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
exec build/cli/quarvane-cli "$@"
