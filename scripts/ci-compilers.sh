#!/bin/sh
# CI: the tree with a second look from each compiler, every warning an
# error. GCC at Release (-O3, as a packager or a first-time developer builds
# it: -DCMAKE_BUILD_TYPE=Release) builds the whole tree into
# build-gcc-release/ (the preset gcc-release); Debian's clang builds it into
# build-clang/ (the preset clang) and runs the suite there, but the
# window's real-time tests (they run on GCC's build). Runs on a
# clean clone: installs what it needs.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh
LOADER_TEST_PACKAGES=1 LOADER_FUZZ_PACKAGES=1 LOADER_SETUP_ONLY=1 scripts/setup.sh
cmake --preset gcc-release >/dev/null
cmake --build --preset gcc-release -j "$LOADER_JOBS"
cmake --preset clang >/dev/null
cmake --build --preset clang -j "$LOADER_JOBS"
ctest --preset clang -j "$LOADER_JOBS"
