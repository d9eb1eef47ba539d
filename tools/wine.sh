# Shared by every script that runs Windows programs: a Wine prefix and server of the
# caller's own, so that nothing of the user's Wine, nor another run's, is touched.
# Source it, then call wine_start; wine_stop (or the caller's exit trap) ends only
# this prefix's server and removes the prefix.
#   wine_start [FOLDER]   a new prefix (in FOLDER, default a new temporary folder)

wine_start() {
    local home
    wine_folder=${1:-$(mktemp -d)}
    home="$wine_folder/home"
    mkdir -p "$home" "$wine_folder/prefix" "$wine_folder/tmp"
    # The server's socket folder goes where TMPDIR says, and outlives the server: keep
    # it in the folder that wine_stop removes.
    export TMPDIR=$wine_folder/tmp
    # A new prefix links Documents and Desktop to $HOME: a scratch one keeps them inside.
    export HOME=$home WINEPREFIX=$wine_folder/prefix WINEARCH=win64
    # No Mono or Gecko installer, no menu entries or file associations on this desktop.
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
    # Wine turns Unix file names into Windows ones through the locale: UTF-8, whatever
    # the caller's. The locale is also the user's interface language: English, or
    # QUARVANE_WINE_LOCALE (a UTF-8 locale, from LOCPATH where it was made).
    export LC_ALL=${QUARVANE_WINE_LOCALE:-C.UTF-8}
    wineserver -p </dev/null >/dev/null 2>&1
    # Wine hangs CTest unless its server is up and its prefix made before the first test.
    wine cmd /c exit </dev/null >/dev/null 2>&1
}

wine_stop() {
    [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] || return 0
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf -- "$wine_folder" || { echo "wine.sh: cannot remove $wine_folder" >&2; return 1; }
}
