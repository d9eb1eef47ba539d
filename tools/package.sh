#!/usr/bin/env bash
# Checks what a Linux installation holds and makes the Debian package: the manual
# pages (no warnings from man), the desktop entry, the AppStream metainfo and the
# MIME type validate, the MIME type claims programs alone, and lintian finds neither
# errors nor warnings in the .deb.
# Needs the default build in build/ (bash tools/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
linux=packaging/linux

for page in docs/man/*.1; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
done
desktop-file-validate "$linux/org.quarvane.Quarvane.desktop"
appstreamcli validate --no-net "$linux/org.quarvane.Quarvane.metainfo.xml" >/dev/null
data=$(mktemp -d)  # a data folder of its own, as XDG_DATA_DIRS names one
trap 'rm -r -- "$data" || exit 1' EXIT
mime=$data/mime
mkdir -p "$mime/packages" "$data/lintian"
cp "$linux/quarvane.xml" "$mime/packages/"
update-mime-database "$mime" 2>&1 | grep -v -e "is not in the search path" -e "^$" \
    -e "XDG_DATA" -e "environment variables" -e "able to find it" -e "searched are" \
    -e "^- " && { echo "the MIME package does not load"; exit 1; }
grep -q "application/x-ti83plus-program:\*\.8xp" "$mime/globs2"
# The type claims programs alone: by their name, or by their signature and type byte
# without it; an AppVar and a file too short to hold the type byte are not programs.
make=build/tests/support/make_program_file
mkdir "$data/files"
$make "$data/files/GAME.8xp"
$make "$data/files/GAME" --type=5
$make "$data/files/SAVE.8xv" --type=0x15
head -c 13 "$data/files/GAME.8xp" >"$data/files/short"
for file in GAME.8xp:application/x-ti83plus-program GAME:application/x-ti83plus-program \
    SAVE.8xv:application/octet-stream short:application/octet-stream; do
    type=$(XDG_DATA_DIRS=$data XDG_DATA_HOME=$data/none \
        gio info -a standard::content-type "$data/files/${file%%:*}" | sed -n 's/.*content-type: //p')
    [ "$type" = "${file#*:}" ] || { echo "${file%%:*} is typed $type, not ${file#*:}"; exit 1; }
done

(cd build && rm -f quarvane_*.deb && cpack -G DEB >/dev/null)
deb=$(ls build/quarvane_*.deb)
# lintian leaves its cache files (mldbm-elf-*) in TMPDIR: a folder removed after it.
export TMPDIR=$data/lintian
lintian --fail-on error,warning "$deb" 2>&1 | grep -v "running with root privileges" || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1
echo "package: $deb (man pages, desktop entry, metainfo, MIME type and lintian clean)"
