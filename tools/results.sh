# Shared by the test scripts: each stage's result goes into $QUARVANE_RESULTS, which
# tools/tally.py adds up. Source it; a script run alone gets a folder of its own.
#   stage NAME COMMAND...   runs COMMAND, keeps its exit status as NAME's; the command
#                           may write NAME's test cases to "$(xml_of NAME)"
#   skip_stage NAME REASON  counts NAME as one case skipped for REASON
if [ -z "${QUARVANE_RESULTS:-}" ]; then
    QUARVANE_RESULTS=$(mktemp -d)
    export QUARVANE_RESULTS
    quarvane_own_results=1
fi

xml_of() { echo "$QUARVANE_RESULTS/$1.xml"; }

stage() {
    local name=$1 status=0
    shift
    echo "== $name" >&2
    "$@" || status=$?
    echo "$status" >"$QUARVANE_RESULTS/$name.status"
    return 0
}

skip_stage() {
    echo "== $1" >&2
    echo "SKIP: $2" >&2
    printf '<testsuite name="%s" tests="1">\n  <testcase name="%s"><skipped><![CDATA[%s]]></skipped></testcase>\n</testsuite>\n' \
        "$1" "$1" "$2" >"$(xml_of "$1")"
    echo 0 >"$QUARVANE_RESULTS/$1.status"
}

# Prints every stage's count and the closing line; fails if a test failed. A script
# whose caller keeps the results leaves that to its caller.
tally() {
    [ -n "${quarvane_own_results:-}" ] || return 0
    local status=0
    python3 "$(dirname "${BASH_SOURCE[0]}")/tally.py" "$QUARVANE_RESULTS" || status=$?
    rm -r -- "$QUARVANE_RESULTS" || status=1
    return $status
}
