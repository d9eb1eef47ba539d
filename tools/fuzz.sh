#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it for a bounded time (default 60 s),
# seeded with program files of every kind and the real corpus when it is there.
#   bash tools/fuzz.sh [SECONDS] [extra libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

seeds=build-fuzz/seeds
mkdir -p "$seeds" build-fuzz/work
make=build-fuzz/tests/support/make_program_file
i=0
for options in "" "--bad-header" "--bad-checksum" "--bad-header --bad-checksum" \
               "--var-header=11" "--var-header=11 --bad-header" "--version=1 --flag=128 --bad-header" \
               "--var-header=0 --bad-header" "--size=73" "--size=76 --bad-header" \
               "--size=32769 --bad-checksum" "--size=32770 --bad-header --bad-checksum" \
               "--size=65592 --bad-checksum" "--size=65593" "--type=5 --bad-header" \
               "--type=0x15 --bad-header --bad-checksum"; do
    # shellcheck disable=SC2086
    "$make" "$seeds/seed$((i++)).8xp" $options
done
if [ -d ../shared/corpus ]; then
    cp ../shared/corpus/*.8?p "$seeds/" 2>/dev/null || true
fi
cd build-fuzz
fuzz/fuzz_do_file -max_len=65600 -max_total_time="$seconds" -print_final_stats=1 "$@" \
    work seeds
