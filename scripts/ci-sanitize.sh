#!/bin/sh
# CI: the whole test suite on an AddressSanitizer + UndefinedBehaviorSanitizer
# build in build-asan/. Leak reports are suppressed only for the system
# libraries' own leaks, each named with its reason in scripts/lsan.supp.
# The window tests run in a second pass without the leak check: the window
# backend unloads the X11 client libraries it opened at its end, and what
# they keep for the process is then reported from an unnamed module that no
# suppression can name; addresses and undefined behaviour are checked there
# as everywhere. Runs on a clean clone: installs what it needs.
set -eu
cd "$(dirname "$0")/.."
LOADER_TEST_PACKAGES=1 LOADER_SETUP_ONLY=1 scripts/setup.sh
jobs=${LOADER_JOBS:-$(nproc 2>/dev/null || echo 2)}
# -O1 and line tables only: half the compile time of the usual build, and
# still every report names its file and line. Assertions stay on.
# Float-to-integer overflow too, which -fsanitize=undefined leaves out in GCC.
flags="-O1 -g1 -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow"
flags="$flags -fno-omit-frame-pointer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined,float-cast-overflow" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined,float-cast-overflow" >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '^Window' || status=1
# One at a time: each starts its own X server and a window under a sanitizer.
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --test-dir build-asan --output-on-failure -j 1 -R '^Window' ||
    status=1
exit $status
