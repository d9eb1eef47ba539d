#!/usr/bin/env bash
# Runs the suites with permission cases as an ordinary user (root reads and writes
# everything, so those cases skip under root), from a copy of their programs in a
# folder that user can reach wherever the build lies. Needs a build in build/.
#   bash tools/as_user_tests.sh [RESULTS.xml]
set -euo pipefail
cd "$(dirname "$0")/.."
results=${1:-}
user=quarvane-tests
id "$user" >/dev/null 2>&1 || useradd --no-create-home --shell /usr/sbin/nologin "$user"
suites=(host_test folder_run_test console_test)

copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
chmod 755 "$copy"
cp build/cli/quarvane-cli "$copy/"
for suite in "${suites[@]}"; do cp "build/tests/$suite" "$copy/"; done
mkdir -m 777 "$copy/results"

status=0
for suite in "${suites[@]}"; do
    runuser -u "$user" -- env -C /tmp QUARVANE_CLI="$copy/quarvane-cli" "$copy/$suite" \
        --gtest_brief=1 --gtest_output="xml:$copy/results/$suite.xml" || status=1
done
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
