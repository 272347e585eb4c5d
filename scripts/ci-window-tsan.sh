#!/bin/sh
# CI: the window backend's tests on a ThreadSanitizer build in build-tsan/:
# the program side on the real clock with a recording presenter, the
# hand-over tests, and the window itself under Xvfb (the finished program is
# built with the sanitizer too, so each run of it is checked). A race report
# fails the pass. Runs on a clean clone: installs what it needs.
set -eu
cd "$(dirname "$0")/.."
LOADER_TEST_PACKAGES=1 LOADER_SETUP_ONLY=1 scripts/setup.sh
jobs=${LOADER_JOBS:-$(nproc 2>/dev/null || echo 2)}
flags="-O1 -g1 -fsanitize=thread"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j "$jobs" --target window_realtime_tests window_tests loader
reports=$(mktemp -d)
# exitcode: a race makes the process fail even where a test would not notice.
export TSAN_OPTIONS="halt_on_error=0:exitcode=66:log_path=$reports/tsan"
status=0
ctest --test-dir build-tsan --output-on-failure -R '^(RealTime|HandOver|Window)' || status=1
if ls "$reports"/tsan* >/dev/null 2>&1; then
    cat "$reports"/tsan*
    status=1
fi
rm -rf "$reports"
exit $status
