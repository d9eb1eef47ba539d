#!/usr/bin/env bash
# The shell completions quarvane-cli's build makes: bash's through bash-completion's
# own functions, as bash calls them on a TAB (the words split at "=" as bash splits
# them), in a folder of its own; zsh's read by zsh.
#   completion_test.sh BASH_COMPLETION ZSH_COMPLETION
set -uo pipefail
bash_file=$1
zsh_file=$2
[ -r /usr/share/bash-completion/bash_completion ] || { echo "no bash-completion"; exit 77; }
source /usr/share/bash-completion/bash_completion
source "$bash_file"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir calc lists && touch calc.8xp list.txt

failed=0
# compopt works only while bash completes for real; here it has nothing to change.
compopt() { :; }
# The words of a command line, the last one being completed: what COMPREPLY offers.
offered() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _quarvane_cli quarvane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}
expect() {
    local want=$1
    shift
    local got
    got=$(offered "$@")
    if [ "$got" != "$want" ]; then
        echo "FAIL: '$*' offers '$got', not '$want'"
        failed=1
    fi
}
expect "--check" quarvane-cli --ch
expect "--dry-run" quarvane-cli --dr
expect "--check --confirm" quarvane-cli --c
expect "--files0-from=" quarvane-cli --fi
expect "--check --confirm --dry-run --files0-from= --help --json --recursive --verbose --version -c -h -n -r -v" quarvane-cli -
expect "--check" quarvane-cli calc --ch
expect "list.txt lists" quarvane-cli --files0-from = li
expect "list.txt lists" quarvane-cli --files0-from li
expect "calc calc.8xp" quarvane-cli -v ca
[ "$(complete -p quarvane-cli)" = "complete -F _quarvane_cli quarvane-cli" ] ||
    { echo "FAIL: not registered: $(complete -p quarvane-cli)"; failed=1; }

if command -v zsh >/dev/null; then
    zsh -n "$zsh_file" || { echo "FAIL: zsh does not read $zsh_file"; failed=1; }
    head -1 "$zsh_file" | grep -qx '#compdef quarvane-cli' || { echo "FAIL: no #compdef"; failed=1; }
fi
[ $failed = 0 ] && echo "completions: passed"
exit $failed
