#!/usr/bin/env bash
# Cross-builds Quarvane for Windows with mingw-w64 (quarvane.exe, quarvane-cli.exe and
# the test programs, each standing alone), runs the Windows test suite and the
# end-to-end test of the window under Wine, and makes the Windows ZIP.
#   bash tools/windows.sh            build, test and package
#   bash tools/windows.sh --build    build and package only
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows
(cd build-win && cpack -G ZIP >/dev/null && ls -1 Quarvane-*.zip)
[ "${1:-}" = "--build" ] && exit 0

# Wine hangs CTest unless its server is up and its prefix made before the first test.
# No Mono or Gecko installer is offered, and the server stops when this script ends.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=d;mshtml=d"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineserver -p </dev/null >/dev/null 2>&1 || true  # already running is fine
wine cmd /c exit </dev/null >/dev/null 2>&1
ctest --preset windows

# The window's own tests and the end-to-end test need a display; the end-to-end test
# makes its program files with the native helper.
bash tests/e2e/windows_window_test.sh build-win/tests/windows_window_test.exe
[ -x build/tests/support/make_program_file ] || bash tools/build.sh
bash tests/e2e/windows_window_e2e.sh build-win/ui/win32/quarvane.exe \
    build/tests/support/make_program_file
