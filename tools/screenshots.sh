#!/usr/bin/env bash
# Takes the README's pictures of both windows after a run in one language, under Xvfb
# and openbox as the end-to-end tests run them (ImageMagick's import takes them).
# Needs the default build in build/ and the Windows build in build-win/.
#   bash tools/screenshots.sh LL_CC   docs/quarvane-window-LL.png (Qt) and
#                                     docs/quarvane-windows-LL.png (Windows, under Wine)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
locale=${1:?usage: screenshots.sh LL_CC (fr_FR, de_DE)}
language=${locale%%_*}
source tests/e2e/desktop.sh import wine wineserver

mkdir "$work/locale"
localedef -i "$locale" -f UTF-8 "$work/locale/$locale.UTF-8"
export LOCPATH=$work/locale
unset LANGUAGE LC_ALL
calc=/tmp/calcdemo
rm -rf "$calc" && mkdir "$calc"
trap 'cleanup; rm -rf "$calc"' EXIT
# Two files to repair, as a folder of a user holds them.
programs() {
    build/tests/support/make_program_file "$calc/PHOENIX.8xp" --bad-header
    build/tests/support/make_program_file "$calc/ZTETRIS.8xp" --bad-checksum
    build/tests/support/make_program_file "$calc/SOUND.8xp"
}
# Waits for the window named NAME, runs it with Enter and takes it into FILE.
shoot() {
    local window
    window=$(xdotool search --sync --onlyvisible --name '^TI83\+ Quarvane$' | head -n1)
    [ -n "${wm:-}" ] || { start_window_manager "$window"; wm=1; }
    # The frame is the window manager's: the picture waits for it.
    await sh -c "xprop -id $window _NET_FRAME_EXTENTS | grep -q ="
    xdotool windowmove --sync "$window" 40 40  # the whole frame on the screen
    xdotool windowactivate --sync "$window"
    await_active "$window"
    xdotool mousemove --window "$window" 150 150 click 1
    xdotool key Return
    await sh -c "[ \"\$(od -An -tx1 -j75 -N1 $calc/PHOENIX.8xp | tr -d ' ')\" = 6d ]"
    sleep 1  # the last lines reach the log on the next frame
    # The window with the frame the window manager draws around it, from the screen.
    local left right top bottom x y width height
    read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | tr -d , |
        sed 's/.*= //')
    x=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left X: *//p')
    y=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')
    width=$(xwininfo -id "$window" | sed -n 's/.*Width: *//p')
    height=$(xwininfo -id "$window" | sed -n 's/.*Height: *//p')
    import -window root -crop "$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))" \
        +repage "$root/$1"
    xdotool key alt+F4
}
start_display

programs
mkdir -p "$work/config/Quarvane" "$work/runtime" && chmod 700 "$work/runtime"
printf '[Defaults]\nDirectory=%s/\nConfirm=0\nVerbose=0\n' "$calc" >"$work/config/Quarvane/Quarvane.conf"
unset QT_QPA_PLATFORM
LANG=$locale.UTF-8 XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime \
    build/ui/qt/quarvane >"$work/qt.log" 2>&1 &
pids+=($!)
shoot "docs/quarvane-window-$language.png"

rm -rf "${calc:?}"/* && programs
QUARVANE_WINE_LOCALE=$locale.UTF-8 start_wine_for_display
key='HKCU\Software\Quarvane\Quarvane\Defaults'
wine reg add "$key" /v Directory /d 'Z:\tmp\calcdemo\' /f >/dev/null 2>&1
wine reg add "$key" /v Confirm /d 0 /f >/dev/null 2>&1
wine reg add "$key" /v Verbose /d 0 /f >/dev/null 2>&1
wine build-win/ui/win32/quarvane.exe >"$work/wine.log" 2>&1 &
pids+=($!)
shoot "docs/quarvane-windows-$language.png"
echo "docs/quarvane-window-$language.png docs/quarvane-windows-$language.png"
