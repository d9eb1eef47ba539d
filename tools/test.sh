#!/usr/bin/env bash
# Sets up, builds and runs every test: first the suite in a normal build (a plain fault
# shows in seconds), then the package checks (man pages, desktop metadata, lintian), the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, a bounded fuzz run (QUARVANE_FUZZ_SECONDS, default 60;
# 0 leaves it out), and the Windows build's suite and end-to-end test under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
bash tools/build.sh

echo "== tests"
ctest --preset default -j "$jobs"

echo "== package"
bash tools/package.sh

echo "== sanitizer build"
cmake --preset sanitizers >/dev/null
cmake --build --preset sanitizers
ctest --preset sanitizers -j "$jobs"

seconds=${QUARVANE_FUZZ_SECONDS:-60}
if [ "$seconds" -gt 0 ]; then
    echo "== fuzzing for $seconds s"
    bash tools/fuzz.sh "$seconds" -fork="$jobs" >build-fuzz.log 2>&1 || {
        grep -B5 -A40 -E 'ERROR|invariant|crash' build-fuzz.log | head -n 120; exit 1; }
    grep -E '^#[0-9]+: cov|stat::number_of_executed_units|^INFO: fuzz' build-fuzz.log | tail -n 3
fi

echo "== Windows build under Wine"
bash tools/windows.sh
