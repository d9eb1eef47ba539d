#!/usr/bin/env bash
# Runs the suites with permission cases as an ordinary user (root reads and writes
# everything, so those cases skip under root), from a copy of their programs in a
# folder that user can reach wherever the build and TMPDIR lie. The account is made
# for the stage (a system account: no home, no login, no subordinate ids) and removed
# after it. Needs a build in build/.
#   bash tools/as_user_tests.sh [RESULTS.xml]
set -euo pipefail
cd "$(dirname "$0")/.."
results=${1:-}
user=quarvane-tests
suites=(host_test folder_run_test console_test)

copy=
made_user=
finish() {
    local status=$?
    if [ -n "$copy" ]; then
        rm -r -- "$copy" || { echo "as_user_tests.sh: cannot remove $copy" >&2; status=1; }
    fi
    if [ -n "$made_user" ]; then
        userdel "$user" || { echo "as_user_tests.sh: cannot remove the account $user" >&2; status=1; }
    fi
    exit $status
}
trap finish EXIT
# Two test runs on one machine take turns: each makes the account and removes it.
if [ -d /run/lock ]; then
    exec {lock}</run/lock
    flock "$lock"
fi
if ! id "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
fi
made_user=1

# The first of these folders the user can pass through: a TMPDIR of root's own (as
# pam_tmpdir gives) is not one.
for base in "${TMPDIR:-/tmp}" /tmp /var/tmp; do
    if runuser -u "$user" -- test -x "$base"; then
        copy=$(mktemp -d -p "$base" quarvane-as-user.XXXXXXXXXX)
        break
    fi
done
[ -n "$copy" ] || { echo "as_user_tests.sh: no folder that $user can reach" >&2; exit 1; }
chmod 755 "$copy"
# The program beside its catalogs, as an installation holds them.
mkdir "$copy/bin"
cp build/cli/quarvane-cli "$copy/bin/"
cp -r build/share "$copy/"
for suite in "${suites[@]}"; do cp "build/tests/$suite" "$copy/"; done
mkdir -m 700 "$copy/tmp" "$copy/results"
chown "$user:" "$copy/tmp" "$copy/results"

status=0
for suite in "${suites[@]}"; do
    runuser -u "$user" -- env -C "$copy/tmp" TMPDIR="$copy/tmp" QUARVANE_CLI="$copy/bin/quarvane-cli" \
        "$copy/$suite" --gtest_brief=1 --gtest_output="xml:$copy/results/$suite.xml" || status=1
done
left=$(find "$copy/tmp" -mindepth 1 -maxdepth 1 | head -n 5)
[ -z "$left" ] || { echo "as_user_tests.sh: the suites left $left" >&2; status=1; }
if [ -n "$results" ]; then
    # One file for the stage: the suites' cases side by side.
    {
        echo '<testsuites>'
        for suite in "${suites[@]}"; do
            sed -e '/^<?xml/d' "$copy/results/$suite.xml" 2>/dev/null || true
        done
        echo '</testsuites>'
    } >"$results"
fi
exit $status
