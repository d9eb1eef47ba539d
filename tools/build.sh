#!/usr/bin/env bash
# Configures and builds Quarvane in build/ (after installing what is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
