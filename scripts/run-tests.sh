#!/bin/sh
# Sets up, builds and runs every test: the suite, the layout and clang-tidy's
# checks (scripts/ci-lint.sh), the tree built by GCC at
# Release and by clang with warnings as errors (the suite run again on
# clang's build), the suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the window's tests under ThreadSanitizer, a
# short run of each fuzzer, the page in a headless browser, and the Debian
# package built and checked. LOADER_QUICK=1 runs the
# suite alone; LOADER_JOBS=N limits the parallel jobs of every step.
set -eu
cd "$(dirname "$0")/.."
start=$(date +%s)
step() { echo "== $1 ($(( $(date +%s) - start )) s)"; }

. scripts/lib.sh

step "suite"
if [ "${LOADER_QUICK:-0}" = 1 ]; then
    LOADER_TEST_PACKAGES=1 scripts/setup.sh
else
    # What every step below uses, in one installation.
    LOADER_TEST_PACKAGES=1 LOADER_FUZZ_PACKAGES=1 LOADER_WEB_PACKAGES=1 LOADER_PACKAGE_PACKAGES=1 scripts/setup.sh
fi
ctest --preset release -j "$LOADER_JOBS"
[ "${LOADER_QUICK:-0}" = 1 ] && exit 0

step "layout and clang-tidy"
scripts/ci-lint.sh
step "GCC at Release, and clang"
scripts/ci-compilers.sh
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
