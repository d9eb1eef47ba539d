#!/usr/bin/env bash
# Builds the web page with emscripten into build-web/web/ (and its ZIP,
# build-web/quarvane-web-VERSION.zip) and tests it in Debian's headless Chromium,
# driven by playwright-core: its runs compared with quarvane-cli's, byte for byte and
# line for line, and the page itself (the question, the download, French, its policy
# and its requests, the keyboard and the accessibility tree). The only part of the
# project that needs npm's registry: web/package-lock.json, installed by npm ci.
#   bash tools/web.sh            build, test and package
#   bash tools/web.sh --build    build and package only
set -uo pipefail
cd "$(dirname "$0")/.."
# emscripten's JavaScript optimizer finds acorn among Debian's Node.js modules.
export NODE_PATH=/usr/share/nodejs
# npm's browser downloads are not reachable: the tests drive Debian's Chromium.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1

build() {
    bash tools/setup.sh web &&
        (cd web && npm ci --no-audit --no-fund --loglevel=error) &&
        cmake --preset web >/dev/null && cmake --build --preset web &&
        ls -1 build-web/quarvane-web-*.zip
}
if [ "${1:-}" = "--build" ]; then
    set -e
    build
    exit 0
fi
source tools/results.sh

# The tests compare with the native console program and make their files with the
# native helper.
page_tests() {
    { [ -x build/cli/quarvane-cli ] && [ -x build/tests/support/make_program_file ] ||
        bash tools/build.sh; } &&
        (cd web && node --test --test-concurrency=1 --test-reporter=spec \
            --test-reporter-destination=stdout --test-reporter=junit \
            --test-reporter-destination="$(xml_of web)" tests/)
}
if build >&2; then
    stage web page_tests
else
    stage web_build false
fi
tally
