#!/usr/bin/env bash
# Whether the Qt window stays awake while its Open dialog shows a big folder: makes
# FILES program files, starts the real window on them under Xvfb and openbox with
# Directory on that folder, presses Alt+B, pings the window every 50 ms from then until
# HOLD seconds after the dialog has appeared, closes the dialog with Escape, and prints
# the time the dialog took to appear and the slowest answer.
#   bench/browse_awake.sh QUARVANE MAKE_PROGRAM_FILE [FILES] [HOLD]   (100000, 10)
set -euo pipefail
quarvane=$1
make_file=$2
files=${3:-100000}
hold=${4:-10}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/desktop.sh" /usr/bin/python3
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "needs python3-xlib"; exit 1; }

unset QT_QPA_PLATFORM
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime HOME=$work
mkdir -p "$XDG_CONFIG_HOME/Quarvane" && mkdir -m 700 "$XDG_RUNTIME_DIR"
calc=$work/calc
mkdir -p "$calc"
"$make_file" "$work/sound.8xp" --size=800
/usr/bin/python3 - "$work" "$files" <<'PY'
import shutil, sys
work, files = sys.argv[1], int(sys.argv[2])
for i in range(files):
    shutil.copyfile(f"{work}/sound.8xp", f"{work}/calc/P{i:06d}.8xp")
PY
printf '[Defaults]\nDirectory=%s/\nConfirm=0\n' "$calc" >"$XDG_CONFIG_HOME/Quarvane/Quarvane.conf"
start_display
"$quarvane" >"$work/quarvane.log" 2>&1 &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name '^TI83\+ Quarvane$' | head -n1)
start_window_manager "$window"
xdotool windowactivate --sync "$window"
await_active "$window"
/usr/bin/python3 "$here/ping_probe.py" "$window" "$work/stop" &
probe=$!
started=$(date +%s%N)
xdotool key alt+b
await sh -c "[ \"\$(xdotool getactivewindow)\" != $window ]"
echo "$files files: the dialog after $((($(date +%s%N) - started) / 1000000)) ms"
sleep "$hold"
xdotool key Escape
await_active "$window"
touch "$work/stop"
wait "$probe"
