# Shared by the end-to-end tests: a scratch folder, a private X server, waiting, and
# the window manager. Source it after `set -euo pipefail`, with the tools to check.
#   source desktop.sh TOOL...

for tool in "$@" Xvfb openbox xdotool xclip xprop; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# Waits up to 30 s for a command to succeed.
await() {
    for _ in $(seq 300); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    fail "timed out waiting for: $*"
}

# A private X server on a free display.
start_display() {
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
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
}

# A Wine server for this display: one that is already running (the test suite's, say)
# belongs to no display, and windows made through it would show nowhere.
start_wine_for_display() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
}
