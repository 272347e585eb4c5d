#!/bin/sh
# Writes the golden recordings (tests/golden/data/) anew from the current
# build. Run it only when a change is meant to alter what a run shows or
# plays, and say in the commit why the output changed.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p tests/golden/data
LOADER_GOLDEN_REMAKE=1 build/tests/golden/golden_tests --gtest_filter='Runs/Golden.*' >/dev/null
git status --short tests/golden/data
