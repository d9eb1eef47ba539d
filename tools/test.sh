#!/usr/bin/env bash
# Sets up, builds and runs every test, each stage once, and ends with one line that
# counts them all ("N passed, M failed, K skipped"); exits 1 if any failed. The stages:
# the suite in a normal build (a plain fault shows in seconds); when run as root, the
# permission cases again as an ordinary user; the source format; the package checks
# (man pages, desktop metadata, lintian, reproducible packages, installs and upgrades
# on a bare root); the release tarball built as a packager builds it (with Unix
# Makefiles, and without git); the suite under AddressSanitizer and UndefinedBehaviorSanitizer; the
# threaded parts under ThreadSanitizer; a bounded fuzz run (QUARVANE_FUZZ_SECONDS,
# default 60; 0 leaves it out); the Windows build's suites and end-to-end test under Wine;
# and the web page, built with emscripten, in headless Chromium.
# Every stage runs with TMPDIR set to a folder of the run's own; the last stage checks
# that the run left nothing behind (no file in that folder, no process of its own, no
# test account) and then removes it. Every test reads English unless it sets a language
# itself.
set -uo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
unset LANGUAGE
run_folder=$(mktemp -d) || exit 1
# The ordinary user's stage reaches its copy through this folder, never lists it.
chmod 711 "$run_folder"
mkdir -m 711 "$run_folder/tmp" "$run_folder/results" || exit 1
export QUARVANE_RESULTS=$run_folder/results TMPDIR=$run_folder/tmp
# Marks every process of this run, so that the last stage can find any left running.
export QUARVANE_TEST_RUN=$run_folder
source tools/results.sh
jobs=$(nproc)

native() {
    bash tools/build.sh && ctest --preset default -j "$jobs" --output-junit "$(xml_of native)"
}
stage native native
if [ "$(id -u)" -eq 0 ]; then
    stage as_user bash tools/as_user_tests.sh "$(xml_of as_user)"
fi
stage format bash tools/format.sh --check
bash tools/package.sh
bash tools/tarball_tests.sh

sanitizers() {
    cmake --preset sanitizers >/dev/null && cmake --build --preset sanitizers &&
        ctest --preset sanitizers -j "$jobs" --output-junit "$(xml_of sanitizers)"
}
stage sanitizers sanitizers

# The threaded parts alone under ThreadSanitizer: reading ahead and the window's worker.
threads() {
    cmake --preset threads >/dev/null && cmake --build --preset threads &&
        ctest --preset threads -j "$jobs" --output-junit "$(xml_of threads)"
}
stage threads threads

seconds=${QUARVANE_FUZZ_SECONDS:-60}
fuzz() {
    bash tools/fuzz.sh "$seconds" -fork="$jobs" >build-fuzz.log 2>&1 || {
        grep -B5 -A40 -E 'ERROR|invariant|crash' build-fuzz.log | head -n 120
        return 1
    }
    grep -E '^#[0-9]+: cov|stat::number_of_executed_units|^INFO: fuzz' build-fuzz.log | tail -n 3
}
[ "$seconds" -gt 0 ] && stage fuzz fuzz

bash tools/windows.sh
bash tools/web.sh
stage leftovers python3 tools/leftovers.py "$TMPDIR"
python3 tools/tally.py "$QUARVANE_RESULTS"
status=$?
rm -r -- "$run_folder" || { echo "test.sh: cannot remove $run_folder" >&2; status=1; }
exit $status
