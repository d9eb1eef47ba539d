#!/usr/bin/env bash
# Checks what a Linux installation holds and makes the two Debian packages, quarvane-cli
# and quarvane, each stage once:
#   package_files     the manual pages (no warnings from man, in UTF-8 and in the C
#                     locale), the desktop entry, the
#                     AppStream metainfo and the MIME type validate; the MIME type
#                     claims programs alone and has its icon
#   package_debs      cpack makes the same bytes twice from one build, under umask 002
#                     and 022 (SOURCE_DATE_EPOCH is the source's date, tools/tree.sh);
#                     lintian finds neither errors nor warnings; every installed file
#                     is in exactly one package, and quarvane-cli needs no Qt
#   package_console   a build without the window installs the console program, its
#                     manual page, its shell completions and the catalogs
#   package_bare_root (as root) on a bare Debian root, each package installed and
#                     purged; the single package of 1.00 (built from its commit) and
#                     the pair over it, in either order (skipped, saying why, in a
#                     tree without the project's history)
# Needs the default build in build/ (bash tools/build.sh).
#   bash tools/package.sh
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/results.sh
source tools/tree.sh
# The desktop entry, the metainfo and the MIME type as the build made them, with their
# French and German from the catalogs.
linux=build/packaging/linux
work=$(mktemp -d) || exit 1
trap 'rm -r -- "$work" || exit 1' EXIT
SOURCE_DATE_EPOCH=$(tree_date) || exit 1
export SOURCE_DATE_EPOCH

files() {
    # quarvane-cli(1) as the build made it, its options and statuses from the tables; in
    # a UTF-8 locale and in the POSIX one, whose ASCII lacks what UTF-8 can show.
    local locale
    for page in docs/man/quarvane.1 build/docs/man/quarvane-cli.1; do
        for locale in C.UTF-8 C; do
            warnings=$(env -u LANGUAGE LC_ALL=$locale LANG=$locale MANWIDTH=80 \
                man --warnings -l "$page" 2>&1 >/dev/null)
            [ -z "$warnings" ] || { echo "$page ($locale): $warnings"; return 1; }
        done
    done
    desktop-file-validate "$linux/org.quarvane.Quarvane.desktop" &&
        appstreamcli validate --no-net "$linux/org.quarvane.Quarvane.metainfo.xml" >/dev/null ||
        return 1
    local language
    for language in fr de; do
        grep -q "^Name\[$language\]=" "$linux/org.quarvane.Quarvane.desktop" &&
            grep -q "^Comment\[$language\]=" "$linux/org.quarvane.Quarvane.desktop" &&
            grep -q "^GenericName\[$language\]=" "$linux/org.quarvane.Quarvane.desktop" &&
            grep -q "^Keywords\[$language\]=" "$linux/org.quarvane.Quarvane.desktop" &&
            grep -q "<summary xml:lang=\"$language\">" "$linux/org.quarvane.Quarvane.metainfo.xml" &&
            grep -q "<p xml:lang=\"$language\">" "$linux/org.quarvane.Quarvane.metainfo.xml" ||
            { echo "the desktop entry or the metainfo lacks $language"; return 1; }
    done
    local data=$work/data  # a data folder of its own, as XDG_DATA_DIRS names one
    local mime=$data/mime
    mkdir -p "$mime/packages"
    cp "$linux/quarvane.xml" "$mime/packages/"
    update-mime-database "$mime" 2>&1 | grep -v -e "is not in the search path" -e "^$" \
        -e "XDG_DATA" -e "environment variables" -e "able to find it" -e "searched are" \
        -e "^- " && { echo "the MIME package does not load"; return 1; }
    grep -q "application/x-ti83plus-program:\*\.8xp" "$mime/globs2" &&
        grep -q "application/x-ti83plus-program:application-x-ti83plus-program" "$mime/icons" &&
        grep -qx "application/x-ti83plus-program:application-x-generic" "$mime/generic-icons" ||
        return 1
    # The type claims programs alone: by their name, or by their signature and type byte
    # without it; an AppVar and a file too short to hold the type byte are not programs.
    local make=build/tests/support/make_program_file file type
    mkdir "$data/files"
    $make "$data/files/GAME.8xp" && $make "$data/files/GAME" --type=5 &&
        $make "$data/files/SAVE.8xv" --type=0x15 || return 1
    head -c 13 "$data/files/GAME.8xp" >"$data/files/short"
    for file in GAME.8xp:application/x-ti83plus-program GAME:application/x-ti83plus-program \
        SAVE.8xv:application/octet-stream short:application/octet-stream; do
        type=$(XDG_DATA_DIRS=$data XDG_DATA_HOME=$data/none \
            gio info -a standard::content-type "$data/files/${file%%:*}" | sed -n 's/.*content-type: //p')
        [ "$type" = "${file#*:}" ] || { echo "${file%%:*} is typed $type, not ${file#*:}"; return 1; }
    done
    # A file manager names the type in the user's language, as GLib describes it.
    local description
    for language in C:"TI-83 Plus program" fr:"Programme TI-83 Plus" de:"TI-83-Plus-Programm"; do
        description=$(LANGUAGE=${language%%:*} XDG_DATA_DIRS=$data XDG_DATA_HOME=$data/none \
            /usr/bin/python3 -c 'import gi; gi.require_version("Gio", "2.0")
from gi.repository import Gio
print(Gio.content_type_get_description("application/x-ti83plus-program"))')
        [ "$description" = "${language#*:}" ] ||
            { echo "the type is described as '$description' in ${language%%:*}"; return 1; }
    done
}

# The packages of build/ into $1, with their hashes in $1.sha256.
make_debs() {
    rm -rf build/_CPack_Packages
    (cd build && rm -f ./*.deb && cpack -G DEB >/dev/null) || return 1
    mkdir -p "$1" && mv build/*.deb "$1/" && (cd "$1" && sha256sum ./*.deb) >"$1.sha256"
}
debs() {
    # Once under the umask of a user with a group of their own, once under root's.
    (umask 002 && make_debs "$work/first") && (umask 022 && make_debs "$work/debs") || return 1
    diff "$work/first.sha256" "$work/debs.sha256" || { echo "cpack made different packages"; return 1; }
    # lintian leaves its cache files (mldbm-elf-*) in TMPDIR: a folder removed after it.
    mkdir -p "$work/lintian"
    TMPDIR=$work/lintian lintian --fail-on error,warning "$work"/debs/*.deb 2>&1 |
        grep -v "running with root privileges"
    TMPDIR=$work/lintian lintian --fail-on error,warning "$work"/debs/*.deb >/dev/null 2>&1 || return 1
    # What an installation puts into place, against the two packages' contents.
    DESTDIR="$work/installed" cmake --install build --prefix /usr >/dev/null || return 1
    (cd "$work/installed" && find . ! -type d | sort) >"$work/installed.list"
    for deb in "$work"/debs/*.deb; do dpkg-deb -c "$deb"; done |
        awk '$1 !~ /^d/ {print $6}' | sort >"$work/packaged.list"
    diff "$work/installed.list" "$work/packaged.list" || {
        echo "the packages do not hold what an installation does, each file once"
        return 1
    }
    ! dpkg-deb -f "$work"/debs/quarvane-cli_*.deb Depends | grep -i qt || {
        echo "quarvane-cli depends on Qt"
        return 1
    }
    ls "$work"/debs/*.deb
    cp "$work"/debs/*.deb build/
}

console() {
    cmake --preset console >/dev/null && cmake --build --preset console >/dev/null &&
        DESTDIR="$work/console" cmake --install build-console --prefix /usr >/dev/null || return 1
    local expected="./usr/bin/quarvane-cli ./usr/share/bash-completion/completions/quarvane-cli
./usr/share/doc/quarvane-cli/NEWS.Debian.gz ./usr/share/doc/quarvane-cli/NEWS.gz
./usr/share/doc/quarvane-cli/README.md.gz ./usr/share/doc/quarvane-cli/changelog.gz
./usr/share/doc/quarvane-cli/copyright ./usr/share/fish/vendor_completions.d/quarvane-cli.fish
./usr/share/locale/de/LC_MESSAGES/quarvane.mo ./usr/share/locale/fr/LC_MESSAGES/quarvane.mo
./usr/share/man/man1/quarvane-cli.1.gz ./usr/share/zsh/vendor-completions/_quarvane-cli"
    local found
    found=$(cd "$work/console" && find . ! -type d | sort | xargs)
    [ "$found" = "$(echo $expected)" ] || { echo "a build without the window installs: $found"; return 1; }
}

# The single package of 1.00, built from its commit, into $work/old.deb; else says why not.
old_deb() {
    local old source=$work/old
    tree_in_repository || {
        echo "no history here (a tree without git or outside a clone): no 1.00 to upgrade from"
        return 1
    }
    old=$(git rev-parse -q --verify 'v1.00^{commit}' ||
        git rev-parse -q --verify '571eb171de4e87f71e09b0703d173a2855e06d8d^{commit}') || {
        echo "the commit of 1.00 is not in this clone: no 1.00 to upgrade from"
        return 1
    }
    mkdir -p "$source" && git archive "$old" | tar -x -C "$source" &&
        cmake -S "$source" -B "$source/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DQUARVANE_BUILD_TESTS=OFF -DQUARVANE_BENCH=OFF >/dev/null &&
        cmake --build "$source/build" >/dev/null &&
        (cd "$source/build" && cpack -G DEB >/dev/null) &&
        mv "$source"/build/quarvane_1.00_*.deb "$work/old.deb"
}
bare_root() {
    local cli window old why
    cli=$(ls "$work"/debs/quarvane-cli_*.deb) && window=$(ls "$work"/debs/quarvane_*.deb) || return 1
    if dpkg --compare-versions "$(dpkg-deb -f "$cli" Version)" le 1.00; then
        old=(--no-upgrade "the packages are of 1.00 itself")
    elif why=$(old_deb); then
        old=("$work/old.deb")
    else
        old=(--no-upgrade "${why:-the package of 1.00 did not build}")
    fi
    bash tests/e2e/debian_packages_e2e.sh "$(xml_of package_bare_root)" "$cli" "$window" "${old[@]}"
}

stage package_files files
stage package_debs debs
stage package_console console
# A bare root is entered with chroot, which needs root.
[ "$(id -u)" -eq 0 ] && stage package_bare_root bare_root
tally
