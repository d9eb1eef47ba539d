#!/usr/bin/env bash
# Drives quarvane.exe under Wine in Xvfb as a person would: types a folder, presses
# Enter, closes the window with Alt+F4; checks the files on disk and the registry,
# then starts it again and reads the directory box back through the clipboard, and
# once more on a file named on its command line; closes it while it asks a question,
# and while a big run is going; runs twice in a row on a big folder.
#   windows_window_e2e.sh QUARVANE_EXE MAKE_PROGRAM_FILE [SCREENSHOT.png]
set -euo pipefail
exe=$1
make_file=$2
screenshot=${3:-}

source "$(dirname "$0")/desktop.sh" wine wineserver winepath wmctrl

start_display
start_wine_for_display
key='HKCU\Software\Quarvane\Quarvane\Defaults'
# --help and --version into a file (as a shell's redirection gives it) open no window.
for option in --version --help; do
    wine "$exe" "$option" >"$work/answer.txt" 2>>"$work/quarvane.log"
    case $option in
    --version) grep -q '^quarvane (Quarvane) [0-9]' "$work/answer.txt" ;;
    --help) grep -q '^Usage: quarvane \[PATH\]' "$work/answer.txt" ;;
    esac || fail "quarvane.exe $option wrote: $(cat "$work/answer.txt")"
done
wine reg delete 'HKCU\Software\Quarvane' /f >/dev/null 2>&1 || true

calc="$work/calc files"
mkdir -p "$calc"
"$make_file" "$calc/GAME.8XP" --bad-header --bad-checksum
"$make_file" "$calc/SOUND.8xp"
cp "$calc/SOUND.8xp" "$work/sound.8xp"
folder="$(winepath -w "$calc")\\"

start_window() {
    wine "$exe" "$@" >>"$work/quarvane.log" 2>&1 &
    app=$!
    pids+=($app)
    window=$(xdotool search --sync --onlyvisible --name '^TI83\+ Quarvane$' | head -n1)
}
# Starts the window and presses Enter in it, once it was clicked (see below).
start_run() {
    start_window
    xdotool windowactivate --sync "$window"
    await_active "$window"
    xdotool mousemove --window "$window" 150 150 click 1
    xdotool key Return
}
# Wine passes a window manager's close on to a window only once it was clicked, as it
# does keys: a window closed right after its start ignored Alt+F4 otherwise.
close_window() {
    xdotool windowactivate --sync "$window"
    await_active "$window"
    xdotool mousemove --window "$window" 150 150 click 1
    xdotool key alt+F4
    await_exit "$app" || fail "the window did not close on Alt+F4"
}

start_window
start_window_manager "$window"
xdotool windowactivate --sync "$window"
await_active "$window"

# Wine takes keys once the window was clicked: a click in the log, then the access
# key of "Directory:" takes the focus to the directory box.
xdotool mousemove --window "$window" 150 150 click 1
xdotool key alt+d ctrl+a
xdotool type --delay 10 "$folder"
xdotool key Return       # the default button, "Fix Programs"
repaired() { [ "$(od -An -tx1 -j75 -N1 "$calc/GAME.8XP" | tr -d ' ')" = 6d ]; }
await repaired
cmp -s "$calc/SOUND.8xp" "$work/sound.8xp" || fail "a sound file was changed"
if [ -n "$screenshot" ]; then
    import -window "$window" -frame "$screenshot" 2>/dev/null || true
fi
close_window

stored=$(wine reg query "$key" /v Directory | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p')
[ "$stored" = "$folder" ] || fail "registry holds '$stored', not '$folder'"
wine reg query "$key" /v Confirm | grep -q 'REG_SZ[[:space:]]*0' || fail "Confirm not stored"

start_window
shown=$(directory_box "$window" 'calc files')
[ "$shown" = "$folder" ] || fail "second start shows '$shown'"
close_window

# Started on a file, as a file dropped on quarvane.exe in Explorer: the box shows its
# folder, which a close keeps.
wine reg add "$key" /v Directory /d 'C:\elsewhere\' /f >/dev/null 2>&1
start_window "$(winepath -w "$calc/SOUND.8xp")"
close_window
stored=$(wine reg query "$key" /v Directory | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p')
[ "$stored" = "$folder" ] || fail "started on a file, the registry holds '$stored'"
# Started on a file of a folder whose name ends in a dot, beside its twin, as "Open
# with" names it: the box shows that folder, never the twin.
mkdir -p "$work/tree/sub." "$work/tree/sub"
"$make_file" "$work/tree/sub./X.8xp"
dotted="$(winepath -w "$work/tree")\\sub.\\"
start_window "${dotted}X.8xp"
close_window
stored=$(wine reg query "$key" /v Directory | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p')
[ "$stored" = "$dotted" ] || fail "started in sub., the registry holds '$stored'"
wine reg add "$key" /v Directory /d "$folder" /f >/dev/null 2>&1

# A close while the run asks its question, as the title bar's close button or the
# taskbar asks it of the window: the question is answered Cancel, nothing is written,
# and the window closes.
"$make_file" "$calc/ASKED.8xp" --bad-checksum
cp "$calc/ASKED.8xp" "$work/asked.8xp"
wine reg add "$key" /v Confirm /d 1 /f >/dev/null 2>&1
start_run
xdotool search --sync --onlyvisible --name '^Quarvane$' >/dev/null
wmctrl -i -c "$window"
await_exit "$app" || fail "a close during the question was lost"
cmp -s "$calc/ASKED.8xp" "$work/asked.8xp" || fail "the asked file was written"
wine reg add "$key" /v Confirm /d 0 /f >/dev/null 2>&1

# A close while a big run is going: the run stops before its next file and the window
# closes; every file is as it was or wholly repaired, and the settings are stored.
many="$work/many"
make_many "$many" 6000 "$make_file"
many_folder="$(winepath -w "$many")\\"
wine reg add "$key" /v Directory /d "$many_folder" /f >/dev/null 2>&1
wine reg add "$key" /v Verbose /d 1 /f >/dev/null 2>&1
start_run
await sh -c "cmp -s '$many/M00000.8xp' '$work/many-sound.8xp'"
close_window
repaired=$(all_whole "$many") || fail "a file was left half written"
echo "closed during a run after $repaired of 6000 files"
stored=$(wine reg query "$key" /v Directory | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p')
[ "$stored" = "$many_folder" ] || fail "closed during a run, the registry holds '$stored'"
# Two verbose runs of 2,000 files in a row: Enter again empties the first run's log
# (about 14,000 lines) and starts the second, which the window then shows to its
# last line; then the window closes on Alt+F4 and keeps its settings.
twice="$work/twice"
make_many "$twice" 2000 "$make_file"
twice_folder="$(winepath -w "$twice")\\"
wine reg add "$key" /v Directory /d "$twice_folder" /f >/dev/null 2>&1
watch="$(dirname "$exe")/../../tests/support/log_watch.exe"
start_run
wine "$watch" 'TI83+ Quarvane' 'Finished.' >"$work/first" 2>/dev/null ||
    fail "the first run's log did not end"
[ "$(all_whole "$twice")" = 2000 ] || fail "the first run did not repair every file"
wine "$watch" 'TI83+ Quarvane' 'Finished.' --cleared >"$work/second" 2>/dev/null &
watcher=$!
pids+=($watcher)
await grep -q ready "$work/second"
xdotool key Return
await sh -c "[ \$(grep -cv ready '$work/second') -ge 1 ]"
wait "$watcher" || fail "the second run's log did not end"
close_window
stored=$(wine reg query "$key" /v Directory | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p')
[ "$stored" = "$twice_folder" ] || fail "after two runs, the registry holds '$stored'"
echo "windows window end to end: passed"
