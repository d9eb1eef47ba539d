#!/usr/bin/env bash
# Sets up, builds and runs every test: the suite in a normal build, the suite again
# with AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzz run
# (QUARVANE_FUZZ_SECONDS, default 60; 0 leaves it out), and the Windows build's
# suite and end-to-end test under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
bash tools/build.sh

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARVANE_SANITIZE=ON \
    -DQUARVANE_BENCH=OFF >/dev/null
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300

seconds=${QUARVANE_FUZZ_SECONDS:-60}
if [ "$seconds" -gt 0 ]; then
    echo "== fuzzing for $seconds s"
    bash tools/fuzz.sh "$seconds" -fork="$jobs" >build-fuzz.log 2>&1 || {
        grep -B5 -A40 -E 'ERROR|invariant|crash' build-fuzz.log | head -n 120; exit 1; }
    grep -E '^#[0-9]+: cov|stat::number_of_executed_units|^INFO: fuzz' build-fuzz.log | tail -n 3
fi

echo "== Windows build under Wine"
bash tools/windows.sh

echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 120
