#!/usr/bin/env bash
# Runs the Windows window's test program under Wine with a private X server: Wine
# makes no window without a display.
#   windows_window_test.sh WINDOWS_WINDOW_TEST_EXE
set -euo pipefail
test_exe=$1

source "$(dirname "$0")/desktop.sh" wine wineserver

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=d;mshtml=d"
start_display
start_wine_for_display
wine "$test_exe" --gtest_brief=1
