#!/usr/bin/env bash
# The message catalogs of po/: quarvane.pot, made from the sources, and a .po file for
# each language of po/LINGUAS.
#   bash tools/i18n.sh update   extracts the texts into po/quarvane.pot (xgettext) and
#                               merges it into every language's catalog (msgmerge);
#                               then translate what is new or marked fuzzy
#   bash tools/i18n.sh check    fails unless quarvane.pot is current with the sources
#                               and every catalog holds all its texts, translated, none
#                               fuzzy, and passes tools/po_check.py (placeholders, the
#                               header's version, lines of --help, counts, quotes and
#                               French spaces)
#   bash tools/i18n.sh add LL   starts the catalog of language LL (msginit)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/tree.sh
pot=po/quarvane.pot
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

languages() { grep -E '^[a-z]' po/LINGUAS; }

# The program's version, as the build has it, and where a fault in a text is reported:
# every catalog's header names both.
version=$(tree_version)
bugs=developers@quarvane.org

# A catalog's header with the version and the address of the template.
stamp() {
    sed -i -e "s/^\"Project-Id-Version: .*\\\\n\"$/\"Project-Id-Version: Quarvane $version\\\\n\"/" \
        -e "s/^\"Report-Msgid-Bugs-To: .*\\\\n\"$/\"Report-Msgid-Bugs-To: $bugs\\\\n\"/" "$1"
}

# The catalog's texts as the sources have them now, into $1. The locations name files
# only, so that the template changes when a text does, not when a line moves.
extract() {
    local out=$1
    # The program's description is written once, in CMakeLists.txt, and --help shows
    # it: a copy of it as C++ stands in for that file (found first through -D).
    sed -n '/^ *DESCRIPTION "/,/"$/p' CMakeLists.txt | sed -e 's/^ *DESCRIPTION //' \
        -e 's/\\$//' | tr -d '\n' | sed -e 's/^/Tr(/' -e 's/$/);/' >"$scratch/CMakeLists.txt"
    tree_files --not tests --not bench --not fuzz '*.cpp' '*.h' >"$scratch/files"
    [ -s "$scratch/files" ] || { echo "i18n.sh: no C++ source found to read" >&2; return 1; }
    echo CMakeLists.txt >>"$scratch/files"
    # The installer's own texts, its English LangStrings, stand in as C++ too.
    sed -n 's/^LangString [A-Za-z]* ${LANG_ENGLISH} \(".*"\)$/Tr(\1);/p' \
        packaging/windows/NSIS.template.in >"$scratch/installer.h"
    echo installer.h >>"$scratch/files"
    # The header's fields, given to both runs: the second writes the header anew.
    local header=(--package-name=Quarvane --package-version="$version"
        --msgid-bugs-address="$bugs" --copyright-holder="The Quarvane developers")
    xgettext --from-code=UTF-8 --language=C++ -k -kTr -kTrPlural:1,2 -kTrLater \
        --add-comments=TRANSLATORS: --add-location=file "${header[@]}" -D "$scratch" -D . \
        --files-from="$scratch/files" -o "$scratch/code.pot"
    # The desktop entry, the AppStream metainfo and the MIME type, by their own rules
    # (the Desktop language, and the ITS rules that gettext has for the XML files).
    xgettext --join-existing --add-location=file "${header[@]}" -o "$scratch/code.pot" \
        packaging/linux/org.quarvane.Quarvane.desktop.in \
        packaging/linux/org.quarvane.Quarvane.metainfo.xml.in packaging/linux/quarvane.xml.in
    sed -e '1s/.*/# The messages of Quarvane, the template of every language'"'"'s catalog./' \
            -e 's/^"Content-Type: text\/plain; charset=CHARSET\\n"$/"Content-Type: text\/plain; charset=UTF-8\\n"/' \
            "$scratch/code.pot" >"$out"
}

# A template without the date it was made.
undated() { grep -v '^"POT-Creation-Date:' "$1"; }

case ${1:-} in
update)
    extract "$scratch/new.pot"
    if [ -f "$pot" ] && diff -q <(undated "$pot") <(undated "$scratch/new.pot") >/dev/null; then
        echo "$pot is current"
    else
        cp "$scratch/new.pot" "$pot"
        echo "$pot updated"
    fi
    for language in $(languages); do
        msgmerge --quiet --update --backup=none "po/$language.po" "$pot"
        msgattrib --no-obsolete -o "po/$language.po" "po/$language.po"
        stamp "po/$language.po"
        echo "po/$language.po: $(msgfmt --check --statistics -o /dev/null "po/$language.po" 2>&1)"
    done
    ;;
check)
    extract "$scratch/new.pot"
    if ! diff -u <(undated "$pot") <(undated "$scratch/new.pot") >"$scratch/diff"; then
        cat "$scratch/diff"
        echo "$pot is not current with the sources: run bash tools/i18n.sh update" >&2
        exit 1
    fi
    status=0
    for language in $(languages); do
        catalog=po/$language.po
        statistics=$(msgfmt --check --statistics -o /dev/null "$catalog" 2>&1) || {
            echo "$catalog: $statistics" >&2
            status=1
            continue
        }
        if grep -qE 'fuzzy|untranslated' <<<"$statistics" ||
            ! msgcmp --use-untranslated "$catalog" "$pot" 2>"$scratch/missing"; then
            echo "$catalog: $statistics" >&2
            cat "$scratch/missing" >&2 2>/dev/null || true
            status=1
        fi
    done
    python3 tools/po_check.py "$version" "$pot" $(languages | sed 's|.*|po/&.po|') || status=1
    [ $status -eq 0 ] && echo "catalogs: $(languages | tr '\n' ' ')current, whole and checked"
    exit $status
    ;;
add)
    language=${2:?usage: i18n.sh add LL}
    msginit --no-translator --locale="$language" --input="$pot" --output-file="po/$language.po"
    grep -qx "$language" po/LINGUAS || echo "$language" >>po/LINGUAS
    echo "po/$language.po started: translate it, then add it to po/glossary.md"
    ;;
*)
    echo "usage: i18n.sh update|check|add LL" >&2
    exit 2
    ;;
esac
