#!/bin/sh
# CI step for the page, on a clean clone: installs what it needs (Debian's
# emscripten, chromium, node and npm; the npm packages of tests/web from its
# lock file), builds what the page takes from the native tree and the page
# with the make page (scripts/build-web.sh), and runs the browser tests of
# both (the make page's with its screen editor's and voice's).
# Prints how long it took. Run from anywhere: scripts/ci-web.sh
set -eu
cd "$(dirname "$0")/.."
start=$(date +%s)

scripts/build-web.sh
# The screen editor's browser test runs the screen tool's codec as ans-probe.
cmake --build build --target ans-probe >/dev/null
built=$(date +%s)

cd tests/web
npm ci --no-fund --no-audit --loglevel=error
# The intro's page, then the make page (npm test runs both).
npm run test:page
paged=$(date +%s)
npm run test:make
end=$(date +%s)
echo "web CI step: $((end - start)) s ($((built - start)) s setup and builds, $((paged - built)) s the page's browser test, $((end - paged)) s the make page's)"
