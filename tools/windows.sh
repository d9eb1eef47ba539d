#!/usr/bin/env bash
# Cross-builds Quarvane for Windows with mingw-w64 (quarvane.exe, quarvane-cli.exe and
# the test programs, each standing alone), runs the Windows test suite and the
# end-to-end tests of the window, the console program and the installer under Wine, and
# makes the Windows ZIP and installer. Each Wine stage
# has a prefix and a server of its own.
#   bash tools/windows.sh            build, test and package
#   bash tools/windows.sh --build    build and package only
set -uo pipefail
cd "$(dirname "$0")/.."

# The source's date (tools/tree.sh) is the ZIP's and the installer's time of every file.
source tools/tree.sh
SOURCE_DATE_EPOCH=$(tree_date) || exit 1
export SOURCE_DATE_EPOCH
build() {
    bash tools/setup.sh test && cmake --preset windows >/dev/null &&
        cmake --build --preset windows &&
        (cd build-win && rm -f Quarvane-*.zip Quarvane-*-setup.exe && cpack >/dev/null &&
            ls -1 Quarvane-*.zip Quarvane-*-setup.exe)
}
if [ "${1:-}" = "--build" ]; then
    set -e
    build
    exit 0
fi
source tools/results.sh

suite() {
    (
        source tools/wine.sh
        trap wine_stop EXIT
        wine_start
        # Each program writes its own cases, which the tally counts one by one.
        mkdir -p "$QUARVANE_RESULTS/windows.d" &&
            GTEST_OUTPUT="xml:$(winepath -w "$QUARVANE_RESULTS/windows.d")\\" \
                ctest --preset windows --output-junit "$(xml_of windows)"
    )
}
# The window's own tests and the end-to-end test need a display; the end-to-end test
# makes its program files with the native helper.
window_suite() {
    bash tests/e2e/windows_window_test.sh build-win/tests/windows_window_test.exe \
        --gtest_output="xml:$(xml_of windows_window)"
}
# The window in French: Wine set to a French locale made for the stage.
languages_suite() {
    local locales
    locales=$(mktemp -d)
    localedef -i fr_FR -f UTF-8 "$locales/fr_FR.UTF-8" &&
        LOCPATH=$locales QUARVANE_WINE_LOCALE=fr_FR.UTF-8 bash tests/e2e/windows_window_test.sh \
            build-win/tests/windows_languages_test.exe \
            --gtest_output="xml:$(xml_of windows_languages)"
    local status=$?
    rm -rf "$locales"
    return $status
}
window_e2e() {
    { [ -x build/tests/support/make_program_file ] || bash tools/build.sh; } &&
        bash tests/e2e/windows_window_e2e.sh build-win/ui/win32/quarvane.exe \
            build/tests/support/make_program_file
}
console_e2e() {
    { [ -x build/tests/support/make_program_file ] || bash tools/build.sh; } &&
        bash tests/e2e/windows_console_e2e.sh build-win/cli/quarvane-cli.exe \
            build/tests/support/make_program_file
}
installer_e2e() {
    { [ -x build/tests/support/make_program_file ] || bash tools/build.sh; } &&
        bash tests/e2e/windows_installer_e2e.sh build-win/Quarvane-*-setup.exe \
            build/tests/support/make_program_file build-win/tests/support/open_with.exe
}
installer_languages_e2e() {
    bash tests/e2e/windows_installer_language_e2e.sh build-win/Quarvane-*-setup.exe
}
# What the downloads hold, held to Windows's conventions: the notices as the link maps
# name the parts of other projects, text files with CR LF, each program's manifest
# (its own name and version, asInvoker, the systems it is made for); and a second
# build of the same commit from nothing, in a folder of its own, which must give the
# same programs, ZIP and installer to the byte.
package_check() {
    python3 tools/notices.py packaging/windows/THIRD-PARTY-NOTICES.txt \
        build-win/cli/quarvane-cli.exe.map build-win/ui/win32/quarvane.exe.map || return 1
    python3 - build-win/Quarvane-*-windows-x64.zip <<'PYTHON' || return 1
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in z.namelist():
        if name.endswith(".txt"):
            text = z.read(name)
            if not text or text.count(b"\n") != text.count(b"\r\n"):
                sys.exit(f"{name}: not every line ends in CR LF")
PYTHON
    local version exe
    version=$(sed -n 's/^ *VERSION \([0-9]*\)\.\([0-9]*\)$/\1.\2/p' CMakeLists.txt | head -n 1)
    version="$((10#${version%.*})).$((10#${version#*.})).0.0"
    for exe in build-win/cli/quarvane-cli.exe build-win/ui/win32/quarvane.exe; do
        for want in "name=\"Quarvane.$(basename "$exe" .exe)\"" "version=\"$version\"" \
            'level="asInvoker"' 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"'; do
            grep -aqF "$want" "$exe" || { echo "$exe: its manifest lacks $want"; return 1; }
        done
    done
    local again=build-win-again file
    rm -rf "$again"
    cmake --preset windows -B "$again" -DQUARVANE_BUILD_TESTS=OFF >/dev/null &&
        cmake --build "$again" >/dev/null && (cd "$again" && cpack >/dev/null) || return 1
    for file in cli/quarvane-cli.exe ui/win32/quarvane.exe Quarvane-*-windows-x64.zip \
        Quarvane-*-windows-x64-setup.exe; do
        cmp build-win/$file "$again"/$file || { echo "two builds made different $file"; return 1; }
    done
    rm -rf "$again"
}
if build; then
    stage windows_package package_check
    stage windows suite
    stage windows_window window_suite
    stage windows_languages languages_suite
    stage windows_window_e2e window_e2e
    stage windows_console_e2e console_e2e
    stage windows_installer installer_e2e
    stage windows_installer_languages installer_languages_e2e
else
    stage windows_build false
fi
tally
