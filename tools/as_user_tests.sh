#!/usr/bin/env bash
# Runs the suites with permission cases as an unprivileged user (root reads and
# writes everything, so those cases skip under root). Needs a build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
user=quarvane-tests
id "$user" >/dev/null 2>&1 || useradd --no-create-home --shell /usr/sbin/nologin "$user"
suites=(host_test folder_run_test console_test)
if ! runuser -u "$user" -- test -x "$PWD/build/cli/quarvane-cli"; then
    echo "as_user_tests: $user cannot reach $PWD/build; permission cases stay skipped"
    exit 0
fi
for suite in "${suites[@]}"; do
    runuser -u "$user" -- env -C /tmp "$PWD/build/tests/$suite" --gtest_brief=1
done
