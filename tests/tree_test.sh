#!/usr/bin/env bash
# The scripts that read the source tree (tools/tree.sh, and through it the format and
# catalog checks and the packages' date) in each kind of tree a build meets, on a copy
# of the sources with build leftovers that .gitignore names:
#   clone                  a repository of its own, git installed
#   clone_without_git      the same with git off PATH (a bare root without git)
#   tarball                a release tarball's tree (no .git, a .source-stamp),
#                          unpacked inside another repository that git would find
#   tarball_without_git    the same with git off PATH
#   tarball_without_stamp  no .git, no stamp: the newest file dates it
#   date_from_environment  SOURCE_DATE_EPOCH, as a packager sets it, comes first
#   no_sources             a tree without C++ sources: both checks fail, never pass
#                          having checked nothing
#   bash tree_test.sh SOURCE_DIR CASE
set -uo pipefail
source_dir=$(realpath "$1")
case_name=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf -- "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export GIT_CONFIG_NOSYSTEM=1 HOME=$work GIT_AUTHOR_NAME=Test GIT_AUTHOR_EMAIL=test@example.org
export GIT_COMMITTER_NAME=Test GIT_COMMITTER_EMAIL=test@example.org
unset SOURCE_DATE_EPOCH GIT_DIR GIT_WORK_TREE GIT_CEILING_DIRECTORIES
commit_date=1700000000 stamp_date=1700000100 newest=1700000200

# The sources as the tree lists them, and what a build leaves that git ignores; every
# file is older than one source, the newest.
tree=$work/outer/quarvane
mkdir -p "$tree"
(cd "$source_dir" && source tools/tree.sh && tree_files '*' | grep -vx "$tree_stamp") >"$work/files"
(cd "$source_dir" && tr '\n' '\0' <"$work/files" | xargs -0 cp --parents -t "$tree") ||
    fail "cannot copy the sources"
for leftover in build/ui/generated.cpp build-asan/core/generated.h .cache/clangd/index.h \
    compile_commands.json core/compile_commands.json build-fuzz.log; do
    mkdir -p "$tree/$(dirname "$leftover")" && echo "int leftover;" >"$tree/$leftover"
done
find "$tree" -exec touch -h -d "@$commit_date" {} +
touch -d "@$newest" "$tree/$(grep -m 1 '^core/.*[.]cpp$' "$work/files")"

make_repository() {  # FOLDER
    (cd "$1" && git init -q && git add -A && GIT_AUTHOR_DATE="@$commit_date" \
        GIT_COMMITTER_DATE="@$commit_date" git commit -q -m sources) >/dev/null 2>&1 ||
        fail "cannot make a repository in $1"
}
stamp() { printf 'commit %s\ndate %s\n' $stamp_commit $stamp_date >"$tree/.source-stamp"; }
stamp_commit=0123456789abcdef0123456789abcdef01234567
# What format.sh and i18n.sh read, and the whole tree.
cat >"$work/listing.sh" <<'END'
source tools/tree.sh
tree_files '*.cpp' '*.h' && echo -- &&
    tree_files --not tests --not bench --not fuzz '*.cpp' '*.h' && echo -- &&
    tree_files '*' | grep -vx "$tree_stamp"
END
# Every case must list what git lists of the same files in a repository of their own.
cp -a "$tree" "$work/expected"
make_repository "$work/expected"
expected=$(cd "$work/expected" && bash "$work/listing.sh") || fail "git lists nothing"
count=$(sed '/^--$/,$d' <<<"$expected" | wc -l)

runner=() date=$newest commit=
case $case_name in
clone | clone_without_git)
    make_repository "$tree"
    if [ $case_name = clone ]; then
        date=$commit_date commit=$(git -C "$tree" rev-parse HEAD)
    else
        runner=(bash "$source_dir/tools/without_git.sh")
    fi
    ;;
tarball | tarball_without_git)
    make_repository "$work/outer"
    stamp
    date=$stamp_date commit=$stamp_commit
    [ $case_name = tarball ] || runner=(bash "$source_dir/tools/without_git.sh")
    ;;
tarball_without_stamp) ;;
date_from_environment)
    stamp
    export SOURCE_DATE_EPOCH=1600000000
    date=$SOURCE_DATE_EPOCH commit=$stamp_commit
    ;;
no_sources)
    find "$tree" \( -name '*.cpp' -o -name '*.h' \) -delete
    cd "$tree" || exit 1
    for check in "format.sh --check" "i18n.sh check"; do
        bash tools/$check >"$work/out" 2>&1 && fail "$check passed with no source"
        grep -q "no C++ source found" "$work/out" || fail "$check: $(cat "$work/out")"
    done
    echo "no_sources: both checks fail"
    exit 0
    ;;
*) fail "no case $case_name" ;;
esac

cd "$tree" || exit 1
found=$("${runner[@]}" bash "$work/listing.sh" 2>&1) || fail "the listing failed: $found"
[ "$found" = "$expected" ] ||
    fail "the tree lists other files than git does: $(diff <(echo "$expected") <(echo "$found"))"
found=$("${runner[@]}" bash -c 'source tools/tree.sh && tree_date' 2>&1) || fail "no date: $found"
[ "$found" = "$date" ] || fail "the date is $found, not $date"
found=$("${runner[@]}" bash -c 'source tools/tree.sh && tree_commit')
[ "$found" = "$commit" ] || fail "the commit is '$found', not '$commit'"
found=$("${runner[@]}" bash tools/format.sh --check 2>&1) || fail "format.sh --check: $found"
[ "$found" = "format: $count sources as .clang-format has them" ] || fail "format.sh: $found"
found=$("${runner[@]}" bash tools/i18n.sh check 2>&1) || fail "i18n.sh check: $found"
echo "$case_name: $count sources listed and checked, dated $date"
