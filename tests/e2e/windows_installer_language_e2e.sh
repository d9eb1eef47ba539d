#!/usr/bin/env bash
# The installer in the system's language: started without /S under Wine set to French
# or German, its window's title is in that language (NSIS's own language files; the
# installer's own texts come from the message catalogs).
#   windows_installer_language_e2e.sh SETUP_EXE
set -euo pipefail
setup=$1
source "$(dirname "$0")/desktop.sh" wine wineserver localedef

start_display
export LOCPATH=$work/locale
mkdir "$work/locale"
for case in "fr_FR:Installation de Quarvane" "de_DE:Installation von Quarvane"; do
    locale=${case%%:*}
    title=${case#*:}
    localedef -i "$locale" -f UTF-8 "$work/locale/$locale.UTF-8"
    QUARVANE_WINE_LOCALE=$locale.UTF-8 wine_start "$work/wine-$locale"
    wine "$setup" >>"$work/setup.log" 2>&1 &
    pids+=($!)
    # The first page is up once a window of the installer has a title.
    window=$(xdotool search --sync --onlyvisible --name 'Quarvane' | head -n1)
    shown=$(xdotool getwindowname "$window" | sed 's/ *$//')
    [ "$shown" = "$title" ] || fail "the installer in $locale is titled '$shown', not '$title'"
    wine_stop
done
echo "windows installer languages end to end: passed"
