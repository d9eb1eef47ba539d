#!/usr/bin/env bash
# Installs what Quarvane needs, on Debian or Ubuntu: only what is missing, with sudo
# when not run as root.
#   bash tools/setup.sh run     what building and running the programs needs
#   bash tools/setup.sh test    that, and everything the tests need (the default)
#   bash tools/setup.sh web     what the web page's build and tests need, with the rest
#                               of the tests' packages
set -euo pipefail

set_name=${1:-test}
run_packages=(
    cmake ninja-build g++ pkg-config
    nlohmann-json3-dev libicu-dev
    qt6-base-dev qt6-qpa-plugins fonts-dejavu-core
    # the message catalogs (msgfmt), and Qt's own translations of its boxes and dialogs
    gettext qt6-translations-l10n
    # the window's close handling talks to the X server through xcb
    libxcb1-dev
)
test_packages=(
    libgtest-dev clang-format
    # the scripts read a clone's files and date through git; the upgrade test builds
    # 1.00 from its commit, and the tests of those scripts make repositories
    git
    # the tests in French and German: locales to make, and the C library's own messages
    locales libc-l10n
    # the fuzz target: clang with libFuzzer and its sanitizers
    clang libclang-rt-14-dev
    # the end-to-end test of the window: a real X server and window manager, driven
    # by real key presses
    xvfb openbox xdotool xclip x11-utils wmctrl
    # the accessibility end-to-end test and the portal test: a session bus, the AT-SPI
    # bus and its reader (the stand-in portal is GLib's, through python3-gi)
    dbus at-spi2-core python3-pyatspi
    # the Debian packages, the checks of what they install, and a bare root to install
    # them on
    dpkg-dev lintian man-db groff-base desktop-file-utils appstream shared-mime-info
    # the MIME type's description in each language, read back through GLib
    python3-gi gir1.2-glib-2.0
    libglib2.0-bin mmdebstrap
    # the Windows build, cross-compiled and run under Wine
    mingw-w64 wine wine64 nsis
    # the shell completions, tested with the shells' own completion functions
    bash-completion zsh fish
    # the permission tests run as an ordinary user when the tests run as root
    passwd util-linux
    # the windows' benchmarks time the window manager's ping
    python3-xlib
)
web_packages=(
    # the web page: emscripten (its JavaScript optimizer needs acorn), and Debian's
    # Chromium for its tests; Node.js and npm are the machine's own
    emscripten node-acorn chromium
)
# A machine without npm of its own (a bare Debian root) takes Debian's.
command -v npm >/dev/null || web_packages+=(npm)
case $set_name in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
web) packages=("${run_packages[@]}" "${test_packages[@]}" "${web_packages[@]}") ;;
*) echo "usage: setup.sh [run|test|web]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "setup.sh: these packages are missing: ${missing[*]}" >&2
        echo "setup.sh: install them as root (apt-get install ${missing[*]}), or run this as root" >&2
        exit 1
    fi
    as_root=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" apt-get update -qq >&2
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
