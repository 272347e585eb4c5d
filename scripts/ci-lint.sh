#!/bin/sh
# CI: every C and C++ file laid out as .clang-format says, and clang-tidy's
# checks of .clang-tidy (the faults it finds, the tree's names) clean on every
# source file the build compiles, with the build's compile commands
# (build/, the preset release: run after the suite's build). Runs on a clean
# clone: installs what it needs.
#   scripts/ci-lint.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh
build=${1:-build}
loader_install clang-format-14 clang-tidy-14
[ -f "$build/compile_commands.json" ] || { echo "ci-lint.sh: no $build/compile_commands.json: build first (scripts/setup.sh)" >&2; exit 2; }

# shellcheck disable=SC2046
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format-14 --dry-run --Werror
echo "layout: every C and C++ file as .clang-format says"

run-clang-tidy-14 -clang-tidy-binary clang-tidy-14 -p "$build" -j "$LOADER_JOBS" -quiet \
    "$(pwd)/(assets|host|platform|tools|tests|bench|packaging|inout|ansi|show|music|main)/" >"$build/clang-tidy.log" 2>&1 ||
    { grep -E "(warning|error): " "$build/clang-tidy.log" | sort -u >&2; echo "clang-tidy: the lines above ($build/clang-tidy.log)" >&2; exit 1; }
echo "clang-tidy: clean"
