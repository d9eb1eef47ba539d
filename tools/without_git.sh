#!/usr/bin/env bash
# Runs a command as on a machine without git: PATH becomes one folder of links to every
# program PATH finds but git and its helpers.
#   bash tools/without_git.sh COMMAND...
set -euo pipefail
links=$(mktemp -d)
trap 'rm -rf "$links"' EXIT
IFS=: read -ra folders <<<"$PATH"
for folder in "${folders[@]}"; do
    for program in "$folder"/*; do
        name=${program##*/}
        [[ $name == git || $name == git-* ]] && continue
        if [ -x "$program" ] && [ ! -e "$links/$name" ]; then
            ln -s "$program" "$links/$name"
        fi
    done
done
status=0
PATH=$links "$@" || status=$?
exit $status
