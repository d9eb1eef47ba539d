#!/usr/bin/env bash
# Makes the release tarball quarvane-VERSION.tar.gz from the commit checked out: every
# file git tracks, under quarvane-VERSION/, and .source-stamp, which names the commit
# and its date so that a build from the tarball dates its packages as a clone does
# (tools/tree.sh). The same commit gives the same bytes. Changes not committed are
# not in it.
#   bash tools/dist.sh [FOLDER]    writes it into FOLDER (build-dist/ by default) and
#                                  prints its path
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/tree.sh
tree_in_repository || { echo "dist.sh: needs the project's git repository and git" >&2; exit 1; }
folder=${1:-build-dist}
name=quarvane-$(tree_version)
mkdir -p "$folder"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
commit=$(git rev-parse HEAD)
printf 'commit %s\ndate %s\n' "$commit" "$(git log -1 --format=%ct "$commit")" >"$scratch/$tree_stamp"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "dist.sh: changes not committed are left out: the tarball is of $commit" >&2
# 644 and 755, whatever tar.umask says (git's own default gives 664).
git -c tar.umask=022 archive --format=tar.gz --prefix="$name/" --add-file="$scratch/$tree_stamp" \
    -o "$folder/$name.tar.gz" "$commit"
echo "$folder/$name.tar.gz"
