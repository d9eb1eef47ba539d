#!/usr/bin/env bash
# Installs what Quarvane needs to build and test, on Debian or Ubuntu. Installs
# only what is missing; uses sudo when not run as root.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    libgtest-dev libcli11-dev libicu-dev
    qt6-base-dev qt6-qpa-plugins fonts-dejavu-core
    # the fuzz target: clang with libFuzzer and its sanitizers
    clang libclang-rt-14-dev
    # the end-to-end test of the window: a real X server and window manager, driven
    # by real key presses
    xvfb openbox xdotool xclip x11-utils wmctrl libxcb1-dev
    # the accessibility end-to-end test: a session bus, the AT-SPI bus and its reader
    dbus at-spi2-core python3-pyatspi
    # the Debian package and the checks of what it installs
    dpkg-dev lintian man-db groff-base desktop-file-utils appstream shared-mime-info
    # the Windows build, cross-compiled and run under Wine
    mingw-w64 wine wine64
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
