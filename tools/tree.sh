# Shared by the scripts that read the source tree: which files it holds and its date.
# In a clone with git they come from git; in a release tarball, or where git is not
# installed, from the tree itself. Source it from the top of the tree.
#   tree_files [--not FOLDER]... PATTERN...
#       the tree's files whose paths match a PATTERN ('*.cpp' at any depth), none under
#       a FOLDER, one a line in byte order: git ls-files; without git every file but
#       .git and what .gitignore names
#   tree_date
#       the source's date in seconds since 1970: SOURCE_DATE_EPOCH when it is set, else
#       the last commit's, else the one in .source-stamp (a release tarball's), else
#       the newest file's modification time
#   tree_commit
#       the commit the tree is, from git or .source-stamp; empty when neither knows it
#   tree_version
#       the project's version, as CMakeLists.txt has it

# The stamp a release tarball carries (tools/dist.sh): lines "commit HASH" and "date
# SECONDS".
tree_stamp=.source-stamp

# True when git is installed and the repository it finds is this tree's own, not one
# the tree was unpacked inside.
tree_in_repository() {
    command -v git >/dev/null 2>&1 &&
        [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]
}

tree_files() {
    local excluded=()
    while [ "${1:-}" = --not ]; do
        excluded+=("${2%/}")
        shift 2
    done
    if tree_in_repository; then
        git ls-files -- "$@" "${excluded[@]/#/:!}"
        return
    fi
    # .gitignore's lines as find's tests: "/name" at the top only, "name" at any depth,
    # a trailing "/" for folders alone.
    local prune=(-path ./.git) line name kind
    while IFS= read -r line || [ -n "$line" ]; do
        case $line in '' | '#'*) continue ;; '!'* | *'**'*)
            echo "tree.sh: .gitignore's \"$line\" is beyond what it reads" >&2
            return 1
            ;;
        esac
        kind=()
        [[ $line == */ ]] && kind=(-type d)
        name=${line%/}
        if [[ $name == /* ]]; then
            prune+=(-o '(' -path ".$name" "${kind[@]}" ')')
        else
            prune+=(-o '(' -name "$name" "${kind[@]}" ')')
        fi
    done < <(cat .gitignore 2>/dev/null)
    for name in "${excluded[@]}"; do prune+=(-o -path "./$name"); done
    local match=() pattern
    for pattern in "$@"; do match+=(${match[0]+-o} -path "./$pattern"); done
    find . '(' "${prune[@]}" ')' -prune -o ! -type d '(' "${match[@]}" ')' -print |
        sed 's|^\./||' | LC_ALL=C sort
}

tree_stamp_field() {  # NAME
    [ -f "$tree_stamp" ] && sed -n "s/^$1 //p" "$tree_stamp"
}

tree_commit() {
    if tree_in_repository; then
        git rev-parse HEAD
    else
        tree_stamp_field commit
    fi
}

tree_date() {
    local date=${SOURCE_DATE_EPOCH:-}
    if [ -z "$date" ] && tree_in_repository; then
        date=$(git log -1 --format=%ct)
    fi
    [ -n "$date" ] || date=$(tree_stamp_field date)
    if [ -z "$date" ]; then
        date=$(tree_files '*' | tr '\n' '\0' | xargs -0 stat -c %Y | sort -n | tail -n 1)
    fi
    [[ $date =~ ^[0-9]+$ ]] || {
        echo "tree.sh: no date of the source (\"$date\")" >&2
        return 1
    }
    echo "$date"
}

tree_version() {
    sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt | head -n 1
}
