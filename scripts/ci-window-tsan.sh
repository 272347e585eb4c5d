#!/bin/sh
# CI: the window backend's tests on a ThreadSanitizer build in build-tsan/
# (the preset tsan): the program side on the real clock with a recording
# presenter, the hand-over tests, and the window itself under Xvfb (the
# finished program is built with the sanitizer too, so each run of it is
# checked). A race report fails the pass. Runs on a clean clone: installs
# what it needs.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh
LOADER_TEST_PACKAGES=1 LOADER_SETUP_ONLY=1 scripts/setup.sh
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$LOADER_JOBS" --target window_realtime_tests window_tests loader
reports=$(mktemp -d)
# exitcode: a race makes the process fail even where a test would not notice.
export TSAN_OPTIONS="halt_on_error=0:exitcode=66:log_path=$reports/tsan"
status=0
ctest --preset tsan || status=1
if ls "$reports"/tsan* >/dev/null 2>&1; then
    cat "$reports"/tsan*
    status=1
fi
rm -rf "$reports"
exit $status
