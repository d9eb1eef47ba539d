#!/usr/bin/env bash
# The Qt window answers --help and --version on standard output before it makes its
# application object: with no display at all it neither opens nor aborts; asked to
# open with no display to reach, it says so and ends.
#   window_help.sh QUARVANE
set -uo pipefail
quarvane=$1
fail() { echo "FAIL: $*"; exit 1; }
for option in --version --help; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE LC_ALL=C.UTF-8 \
        "$quarvane" "$option" 2>&1)
    status=$?
    [ $status = 0 ] || fail "$option: status $status: $out"
    case $option in
    --version) [[ $out == "quarvane (Quarvane) "*"Copyright"* ]] || fail "$option: $out" ;;
    --help) [[ $out == "Usage: quarvane [PATH]"*"Quarvane repairs"*"Reporting problems"* ]] || fail "$option: $out" ;;
    esac
done
# Without a display to reach (none named, or one that is not there), the window says
# so in one line and ends with status 2, not with Qt's abort.
for display in "" ":97"; do
    out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE LC_ALL=C.UTF-8 \
        DISPLAY="$display" "$quarvane" 2>&1 </dev/null)
    status=$?
    [ $status = 2 ] || fail "display '$display': status $status: $out"
    [ "$out" = "quarvane: no display: set DISPLAY or WAYLAND_DISPLAY, or use quarvane-cli" ] ||
        fail "display '$display': $out"
done
echo "window help and version: passed"
