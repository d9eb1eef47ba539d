#!/usr/bin/env bash
# The release tarball, built as a packager builds it, each stage once:
#   tarball_files        tools/dist.sh makes the same bytes twice, and the tarball holds
#                        exactly the tracked files and .source-stamp, in quarvane-VERSION/
#   tarball_build        unpacked outside the clone with GIT_CEILING_DIRECTORIES above
#                        it (so that git finds no repository), the steps of
#                        docs/packaging.md with CMake's default generator, Unix
#                        Makefiles: configure, build, ctest, and an installation into
#                        DESTDIR, which must put into place what the clone's build does
#   tarball_without_git  with git off PATH, the two programs build (the run preset), the
#                        format and catalog checks pass, and the source is dated by the
#                        stamp
# Where the tree is no repository (an unpacked tarball itself), tarball_files skips,
# saying so, and a copy of the tree's files stands in for the unpacked tarball.
# Needs the default build in build/ (bash tools/build.sh).
#   bash tools/tarball_tests.sh
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/results.sh
source tools/tree.sh
export LC_ALL=C.UTF-8
unset LANGUAGE
work=$(mktemp -d) || exit 1
trap 'rm -r -- "$work" || exit 1' EXIT
top=quarvane-$(tree_version)
tarball=$work/dist/$top.tar.gz
tree=$work/unpacked/$top
jobs=$(nproc)

files() {
    bash tools/dist.sh "$work/dist" >/dev/null && bash tools/dist.sh "$work/again" >/dev/null &&
        cmp "$tarball" "$work/again/$top.tar.gz" || { echo "dist.sh made different tarballs"; return 1; }
    diff <({ git ls-files && echo "$tree_stamp"; } | LC_ALL=C sort) \
        <(tar -tzf "$tarball" | grep -v '/$' | sed "s|^$top/||" | LC_ALL=C sort) ||
        { echo "the tarball does not hold exactly the tracked files and the stamp"; return 1; }
    mkdir -p "$work/unpacked" && tar -xzf "$tarball" -C "$work/unpacked"
}
# The tree's own files, where there is no repository to make a tarball from.
copy() {
    mkdir -p "$tree" && tree_files '*' | tr '\n' '\0' | xargs -0 cp --parents -t "$tree"
}

installed() {  # DESTDIR: what is there, with each file's mode
    (cd "$1" && find . -mindepth 1 -printf '%M %p\n' | LC_ALL=C sort)
}
build() {
    [ -d "$tree" ] || { echo "no unpacked tarball"; return 1; }
    (
        export GIT_CEILING_DIRECTORIES=$work/unpacked
        cd "$tree" &&
            cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null &&
            cmake --build build -j "$jobs" >"$work/build.log" 2>&1 ||
            { tail -n 40 "$work/build.log"; exit 1; }
        ctest --test-dir build -j "$jobs" --output-on-failure >"$work/ctest.log" 2>&1 ||
            { grep -v '^ *Start ' "$work/ctest.log" | tail -n 60; exit 1; }
        grep -E '^[0-9]+% tests passed' "$work/ctest.log"
        DESTDIR=$work/from_tarball cmake --install build --prefix /usr >/dev/null
    ) || return 1
    DESTDIR=$work/from_clone cmake --install build --prefix /usr >/dev/null || return 1
    diff <(installed "$work/from_clone") <(installed "$work/from_tarball") ||
        { echo "the tarball's build installs other files than the clone's"; return 1; }
}

without_git() {
    [ -d "$tree" ] || { echo "no unpacked tarball"; return 1; }
    local date
    date=$(sed -n 's/^date //p' "$tree/$tree_stamp" 2>/dev/null)
    (cd "$tree" && bash "$OLDPWD/tools/without_git.sh" bash -c '
        ! command -v git >/dev/null || exit 1
        cmake --preset run >/dev/null && cmake --build --preset run >/dev/null &&
            bash tools/format.sh --check && bash tools/i18n.sh check || exit 1
        [ -z "$0" ] || [ "$(unset SOURCE_DATE_EPOCH && source tools/tree.sh && tree_date)" = "$0" ]' "$date")
}

if tree_in_repository; then
    stage tarball_files files
else
    skip_stage tarball_files "no repository here to make the tarball from: the tree's own files stand in"
    copy
fi
stage tarball_build build
stage tarball_without_git without_git
tally
