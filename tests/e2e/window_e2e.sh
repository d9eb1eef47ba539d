#!/usr/bin/env bash
# Drives the real Quarvane window under Xvfb with a window manager, as a person would:
# types a folder, ticks "Confirm Changes", presses Enter, answers the question, starts
# a second run with Alt+F, copies the log, picks a file with Browse by the keyboard,
# and closes the window with Alt+F4, with a close request during a question and a
# run, and with a stop signal. Then checks the files on disk and the settings file.
#   window_e2e.sh QUARVANE MAKE_PROGRAM_FILE [SCREENSHOT.png]
set -euo pipefail
quarvane=$1
make_file=$2
screenshot=${3:-}

source "$(dirname "$0")/desktop.sh" wmctrl

unset QT_QPA_PLATFORM
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime HOME=$work
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
start_display

# Starts the window (with ARGS, if any) and sets app and window.
start_window() {
    "$quarvane" "$@" >>"$work/quarvane.log" 2>&1 &
    app=$!
    pids+=($app)
    window=$(xdotool search --sync --onlyvisible --name '^TI83\+ Quarvane$' | head -n1)
}

calc="$work/My Calc"
mkdir -p "$calc"
"$make_file" "$calc/GAME.8XP" --bad-header --bad-checksum
"$make_file" "$calc/SOUND.8xp"
cp "$calc/SOUND.8xp" "$work/sound.8xp"

start_window
start_window_manager "$window"
xdotool windowactivate --sync "$window"
await_active "$window"

# Focus starts in the log; Tab moves to the directory box.
xdotool key Tab ctrl+a
xdotool type --delay 10 "$calc/"
xdotool key Tab Tab Tab space   # to "Confirm Changes", ticked
xdotool key Return              # Enter presses the default button, "Fix Programs"

question=$(xdotool search --sync --onlyvisible --name '^Quarvane$' | head -n1)
xdotool windowactivate --sync "$question"
xdotool key Return              # Yes is the default answer
await sh -c "! xdotool search --onlyvisible --name '^Quarvane\$'"
cmp -s "$calc/SOUND.8xp" "$work/sound.8xp" || fail "a sound file was changed"
cmp -s "$calc/GAME.8XP" "$work/sound.8xp" && fail "unexpected bytes"
"$make_file" "$work/expected.8xp"
# The repaired file is the sound image with its header byte and checksum fixed; the
# sound image holds 0xBB 0x6D 0xC9, the faulty one 0xBB 0x06 0xAF 0x30 0xC9.
[ "$(od -An -tx1 -j75 -N1 "$calc/GAME.8XP" | tr -d ' ')" = 6d ] || fail "header not repaired"

# Alt+F starts a second run; a new faulty file is asked about, and Escape cancels the
# run: SOUND.8xp, after it, is not checked.
"$make_file" "$calc/LATER.8xp" --bad-checksum
cp "$calc/LATER.8xp" "$work/later.8xp"
xdotool windowactivate --sync "$window"
xdotool key alt+f
question=$(xdotool search --sync --onlyvisible --name '^Quarvane$' | head -n1)
xdotool windowactivate --sync "$question"
xdotool key Escape
await sh -c "! xdotool search --onlyvisible --name '^Quarvane\$'"
cmp -s "$calc/LATER.8xp" "$work/later.8xp" || fail "a declined file was written"

# The log can be selected and copied, though not edited.
xdotool windowactivate --sync "$window"
xdotool key Tab Tab ctrl+a ctrl+c
await sh -c "xclip -o -selection clipboard | grep -q 'Stopped:'"
copied=$(xclip -o -selection clipboard)
expected_log="Processing files: $calc/*.8xp
File $calc/LATER.8xp has an invalid checksum!
Stopped: 1 file was not checked."
[ "$copied" = "$expected_log" ] || fail "log was: $copied"
# The selection is offered as the X11 primary selection too.
[ "$(xclip -o -selection primary)" = "$expected_log" ] || fail "primary: $(xclip -o -selection primary)"
xdotool type --delay 10 "typed"
xdotool key ctrl+a ctrl+c
await sh -c "xclip -o -selection clipboard | grep -q 'Stopped:'"
[ "$(xclip -o -selection clipboard)" = "$expected_log" ] || fail "the log took typed text"

if [ -n "$screenshot" ]; then
    import -window "$window" -frame "$screenshot" 2>/dev/null || true
fi

xdotool key alt+F4
await_exit "$app" || fail "the window did not close on Alt+F4"

conf="$XDG_CONFIG_HOME/Quarvane/Quarvane.conf"
[ -f "$conf" ] || fail "no settings file at $conf"
grep -qxF "Directory=$calc/" "$conf" || fail "settings: $(cat "$conf")"
grep -qx "Confirm=1" "$conf" || fail "settings: $(cat "$conf")"
grep -qx "Verbose=0" "$conf" || fail "settings: $(cat "$conf")"
# A close request that comes while a question is open is kept: once the question is
# answered and the run is over, the window closes, storing its settings.
"$make_file" "$calc/AGAIN.8xp" --bad-checksum
sed -i 's|^Directory=.*|Directory='"$calc"'/|; s|^Confirm=.*|Confirm=1|' "$conf"
start_window
xdotool windowactivate --sync "$window"
await_active "$window"
xdotool key Return
question=$(xdotool search --sync --onlyvisible --name '^Quarvane$' | head -n1)
wmctrl -i -c "$window"          # the window manager asks the window to close
# Every question of the run (LATER.8xp, still faulty, and AGAIN.8xp) is declined.
for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || break
    if question=$(xdotool search --onlyvisible --name '^Quarvane$' | head -n1) &&
        [ -n "$question" ]; then
        xdotool windowactivate --sync "$question" key Escape
    fi
    sleep 0.1
done
kill -0 "$app" 2>/dev/null && fail "a close during the question was lost"

# Started on a file, as the desktop's "Open with" does: the box shows its folder, which
# a close keeps.
sed -i 's|^Directory=.*|Directory=/elsewhere/|' "$conf"
start_window "$calc/SOUND.8xp"
xdotool windowactivate --sync "$window"
xdotool key alt+F4
await_exit "$app" || fail "the window started on a file did not close"
grep -qxF "Directory=$calc/" "$conf" || fail "started on a file: $(cat "$conf")"

# Browse by the keyboard alone: the dialog opens on the folder the box's text is in
# (it names a folder that is gone), a folder typed into its name box is shown, a file
# typed then is chosen.
sed -i "s|^Directory=.*|Directory=$work/gone/|" "$conf"
start_window
xdotool windowactivate --sync "$window"
await_active "$window"
xdotool key alt+b
dialog=$(xdotool search --sync --onlyvisible --name '^Choose a Program File$' | head -n1)
await_active "$dialog"
xdotool key alt+n
xdotool type --delay 10 "My Calc"
xdotool key Return
xdotool type --delay 10 "SOUND.8xp"
xdotool key Return
await sh -c "! xdotool search --onlyvisible --name '^Choose a Program File\$'"
xdotool key alt+F4
await_exit "$app" || fail "the window did not close after Browse"
grep -qxF "Directory=$calc/" "$conf" || fail "Browse by the keyboard: $(cat "$conf")"

# Started on a folder whose name is not UTF-8, the window repairs that folder's file
# and nothing of its parent's.
odd="$work/odd/bad"$'\xff'
mkdir -p "$odd"
"$make_file" "$odd/IN.8xp" --bad-checksum
"$make_file" "$work/odd/OUT.8xp" --bad-checksum
cp "$work/odd/OUT.8xp" "$work/out.8xp"
sed -i 's|^Confirm=.*|Confirm=0|' "$conf"
start_window "$odd"
xdotool windowactivate --sync "$window"
await_active "$window"
xdotool key Return
await sh -c "! cmp -s '$odd/IN.8xp' '$work/out.8xp'"
xdotool key alt+F4
await_exit "$app" || fail "the window started on an odd name did not close"
cmp -s "$work/odd/OUT.8xp" "$work/out.8xp" || fail "the parent folder's file was written"

# A close while a big run is going: the window stops the run before its next file and
# closes; every file is as it was or wholly repaired, and the settings are stored.
many="$work/many"
make_many "$many" 30000 "$make_file"
sed -i 's|^Directory=.*|Directory='"$many"'/|; s|^Confirm=.*|Confirm=0|; s|^Verbose=.*|Verbose=1|' "$conf"
start_window
xdotool windowactivate --sync "$window"
await_active "$window"
xdotool key Return
await sh -c "cmp -s '$many/M00000.8xp' '$work/many-sound.8xp'"
wmctrl -i -c "$window"
await_exit "$app" || fail "a close during a run was lost"
repaired=$(all_whole "$many") || fail "a file was left half written"
echo "closed during a run after $repaired of 30000 files"
grep -qxF "Directory=$many/" "$conf" || fail "closed during a run: $(cat "$conf")"

# A stop signal is a close: during a big run the window stops before its next file,
# stores its settings (written over a change made meanwhile) and ends as the signal
# asks, which a shell shows as 143.
rm -rf "$many"
make_many "$many" 30000 "$make_file"
start_window
xdotool windowactivate --sync "$window"
await_active "$window"
xdotool key Return
await sh -c "cmp -s '$many/M00000.8xp' '$work/many-sound.8xp'"
sed -i 's|^Directory=.*|Directory=/elsewhere/|' "$conf"
kill -TERM "$app"
status=0
wait "$app" || status=$?
[ "$status" = 143 ] || fail "a stop signal during a run ended the window with status $status"
repaired=$(all_whole "$many") || fail "a file was left half written at a stop signal"
echo "stopped by a signal after $repaired of 30000 files"
grep -qxF "Directory=$many/" "$conf" || fail "stopped by a signal: $(cat "$conf")"
echo "window end to end: passed"
