#!/usr/bin/env bash
# Starts the real Quarvane window under Xvfb and a window manager, on a private session
# bus with the AT-SPI bus behind it, as a screen reader's desktop has them, opens it on a folder, runs it
# and reads the log and the Browse dialog back through AT-SPI (read_log_atspi.py).
#   accessibility_e2e.sh QUARVANE MAKE_PROGRAM_FILE
set -euo pipefail
quarvane=$1
make_file=$2

source "$(dirname "$0")/desktop.sh" dbus-daemon /usr/bin/python3
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "SKIP: no pyatspi"; exit 77; }
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: no at-spi2-core"; exit 77; }

unset QT_QPA_PLATFORM
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime HOME=$work
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
start_display

calc="$work/calc"
mkdir -p "$calc"
"$make_file" "$calc/GAME.8XP" --bad-checksum
"$make_file" "$calc/SOUND.8xp"
printf '%s\n' "Processing files: $calc/*.8xp" "File $calc/GAME.8XP has an invalid checksum!" \
    "File has been corrected." "Finished." | head -c -1 >"$work/expected.txt"

# A private session bus; the AT-SPI bus is started from it when Qt asks for it.
dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
    3>"$work/bus.address" 4>"$work/bus.pid" >/dev/null 2>&1 </dev/null
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")
pids+=("$(head -n1 "$work/bus.pid")")

"$quarvane" "$calc/" >"$work/quarvane.log" 2>&1 &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name '^TI83\+ Quarvane$' | head -n1)
start_window_manager "$window"
xdotool windowactivate --sync "$window"
await_active "$window"
/usr/bin/python3 "$(dirname "$0")/read_log_atspi.py" "$work/expected.txt" "$calc"
