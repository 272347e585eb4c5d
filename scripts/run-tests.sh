#!/bin/sh
# Sets up, builds and runs every test: the suite, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the window's tests under
# ThreadSanitizer, a short run of each fuzzer, the page in a headless
# browser, and the Debian package built and checked. LOADER_QUICK=1 runs the
# suite alone.
set -eu
cd "$(dirname "$0")/.."
start=$(date +%s)
step() { echo "== $1 ($(( $(date +%s) - start )) s)"; }

step "suite"
LOADER_TEST_PACKAGES=1 scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build --output-on-failure -j "$jobs"
[ "${LOADER_QUICK:-0}" = 1 ] && exit 0

step "sanitizers"
scripts/ci-sanitize.sh
step "window under ThreadSanitizer"
scripts/ci-window-tsan.sh
step "fuzzers"
scripts/ci-fuzz.sh
step "page in a browser"
scripts/ci-web.sh
step "Debian package"
scripts/ci-package.sh
step "all passed"
