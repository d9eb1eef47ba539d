#!/usr/bin/env bash
# quarvane-cli.exe on a console under Wine (Wine gives a console only on a terminal:
# `script` makes one): a batch file shows the console's code page, runs the program on
# a folder holding a name that is not ASCII, and shows the code page again. The name
# must show right, and the code page must be as it was. Then into a pipe closed at its
# other end.
#   windows_console_e2e.sh QUARVANE_CLI_EXE MAKE_PROGRAM_FILE
set -euo pipefail
cli=$1
make_file=$2
source "$(dirname "$0")/desktop.sh" wine wineserver winepath script

calc="$work/calc Größe"
mkdir -p "$calc"
"$make_file" "$calc/Éclair.8xp" --bad-checksum
cp "$cli" "$work/quarvane-cli.exe"
start_wine_for_display
# A Windows name from winepath, checked: when Wine cannot start winepath it prints why
# on standard output, which must never pass for a name.
windows_name() {
    local name
    name=$(winepath -w "$1") || fail "winepath could not name $1: $name"
    printf '%s\n' "$name"
}
exe=$(windows_name "$work/quarvane-cli.exe")
folder=$(windows_name "$work")
# The batch file is read in the console's code page: it names the folder by a pattern.
# Then a quoted folder with its trailing backslash, and an option after it, as
# Explorer's "Copy as path" and tab completion give them.
printf '@echo off\r\nchcp\r\ncd /d "%s\\calc Gr*"\r\n"%s" --check .\\\r\nchcp\r\n' \
    "$folder" "$exe" >"$work/run.bat"
printf '"%s" --check "%s\\" -r\r\necho status %%ERRORLEVEL%%\r\n' "$exe" "$folder" \
    >>"$work/run.bat"
batch=$(windows_name "$work/run.bat")
# A console as wide as any line, so that no line wraps whatever the folder's length.
script -qc "stty cols 1000 rows 50; wine cmd /c '$batch'" /dev/null </dev/null 2>&1 | tr -d '\r' |
    sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' >"$work/console.txt"
pages=$(grep -c '^Active code page: ' "$work/console.txt" || true)
[ "$pages" = 2 ] || fail "no code page shown: $(cat "$work/console.txt")"
[ "$(grep '^Active code page: ' "$work/console.txt" | sort -u | wc -l)" = 1 ] ||
    fail "the code page changed: $(cat "$work/console.txt")"
grep -q 'calc Größe\\Éclair.8xp has an invalid checksum!$' "$work/console.txt" ||
    fail "the name did not show right: $(cat "$work/console.txt")"
grep -qxF "Processing files: $folder\\*.8xp" "$work/console.txt" ||
    fail "the quoted folder with its backslash was not taken: $(cat "$work/console.txt")"
[ "$(grep -c 'Éclair.8xp has an invalid checksum!$' "$work/console.txt")" = 2 ] ||
    fail "-r after the quoted folder was not an option: $(cat "$work/console.txt")"
grep -qx 'status 1' "$work/console.txt" || fail "status: $(cat "$work/console.txt")"
# A reader that has gone before the first line (a pipe whose other end was opened and
# is closed before the program starts): Windows has no SIGPIPE, so the program ends
# quietly, status 2.
mkfifo "$work/pipe"
(exec 3<"$work/pipe") &
exec 4>"$work/pipe"
wait $!
status=0
wine "$work/quarvane-cli.exe" --check -v "$folder\\${calc##*/}" >&4 2>"$work/pipe.err" ||
    status=$?
exec 4>&-
[ "$status" = 2 ] || fail "a closed pipe gave status $status: $(cat "$work/pipe.err")"
! grep -q 'quarvane-cli' "$work/pipe.err" || fail "a closed pipe was not quiet: $(cat "$work/pipe.err")"
echo "windows console end to end: passed"
