# Shared by the wakefulness benchmarks: presses Enter in WINDOW and pings it every
# 50 ms (ping_probe.py) until 3 s after the file LAST is no longer the same as FAULTY
# (the log takes its last lines meanwhile); prints the time to that repair, after LABEL.
# The time Enter was pressed is left in `entered`, in milliseconds since 1970.
#   probe_run WINDOW LAST FAULTY LABEL
probe_run() {
    local window=$1 last=$2 faulty=$3 label=$4 probe started
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/ping_probe.py" "$window" "$work/stop" &
    probe=$!
    started=$(date +%s%N)
    entered=$((started / 1000000))
    xdotool key Return
    until ! cmp -s "$last" "$faulty"; do sleep 0.01; done
    echo "$label, the last repair after $((($(date +%s%N) - started) / 1000000)) ms"
    sleep 3
    touch "$work/stop"
    wait "$probe"
}
