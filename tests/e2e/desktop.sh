# Shared by the end-to-end tests: a scratch folder, a private X server, waiting, and
# the window manager. Source it after `set -euo pipefail`, with the tools to check.
#   source desktop.sh TOOL...

for tool in "$@" Xvfb openbox xdotool xclip xprop; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
display_pid=
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine.sh"
# The X server ends last, once every client of it is gone: a client that outlives it
# says "X connection ... broken".
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    wine_stop || exit 1
    if [ -n "$display_pid" ]; then
        kill "$display_pid" 2>/dev/null || true
        wait "$display_pid" 2>/dev/null || true
    fi
    rm -rf -- "$work" || { echo "cannot remove $work" >&2; exit 1; }
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# Waits up to 30 s for a command to succeed.
await() {
    for _ in $(seq 300); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    fail "timed out waiting for: $*"
}

# Waits up to 30 s for process PID to end; fails if it does not.
await_exit() {
    for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    return 1
}

# Waits until WINDOW has the input focus, as the window manager reports it.
await_active() {
    await sh -c "[ \"\$(xdotool getactivewindow)\" = $1 ]"
}

# The directory box of the Windows window, read through the clipboard once it holds
# TEXT: a click in the log, Tab to the box, Ctrl+C.
#   shown=$(directory_box WINDOW TEXT)
directory_box() {
    xdotool windowactivate --sync "$1"
    await_active "$1"
    xdotool mousemove --window "$1" 150 150 click 1
    xdotool key Tab ctrl+c
    await sh -c "xclip -o -selection clipboard | grep -qF '$2'"
    xclip -o -selection clipboard | tr -d '\r'
}

# A folder of COUNT faulty program files (checksum) for a run that takes a while, and
# a check that each is either as it was or wholly repaired, never half written.
#   make_many FOLDER COUNT MAKE_PROGRAM_FILE; all_whole FOLDER (prints how many repaired)
make_many() {
    "$3" "$work/many-faulty.8xp" --bad-checksum
    "$3" "$work/many-sound.8xp"
    mkdir -p "$1"
    /usr/bin/python3 - "$work/many-faulty.8xp" "$1" "$2" <<'PY'
import shutil, sys
for i in range(int(sys.argv[3])):
    shutil.copyfile(sys.argv[1], f"{sys.argv[2]}/M{i:05d}.8xp")
PY
}
all_whole() {
    /usr/bin/python3 - "$1" "$work/many-faulty.8xp" "$work/many-sound.8xp" <<'PY'
import pathlib, sys
faulty, sound = (pathlib.Path(p).read_bytes() for p in sys.argv[2:4])
repaired = 0
for file in sorted(pathlib.Path(sys.argv[1]).glob("M*.8xp")):
    data = file.read_bytes()
    if data == sound:
        repaired += 1
    elif data != faulty:
        sys.exit(f"{file} is neither as it was nor repaired")
print(repaired)
PY
}

# A private X server on a free display.
start_display() {
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    display_pid=$!
    await test -s "$work/display"
    export DISPLAY=:$(head -n1 "$work/display")
}

# The window manager starts once the window is up: it takes over the windows that
# exist when it starts, and then every window that opens after.
start_window_manager() {
    local window=$1
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    await sh -c "xprop -root _NET_CLIENT_LIST | grep -qi $(printf '0x%x' "$window")"
    # The manager publishes the active window once a window was activated; until then
    # `xdotool windowactivate --sync` complains that it cannot read it.
    xdotool windowactivate "$window"
    await_active "$window"
}

# A Wine prefix and server of this test's own, started on this display.
start_wine_for_display() {
    wine_start "$work/wine"
}
