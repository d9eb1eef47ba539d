#!/usr/bin/env bash
# The Windows window's speed, wakefulness and memory under Wine, beside the Windows
# console program under the same Wine. For each count of files: makes the program
# files (a third faulty), times quarvane-cli.exe -v over them, then starts
# quarvane.exe on them under Xvfb and openbox with Verbose set and presses Enter:
# times the last repair while pinging the window every 50 ms (until 3 s after it), and
# the log's last line ("Finished.", read by the Windows build's log_watch.exe). Then a
# second run over the same (now sound) files with the first run's log in the window:
# how soon after Enter the log was emptied, its last line, and the pings meanwhile;
# last the window's peak memory (the resident high-water mark of its process).
#   bench/windows_window_bench.sh QUARVANE_EXE QUARVANE_CLI_EXE MAKE_PROGRAM_FILE [FILES...]
# FILES defaults to 4000 12000 30000.
set -euo pipefail
exe=$1
cli=$2
make_file=$3
shift 3
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(4000 12000 30000)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/probe_run.sh"
source "$here/../tests/e2e/desktop.sh" wine wineserver winepath /usr/bin/python3
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "needs python3-xlib"; exit 1; }
watch="$(dirname "$exe")/../../tests/support/log_watch.exe"

calc=$work/calc
"$make_file" "$work/sound.8xp" --size=8000
"$make_file" "$work/faulty.8xp" --size=16000 --bad-checksum
fill() {
    rm -rf "$calc"
    mkdir -p "$calc"
    /usr/bin/python3 - "$work" "$1" <<'PY'
import shutil, sys
work, files = sys.argv[1], int(sys.argv[2])
for i in range(files):
    shutil.copyfile(f"{work}/{'faulty' if i % 3 == 0 else 'sound'}.8xp", f"{work}/calc/P{i:06d}.8xp")
PY
}
# The Linux process that runs the Windows program NAME in this prefix.
process_of() {
    local pid
    for pid in $(pgrep -f "$1"); do
        if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
            echo "$pid"
            return 0
        fi
    done
    return 1
}

start_display
start_wine_for_display
folder="$(winepath -w "$calc")\\"
key='HKCU\Software\Quarvane\Quarvane\Defaults'
wine reg add "$key" /v Directory /d "$folder" /f >/dev/null 2>&1
wine reg add "$key" /v Verbose /d 1 /f >/dev/null 2>&1
wine reg add "$key" /v Confirm /d 0 /f >/dev/null 2>&1
manager=false

for files in "${counts[@]}"; do
    last=P$(printf '%06d' $(((files - 1) / 3 * 3))).8xp
    fill "$files"
    started=$(date +%s%N)
    wine "$cli" -v "$folder" >/dev/null 2>&1
    echo "$files files: quarvane-cli.exe -v $((($(date +%s%N) - started) / 1000000)) ms"

    fill "$files"
    rm -f "$work/stop"
    wine "$exe" >>"${QUARVANE_BENCH_LOG:-$work/quarvane.log}" 2>&1 &
    app=$!
    pids+=($app)
    window=$(xdotool search --sync --onlyvisible --name '^TI83\+ Quarvane$' | head -n1)
    if ! $manager; then
        start_window_manager "$window"
        manager=true
    fi
    xdotool windowactivate --sync "$window"
    await_active "$window"
    xdotool mousemove --window "$window" 150 150 click 1
    wine "$watch" 'TI83+ Quarvane' 'Finished.' >"$work/last-line" 2>/dev/null &
    watcher=$!
    probe_run "$window" "$calc/$last" "$work/faulty.8xp" "$files files: quarvane.exe, Verbose"
    wait "$watcher" || { echo "the log's last line was not seen"; exit 1; }
    echo "$files files: quarvane.exe, Verbose, the log's last line after $(($(tr -d '\r' <"$work/last-line") - entered)) ms"

    # The second run, with the first run's log in the window.
    wine "$watch" 'TI83+ Quarvane' 'Finished.' --cleared >"$work/second" 2>/dev/null &
    watcher=$!
    await grep -q ready "$work/second"
    rm -f "$work/stop"
    /usr/bin/python3 "$here/ping_probe.py" "$window" "$work/stop" >"$work/pings" &
    probe=$!
    entered=$(($(date +%s%N) / 1000000))
    xdotool key Return
    wait "$watcher" || { echo "the second run's log was not seen"; exit 1; }
    sleep 1
    touch "$work/stop"
    wait "$probe"
    times=($(tr -d '\r' <"$work/second" | grep -v ready))
    echo "$files files: the second run, the log emptied after $((times[0] - entered)) ms," \
        "its last line after $((times[1] - entered)) ms; $(cat "$work/pings")"
    peak=$(sed -n 's/^VmHWM:[[:space:]]*//p' "/proc/$(process_of quarvane.exe)/status")
    echo "$files files: quarvane.exe, peak memory $peak"
    xdotool windowactivate --sync "$window"
    xdotool key alt+F4
    await_exit "$app" || { echo "the window did not close"; exit 1; }
done
