#!/usr/bin/env bash
# The shell completions quarvane-cli's build makes: bash's through bash-completion's
# own functions, as bash calls them on a TAB (the words split at "=" as bash splits
# them), in a folder of its own; zsh's in an interactive zsh, as a TAB completes; fish's
# through fish's own "complete -C", which gives what a TAB offers.
#   completion_test.sh BASH_COMPLETION ZSH_COMPLETION FISH_COMPLETION
set -uo pipefail
bash_file=$1
zsh_file=$2
fish_file=$3
[ -r /usr/share/bash-completion/bash_completion ] || { echo "SKIP: bash-completion is not installed"; exit 77; }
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
expect "--check --confirm --dry-run --files0-from= --help --json --list --recursive --verbose --version -c -h -l -n -r -v" quarvane-cli -
expect "--check" quarvane-cli calc --ch
expect "list.txt lists" quarvane-cli --files0-from = li
expect "list.txt lists" quarvane-cli --files0-from li
expect "calc calc.8xp" quarvane-cli -v ca
[ "$(complete -p quarvane-cli)" = "complete -F _quarvane_cli quarvane-cli" ] ||
    { echo "FAIL: not registered: $(complete -p quarvane-cli)"; failed=1; }

# zsh's: an interactive zsh on a pseudo-terminal (zpty) with the completion's folder
# first in its fpath types the words and a TAB, then prints the line's words.
cat >"$work/complete.zsh" <<'ZSH'
zmodload zsh/zpty
folder=$1
shift
zpty z 'zsh -f -i'
zpty -w z "PS1='> '; fpath=($folder \$fpath); autoload -Uz compinit; compinit -u -D; print -r -- READY"
zpty -r -m z out '*READY*'
zpty -w -n z "$*"$'\t'$'\x01''print -rl -- BEGIN '
zpty -w -n z $'\x05'' END'$'\n'
zpty -r -m z out $'*BEGIN\r\n*\r\nEND*'
print -r -- "${${out##*BEGIN$'\r\n'}%%$'\r\n'END*}" | tr -d '\r'
zpty -d z
ZSH
zsh_expect() {
    local want=$1 got
    shift
    got=$(HOME=$work timeout 60 zsh -f "$work/complete.zsh" "$(dirname "$zsh_file")" "$@" | paste -sd' ')
    [ "$got" = "$want" ] || { echo "FAIL: zsh completes '$*' as '$got', not '$want'"; failed=1; }
}
if command -v zsh >/dev/null; then
    head -1 "$zsh_file" | grep -qx '#compdef quarvane-cli' || { echo "FAIL: no #compdef"; failed=1; }
    zsh_expect "quarvane-cli --check" quarvane-cli --ch
    zsh_expect "quarvane-cli --dry-run" quarvane-cli --dr
    zsh_expect "quarvane-cli -v --recursive" quarvane-cli -v --rec
fi
# fish's: the words offered, without the descriptions after their tabs.
fish_expect() {
    local want=$1 got
    shift
    got=$(HOME=$work fish --no-config -c "source '$fish_file'; complete -C '$*'" | cut -f1 |
        sort | paste -sd' ')
    [ "$got" = "$want" ] || { echo "FAIL: fish completes '$*' as '$got', not '$want'"; failed=1; }
}
if command -v fish >/dev/null; then
    fish_expect "--check" quarvane-cli --ch
    fish_expect "--dry-run" quarvane-cli --dr
    fish_expect "--check --confirm" quarvane-cli --c
    fish_expect "--check --confirm --dry-run --files0-from --help --json --list --recursive --verbose --version -c -h -l -n -r -v" quarvane-cli -
    fish_expect "list.txt lists/" quarvane-cli --files0-from li
    fish_expect "--files0-from=list.txt --files0-from=lists/" quarvane-cli --files0-from=li
    fish_expect "calc.8xp calc/" quarvane-cli -v ca
    # An alias is described as the option it names.
    [ "$(HOME=$work fish --no-config -c "source '$fish_file'; complete -C 'quarvane-cli --dry'")" = \
        "$(printf -- '--dry-run\tExamine and log, but write nothing.')" ] ||
        { echo "FAIL: fish describes --dry-run otherwise"; failed=1; }
fi
[ $failed = 0 ] && echo "completions: passed"
exit $failed
