#!/usr/bin/env bash
# The Windows window's speed and wakefulness under Wine, beside the Windows console
# program under the same Wine: makes FILES program files (a third faulty), times
# quarvane-cli.exe -v over them, then starts quarvane.exe on them under Xvfb and
# openbox with Verbose set, presses Enter, and times the last repair while pinging
# the window every 50 ms (until 3 s after it), and the log's last line ("Finished.",
# read by the Windows build's log_watch.exe).
#   bench/windows_window_bench.sh QUARVANE_EXE QUARVANE_CLI_EXE MAKE_PROGRAM_FILE [FILES]
set -euo pipefail
exe=$1
cli=$2
make_file=$3
files=${4:-4000}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/probe_run.sh"
source "$here/../tests/e2e/desktop.sh" wine wineserver winepath /usr/bin/python3
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "needs python3-xlib"; exit 1; }

calc=$work/calc
mkdir -p "$calc"
"$make_file" "$work/sound.8xp" --size=8000
"$make_file" "$work/faulty.8xp" --size=16000 --bad-checksum
fill() {
    /usr/bin/python3 - "$work" "$files" <<'PY'
import shutil, sys
work, files = sys.argv[1], int(sys.argv[2])
for i in range(files):
    shutil.copyfile(f"{work}/{'faulty' if i % 3 == 0 else 'sound'}.8xp", f"{work}/calc/P{i:06d}.8xp")
PY
}
last=P$(printf '%06d' $(((files - 1) / 3 * 3))).8xp
start_display
start_wine_for_display
folder="$(winepath -w "$calc")\\"

fill
started=$(date +%s%N)
wine "$cli" -v "$folder" >/dev/null 2>&1
echo "$files files: quarvane-cli.exe -v $(( ($(date +%s%N) - started) / 1000000 )) ms"

fill
key='HKCU\Software\Quarvane\Quarvane\Defaults'
wine reg add "$key" /v Directory /d "$folder" /f >/dev/null 2>&1
wine reg add "$key" /v Verbose /d 1 /f >/dev/null 2>&1
wine reg add "$key" /v Confirm /d 0 /f >/dev/null 2>&1
wine "$exe" >"$work/quarvane.log" 2>&1 &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name '^TI83\+ Quarvane$' | head -n1)
start_window_manager "$window"
xdotool windowactivate --sync "$window"
await_active "$window"
xdotool mousemove --window "$window" 150 150 click 1
watch="$(dirname "$exe")/../../tests/support/log_watch.exe"
wine "$watch" 'TI83+ Quarvane' 'Finished.' >"$work/last-line" 2>/dev/null &
watcher=$!
probe_run "$window" "$calc/$last" "$work/faulty.8xp" "$files files: quarvane.exe, Verbose"
wait "$watcher" || { echo "the log's last line was not seen"; exit 1; }
echo "$files files: quarvane.exe, Verbose, the log's last line after $(($(tr -d '\r' <"$work/last-line") - entered)) ms"
