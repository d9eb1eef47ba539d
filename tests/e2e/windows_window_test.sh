#!/usr/bin/env bash
# Runs the Windows window's test program under Wine with a private X server: Wine
# makes no window without a display.
#   windows_window_test.sh WINDOWS_WINDOW_TEST_EXE [GOOGLETEST OPTIONS...]
set -euo pipefail
test_exe=$1
shift

source "$(dirname "$0")/desktop.sh" wine wineserver

start_display
start_wine_for_display
# Options that name a file take it as Windows names it.
options=()
for option in "$@"; do
    case $option in
    --gtest_output=xml:*) option="--gtest_output=xml:$(winepath -w "${option#*xml:}")" ;;
    esac
    options+=("$option")
done
wine "$test_exe" --gtest_brief=1 "${options[@]}"
