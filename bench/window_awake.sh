#!/usr/bin/env bash
# Whether the Qt window stays awake through a big verbose run: makes FILES program
# files (a third faulty), starts the real window on them under Xvfb and openbox with
# Verbose ticked, presses Enter, pings the window every 50 ms from then until 3 s
# after the last faulty file is repaired (the log takes its last lines meanwhile), and
# prints the time to the last repair and the slowest answer.
#   bench/window_awake.sh QUARVANE MAKE_PROGRAM_FILE [FILES]   (default 60000)
set -euo pipefail
quarvane=$1
make_file=$2
files=${3:-60000}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/probe_run.sh"
source "$here/../tests/e2e/desktop.sh" /usr/bin/python3
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "needs python3-xlib"; exit 1; }

unset QT_QPA_PLATFORM
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime HOME=$work
mkdir -p "$XDG_CONFIG_HOME/Quarvane" && mkdir -m 700 "$XDG_RUNTIME_DIR"
calc=$work/calc
mkdir -p "$calc"
"$make_file" "$work/sound.8xp" --size=8000
"$make_file" "$work/faulty.8xp" --size=16000 --bad-checksum
/usr/bin/python3 - "$work" "$files" <<'PY'
import shutil, sys
work, files = sys.argv[1], int(sys.argv[2])
for i in range(files):
    shutil.copyfile(f"{work}/{'faulty' if i % 3 == 0 else 'sound'}.8xp", f"{work}/calc/P{i:06d}.8xp")
PY
last=P$(printf '%06d' $(( (files - 1) / 3 * 3 ))).8xp
printf '[Defaults]\nDirectory=%s/\nConfirm=0\nVerbose=1\n' "$calc" \
    >"$XDG_CONFIG_HOME/Quarvane/Quarvane.conf"
start_display
"$quarvane" >"$work/quarvane.log" 2>&1 &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name '^TI83\+ Quarvane$' | head -n1)
start_window_manager "$window"
xdotool windowactivate --sync "$window"
await_active "$window"
probe_run "$window" "$calc/$last" "$work/faulty.8xp" "$files files, verbose"
