#!/bin/sh
# CI: the whole test suite on an AddressSanitizer + UndefinedBehaviorSanitizer
# build in build-asan/ (the presets asan and asan-window, which hold the
# sanitizers' options). Leak reports are suppressed only for the system
# libraries' own leaks, each named with its reason in scripts/lsan.supp.
# The window tests run in a second pass without the leak check: the window
# backend unloads the X11 client libraries it opened at its end, and what
# they keep for the process is then reported from an unnamed module that no
# suppression can name; addresses and undefined behaviour are checked there
# as everywhere. The suite holds the recorder's table of short and
# signal-ended runs in each container (VideoEnds: a run that ends at once, a
# key file's stop=0, standard output, SIGINT in a long key wait and in the
# show), so the video writer's ends run under ASan too; its fault matrices
# and the byte-for-byte property test of two runs likewise. Runs on a clean
# clone: installs what it needs.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh
LOADER_TEST_PACKAGES=1 LOADER_SETUP_ONLY=1 scripts/setup.sh
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$LOADER_JOBS"
status=0
ctest --preset asan -j "$LOADER_JOBS" || status=1
ctest --preset asan-window || status=1
exit $status
