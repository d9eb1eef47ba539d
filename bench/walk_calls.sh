#!/usr/bin/env bash
# Counts the system calls `quarvane-cli -r --check` makes a folder over a tree of
# one-file folders, beside bench/tree_walker's, the fewest a walk can make.
#   bash bench/walk_calls.sh [FOLDERS] [BUILD] [CLI]
# FOLDERS 20000, BUILD build/ and CLI BUILD/cli/quarvane-cli unless given (another
# build's console program, to compare).
# The tree is made in TMPDIR (/tmp unless set), as folder_bench makes its trees, and
# removed after.
# Each program runs under `strace -f -c` twice, over the tree and over an empty
# folder, and the calls a folder are the difference over the number of folders, so
# that what a program makes to start and end falls out of it.
set -euo pipefail
folders=${1:-20000}
build=${2:-build}
cli=${3:-$build/cli/quarvane-cli}
walker=$build/bench/tree_walker
make=$build/tests/support/make_program_file
for program in "$cli" "$walker" "$make"; do
    [ -x "$program" ] || { echo "walk_calls: $program is missing (bash tools/build.sh)" >&2; exit 1; }
done
command -v strace >/dev/null || { echo "walk_calls: strace is missing" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/walk_calls.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$make" "$scratch/PRG.8xp"
mkdir "$scratch/tree" "$scratch/empty"
(
    cd "$scratch/tree"
    seq -f 'd%06g' 0 $((folders - 1)) | xargs mkdir
    seq -f 'd%06g/PRG.8xp' 0 $((folders - 1)) >../files
    xargs -a ../files sh -c 'tee "$@" <../PRG.8xp >/dev/null' sh
)
# Runs a command under `strace -f -c`; prints the total of the calls it made.
calls() {
    strace -f -c -o "$scratch/counts" "$@" >/dev/null 2>&1 || true
    awk '$NF == "total" { print $4 }' "$scratch/counts"
}
awk '{ print "load " $1 " " $2 " " $3 }' /proc/loadavg
for run in walker cli; do
    if [ $run = walker ]; then
        command=("$walker")
    else
        command=("$cli" -r --check)
    fi
    empty=$(calls "${command[@]}" "$scratch/empty/")
    tree=$(calls "${command[@]}" "$scratch/tree/")
    awk -v run=$run -v t="$tree" -v e="$empty" -v n="$folders" 'BEGIN {
        printf "%-7s %8d calls over %d folders, %4d over none: %.2f a folder\n", run, t, n, e,
            (t - e) / n }'
    # The calls of the tree's run by name, a folder each, where they come to 0.01.
    awk -v n="$folders" 'NR > 2 && $NF != "total" && $1 !~ /^-/ && $4 / n >= 0.005 {
        printf " %s %.2f", $NF, $4 / n } END { print "" }' "$scratch/counts"
done
